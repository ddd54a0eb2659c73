/*
 * Keeps lists of data fields, offers them in a menu, and separately splits the text of a merge
 * field into its parts. The menu and the lookup meet in one integer tag: AppendToMenu packs the
 * position of a list and of a line into it, and GetFieldName takes it apart again against the same
 * collection. Tags are positions, so a collection changed between building the menu and the click
 * makes them point at other lines. The parser shares no state with the lists and works from its
 * arguments alone.
 */
#include "engine/merge/report_fields.h"

#include "engine/merge/super_merge.h"
#include "platform/list_errors.h"

#include <QAction>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QSet>

#include <algorithm>

namespace verbora {

// ---------------------------------------------------------------------
// Field lists

QString TDIRezoduzoFields::DisplayName() const {
    QStringList out;
    out.reserve(FFieldNames.size());
    for (const QString& f : FFieldNames)
        out << (FParentDatasetName.isEmpty() ? f : FParentDatasetName + QLatin1Char('.') + f);
    return out.join(QStringLiteral(", "));
}

void TDIRezoduzoFields::Assign(const kesto::platform::CollectionItem& source) {
    const auto* s = dynamic_cast<const TDIRezoduzoFields*>(&source);
    if (!s) {
        kesto::platform::CollectionItem::Assign(source);
        return;
    }
    FParentDatasetName = s->FParentDatasetName;
    FParentDatasetDescription = s->FParentDatasetDescription;
    FFieldNames = s->FFieldNames;
    FRequiredParentGroup = s->FRequiredParentGroup;
}

TDIRezoduzoFields* TDIRezoduzoFieldsCollection::AddFields(const QString& ParentDatasetName,
                                                          const QString& ParentDatasetDescription,
                                                          const QStringList& FieldNames,
                                                          const QString& RequiredParentGroup) {
    TDIRezoduzoFields* item = Add();
    item->SetParentDatasetName(ParentDatasetName);
    item->SetParentDatasetDescription(ParentDatasetDescription);
    item->SetFieldNames(FieldNames);
    item->SetRequiredParentGroup(RequiredParentGroup);
    return item;
}

void TDIRezoduzoFieldsCollection::SetItem(int index, const TDIRezoduzoFields& x) {
    TDIRezoduzoFields* item = Items(index);
    // The raise has to leave the method, because the next line uses item without another test.
    if (!item) kesto::platform::RaiseListIndexError(index);
    item->Assign(x);
}

void TDIRezoduzoFieldsCollection::AppendToMenu(QMenu* Menu,
                                               const TWPFieldMenuClickEvent& OnClickEvent) {
    if (!Menu) return;
    // The items of each description, in their order; the descriptions
    // sorted.
    QHash<QString, QList<int>> byDescription;
    QStringList descriptions;
    for (int i = 0; i < Count(); ++i) {
        const QString& d = Items(i)->ParentDatasetDescription();
        auto found = byDescription.find(d);
        if (found == byDescription.end()) {
            // Descriptions are told apart by exact case here, so "Orders" and "orders" become two
            // submenus.
            descriptions << d;
            found = byDescription.insert(d, {});
        }
        found->append(i);
    }
    // The order ignores case, and the stable sort keeps descriptions that differ only in case as
    // they were first met. An empty description sorts first, which puts its fields above the
    // submenus.
    std::stable_sort(
        descriptions.begin(), descriptions.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& D : descriptions) {
        // The captions offered under this description.
        QSet<QString> offered;
        QMenu* target = Menu;
        if (!D.isEmpty()) target = Menu->addMenu(D);
        bool any = false;
        for (int i : byDescription.value(D)) {
            const TDIRezoduzoFields* item = Items(i);
            // A list bound to a group is also left out when the collection has no report engine to
            // ask.
            if (!item->RequiredParentGroup().isEmpty() &&
                !(FSuperMerge && FSuperMerge->InsideGroup(item->RequiredParentGroup())))
                continue;
            const QStringList& lines = item->FieldNames();
            const int n = std::min<int>(int(lines.size()), kMaxFieldsPerItem);
            for (int j = 0; j < n; ++j) {
                const QString& L = lines.at(j);
                if (L.isEmpty()) continue;
                QString caption;
                const qsizetype eq = L.indexOf(QLatin1Char('='));
                // A caption of its own wins over every prefix rule: "NAME=Customer" is shown as
                // "Customer".
                if (eq >= 0)
                    caption = L.mid(eq + 1);
                else if (FSimpleFieldNames || D.isEmpty() || L.contains(QLatin1Char('.')) ||
                         item->ParentDatasetName().isEmpty())
                    caption = L;
                else
                    caption = item->ParentDatasetName() + QLatin1Char('.') + L;
                // The first line with a caption wins, and its tag is the one a click delivers; the
                // comparison respects case.
                if (offered.contains(caption)) continue;
                offered.insert(caption);
                QAction* a = target->addAction(caption);
                // The third list's sixth line gets 2 * 65536 + 5 = 131077. The product fits the
                // signed 32 bits for list positions up to 32767.
                a->setData(int32_t(i) * 65536 + j);
                // The handler is copied into the connection, so the caller's object need not
                // outlive this call. The action is also the context object, so the connection ends
                // with it and the captured pointer is not used afterwards.
                if (OnClickEvent)
                    QObject::connect(a, &QAction::triggered, a,
                                     [a, OnClickEvent] { OnClickEvent(a); });
                any = true;
            }
        }
        // Only a submenu made here is disabled, not the caller's own menu.
        if (target != Menu && !any) target->setEnabled(false);
    }
}

QString TDIRezoduzoFieldsCollection::GetFieldName(int32_t IndexTag) const {
    if (IndexTag < 0) return QString();
    const int itemIndex = int(uint32_t(IndexTag) >> 16);
    const int fieldIndex = int(IndexTag & 0xFFFF);
    const TDIRezoduzoFields* item = Items(itemIndex);
    if (!item || fieldIndex >= item->FieldNames().size()) return QString();
    const QString& line = item->FieldNames().at(fieldIndex);
    // The line comes back whole, so a "=caption" part stays in the answer.
    if (FSimpleFieldNames || item->ParentDatasetName().isEmpty()) return line;
    return item->ParentDatasetName() + QLatin1Char('.') + line;
}

// ---------------------------------------------------------------------
// The field-text parser

namespace {

bool IsNameStop(QChar c) {
    switch (c.unicode()) {
    case u'"':
    case u'+':
    case u'-':
    case u'/':
    case u'?':
    case u'@':
    case u'\\':
        return true;
    default:
        return false;
    }
}

// Covers tabs and line breaks as well as the space, but not the no-break space (160).
bool IsBlank(QChar c) {
    return c.unicode() <= 32;
}

// Neither a blank nor a quote nor "?" is in this set, so an unquoted switch runs on over them
// until one of these characters or the limit.
bool IsSwitchEnd(QChar c) {
    switch (c.unicode()) {
    case u'+':
    case u'-':
    case u'/':
    case u'@':
    case u'\\':
        return true;
    default:
        return false;
    }
}

bool IsAB(QChar c) {
    const char16_t u = c.unicode();
    return u == u'a' || u == u'b' || u == u'A' || u == u'B';
}

} // namespace

// With BlankEndsName off, the text City "Town" ?a=b +u @x gives the name City, the display Town,
// the formula x and the switches "?a=b" and "+u", with result 0. Switches is appended to and not
// cleared, unlike the other outputs. Those are cleared before Text is read, so Text must not be
// the same string as one of them.
uint8_t ParseMergeFieldText(bool BlankEndsName, const QString& Text, QString& Name,
                            QStringList* Switches, QString& Formula, QString& Display) {
    Name.clear();
    Display.clear();
    Formula.clear();
    if (Text.isEmpty()) return 0;
    const qsizetype n = Text.size();
    uint8_t result = 0;
    // Where blanks may be part of a name, a leading "@" makes the whole rest the formula, and a
    // missing name is then no error.
    if (!BlankEndsName && Text.at(0) == QLatin1Char('@')) {
        Formula = Text.mid(1).trimmed();
        return Formula.isEmpty() ? kFieldTextNoName : 0;
    }
    // The name.
    qsizetype i = 0;
    while (i < n && !IsNameStop(Text.at(i)) && !(BlankEndsName && IsBlank(Text.at(i))))
        ++i;
    if (i == 0) result |= kFieldTextNoName;
    Name = Text.left(i).trimmed();
    // The display text.
    while (i < n && IsBlank(Text.at(i)))
        ++i;
    if (i < n && Text.at(i) == QLatin1Char('"')) {
        const qsizetype close = Text.indexOf(QLatin1Char('"'), i + 1);
        if (close < 0) {
            Display = Text.mid(i + 1);
            result |= kFieldTextOpenDisplay;
            // An unclosed quote takes all the rest, so neither a formula nor switches are looked
            // for.
            i = n;
        } else {
            Display = Text.mid(i + 1, close - i - 1);
            i = close + 1;
        }
    }
    // The formula behind the last "@"; what follows it is no switch.
    qsizetype limit = n;
    if (Formula.isEmpty() && i < n) {
        const qsizetype at = Text.lastIndexOf(QLatin1Char('@'));
        // An "@" inside the name or display part lies before i and is not taken. In "n @x @y" the
        // formula is "y", and the earlier "@x" is passed over by the loop below.
        if (at >= i) {
            Formula = Text.mid(at + 1).trimmed();
            limit = at;
        }
    }
    // Without a list the bits for a bad condition or a stray letter are not reported.
    if (!Switches) return result;
    // Switches and conditions.
    while (i < limit) {
        const QChar c = Text.at(i);
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('\\')) {
            const qsizetype start = i;
            qsizetype body = i + 1;
            // The letter in \a or \b belongs to the prefix; it is stepped over so that a quote
            // behind it is recognised.
            if (c == QLatin1Char('\\') && body < limit && IsAB(Text.at(body))) ++body;
            // Stays in force when a quoted switch has no closing quote before the limit: the
            // switch then takes everything up to there.
            qsizetype end = limit;
            if (body < limit && Text.at(body) == QLatin1Char('"')) {
                const qsizetype close = Text.indexOf(QLatin1Char('"'), body + 1);
                if (close >= 0 && close < limit) {
                    end = close + 1;
                    if (end < limit && Text.at(end) == QLatin1Char('/')) ++end;
                }
            } else {
                end = body;
                while (end < limit && !IsSwitchEnd(Text.at(end)))
                    ++end;
            }
            *Switches << Text.mid(start, end - start).trimmed();
            i = end;
            continue;
        }
        if (c == QLatin1Char('?')) {
            const qsizetype start = i;
            ++i;
            // A quoted name may hold blanks, "=" and "#", which would otherwise end it.
            if (i < limit && Text.at(i) == QLatin1Char('"')) {
                const qsizetype close = Text.indexOf(QLatin1Char('"'), i + 1);
                if (close < 0 || close >= limit) {
                    result |= kFieldTextBadCondition;
                    break;
                }
                i = close + 1;
            }
            while (i < limit && Text.at(i) != QLatin1Char(' ') && Text.at(i) != QLatin1Char('=') &&
                   Text.at(i) != QLatin1Char('#'))
                ++i;
            // A condition without "=" or "#" ends the parse, so switches behind it are not
            // collected.
            if (i >= limit || Text.at(i) == QLatin1Char(' ')) {
                result |= kFieldTextBadCondition;
                break;
            }
            ++i; // the operator
            if (i < limit && Text.at(i) == QLatin1Char('"')) {
                const qsizetype close = Text.indexOf(QLatin1Char('"'), i + 1);
                // An unclosed value runs to the limit and sets no error bit.
                i = (close < 0 || close >= limit) ? limit : close + 1;
            } else {
                while (i < limit && Text.at(i) != QLatin1Char(' '))
                    ++i;
            }
            *Switches << Text.mid(start, i - start).trimmed();
            continue;
        }
        // Other unexpected characters are skipped without a mark.
        if (IsAB(c)) result |= kFieldTextStrayLetter;
        ++i;
    }
    return result;
}

} // namespace verbora
