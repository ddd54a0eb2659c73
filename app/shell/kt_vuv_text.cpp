// The display texts of the program's text fields ("DATUM", "SEITENZAHL",
// ...) and of its check boxes.
#include "app/shell/field_names.h"
#include "app/shell/kt_vuv.h"

#include "app/shell/kt_date.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/line_generation.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_change_log.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font_resolver.h"

#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <unordered_map>

namespace kesto {

using namespace verbora;

namespace {

std::function<int(int)>& RandomSource() {
    static std::function<int(int)> source;
    return source;
}

int RandomBelow(int bound) {
    const int v =
        RandomSource() ? RandomSource()(bound) : int(QRandomGenerator::global()->bounded(bound));
    // Whatever a source answers, the field shows a number of its range.
    return v < 0 || v >= bound ? ((v % bound) + bound) % bound : v;
}

bool IsTrue(const QString& params) {
    return params == QStringLiteral("true");
}

bool IsTrueOrYes(const QString& params) {
    return params == QStringLiteral("true") || params == QStringLiteral("yes");
}

// A check-box mark: a code of the font "Wingdings", which the canvas takes.
// Without a canvas (the engine's text event has none: the mark is measured
// and drawn in the font of its run) the code would show as the Latin
// letter it is ("¨", "þ"); the caller gets the character the code stands for.
QString WingdingsMark(kesto::platform::Canvas* canvas, char16_t code) {
    const QString mark(QChar{code});
    if (!canvas) return kesto::platform::FontResolver::mapSymbolText(kWingdingsFont, mark);
    kesto::platform::Font f = canvas->font();
    f.name = kWingdingsFont;
    canvas->setFont(f);
    return mark;
}

QString Date(const QString& pattern) {
    return FormatDateOrEmpty(QDateTimeToDateTime(KtNow()), pattern);
}

enum class Field {
    Datum,
    DatumLang,
    Wochentag,
    Zeit,
    Jahr,
    Monat,
    Dateiname,
    NextPage,
    Seitenzahl,
    Wortzahl,
    Schuljahr,
    Halbjahr,
    Halbjahr12,
    Random10,
    Random100,
    Checkbox,
    Ankreuzfeld,
    Textblock
};

const QHash<QString, Field>& Fields() {
    static const QHash<QString, Field> fields = {
        {QStringLiteral("DATUM"), Field::Datum},
        {QStringLiteral("DATUM_LANG"), Field::DatumLang},
        {QStringLiteral("WOCHENTAG"), Field::Wochentag},
        {QStringLiteral("ZEIT"), Field::Zeit},
        {QStringLiteral("JAHR"), Field::Jahr},
        {QStringLiteral("MONAT"), Field::Monat},
        {QStringLiteral("DATEINAME"), Field::Dateiname},
        {QStringLiteral("NEXTPAGE"), Field::NextPage},
        {QStringLiteral("SEITENZAHL"), Field::Seitenzahl},
        {QStringLiteral("WORTZAHL"), Field::Wortzahl},
        {QStringLiteral("SCHULJAHR"), Field::Schuljahr},
        {QStringLiteral("HALBJAHR"), Field::Halbjahr},
        {QStringLiteral("HALBJAHR12"), Field::Halbjahr12},
        {QStringLiteral("RANDOM10"), Field::Random10},
        {QStringLiteral("RANDOM100"), Field::Random100},
        {QStringLiteral("FORMCHECKBOX"), Field::Checkbox},
        {QStringLiteral("CHECKBOX"), Field::Checkbox},
        {QStringLiteral("ANKREUZFELD"), Field::Ankreuzfeld},
        {QStringLiteral("TEXTBLOCKAUSWAHLFELD"), Field::Textblock},
    };
    return fields;
}

// The counts of the last editor asked and what they were taken at. The
// text changes only with one of the stamps: the editor's change tick
// (every change through the editor), the paragraph tree generation
// (paragraphs linked, unlinked or freed: loads, clears, splits) and the
// text generation (characters written into a paragraph). The document and
// the block shown tell the body from a header being edited. The words are
// kept paragraph by paragraph: when the tree stayed and the paragraphs
// whose text changed since are known (the change log), only those are
// counted again. The lines depend on the layout as well (lines rebuilt by
// the formatter, also without a text change: page size, margins): they
// are kept paragraph by paragraph too, and while the tree stayed and the
// paragraphs whose lines changed are known (the line log), only those are
// read again; otherwise the line count is taken anew once the line
// generation moved. The words stay valid over a reformat ("WORTZAHL"
// fields are asked for their text in the middle of one).
struct TextCountCache {
    const TWPCustomRtfEdit* editor = nullptr;
    const void* data = nullptr;
    const void* block = nullptr;
    int32_t modifiedTick = 0;
    uint64_t treeGeneration = 0;
    uint64_t textGeneration = 0;
    int words = 0;
    bool valid = false;
    uint64_t lineGeneration = 0;
    uint64_t lineTreeGeneration = 0;
    int lines = 0;
    bool linesValid = false;
    // The words of every paragraph counted.
    std::unordered_map<const TParagraph*, int32_t> parWords;
    // The lines of every paragraph counted, while linesValid.
    std::unordered_map<const TParagraph*, int32_t> parLines;

    bool SameText(const TextCountCache& o) const {
        return editor == o.editor && data == o.data && block == o.block &&
               modifiedTick == o.modifiedTick && treeGeneration == o.treeGeneration &&
               textGeneration == o.textGeneration;
    }
    // The same paragraphs: only their text may have changed.
    bool SameParagraphs(const TextCountCache& o) const {
        return editor == o.editor && data == o.data && block == o.block &&
               treeGeneration == o.treeGeneration;
    }
};

thread_local TextCountCache tTextCounts;
thread_local long long tWordCountWalks = 0;
thread_local long long tLineCountWalks = 0;
thread_local long long tWordCountParagraphs = 0;

// The kept counts, brought up to date for `editor`: a text change counts
// the words (and the lines when asked for), a reformat alone only the
// lines. Each count is one walk; the words of a paragraph are read again
// only when its text changed or the paragraphs are others, its lines only
// when they changed or the paragraphs are others.
const TextCountCache& KeptCounts(const TWPCustomRtfEdit* editor, bool lines) {
    TextCountCache key;
    key.editor = editor;
    key.data = editor->ViewRTFData();
    key.block = editor->DisplayedText();
    key.modifiedTick = editor->_ModifiedTick;
    key.treeGeneration = TParagraph::TreeGeneration();
    key.textGeneration = TParagraph::TextGeneration();
    TextCountCache& c = tTextCounts;
    // Taken on every call: the logs then hold what changed since this
    // count.
    const TextChangeLog changes = TakeTextChangeLog();
    const LineChangeLog lineChanges = TakeLineChangeLog();
    const bool samePars = c.valid && c.SameParagraphs(key);
    if (!c.valid || !c.SameText(key)) {
        ++tWordCountWalks;
        // Every write of characters moves the text generation; the log
        // names the paragraphs written through their own edits. A text
        // change it does not name may have changed any paragraph's words;
        // a change through the editor that wrote no text (attributes)
        // changed none.
        // An empty text was counted without paragraphs to follow: the
        // paragraph written first in it is read by a count of its own.
        const bool known = samePars && !changes.Overflow && !c.parWords.empty() &&
                           (!changes.Pars.empty() || c.textGeneration == key.textGeneration);
        if (known) {
            for (const TParagraph* p : changes.Pars) {
                // Pointers of other texts (a header, another document)
                // are not among the counted ones and are never followed.
                const auto it = c.parWords.find(p);
                if (it == c.parWords.end()) continue;
                const int32_t words = TWPCustomRtfEdit::WordsOf(p);
                ++tWordCountParagraphs;
                c.words += words - it->second;
                it->second = words;
            }
        } else {
            c.parWords.clear();
            c.words = editor->CountWordsEach([&c](const TParagraph* p, int32_t words) {
                c.parWords.emplace(p, words);
                ++tWordCountParagraphs;
            });
        }
        c.editor = key.editor;
        c.data = key.data;
        c.block = key.block;
        c.modifiedTick = key.modifiedTick;
        c.treeGeneration = key.treeGeneration;
        c.textGeneration = key.textGeneration;
        c.valid = true;
    }
    // The kept lines follow the paragraphs the line log names, as long as
    // they are the counted paragraphs of the same tree (pointers of others
    // are never followed).
    if (c.linesValid) {
        if (!samePars || c.lineTreeGeneration != key.treeGeneration || lineChanges.Overflow) {
            c.linesValid = false;
        } else {
            for (const TParagraph* p : lineChanges.Pars) {
                const auto it = c.parLines.find(p);
                if (it == c.parLines.end()) continue;
                const int32_t n = p->LineCount();
                c.lines += n - it->second;
                it->second = n;
            }
            c.lineGeneration = LineGeneration();
        }
    }
    if (lines && (!c.linesValid || c.lineGeneration != LineGeneration())) {
        c.lineGeneration = LineGeneration();
        c.lineTreeGeneration = key.treeGeneration;
        c.lines = editor->CountLines();
        c.parLines.clear();
        for (const auto& [p, words] : c.parWords)
            c.parLines.emplace(p, p->LineCount());
        // An empty text counts one line without a paragraph to follow.
        c.linesValid = !c.parLines.empty();
        ++tLineCountWalks;
    }
    return c;
}

} // namespace

int KtCountWords(const TWPCustomRtfEdit* editor) {
    return editor ? KeptCounts(editor, false).words : 0;
}

int KtCountLines(const TWPCustomRtfEdit* editor) {
    return editor ? KeptCounts(editor, true).lines : 0;
}

long long KtWordCountWalks() {
    return tWordCountWalks;
}

long long KtLineCountWalks() {
    return tLineCountWalks;
}

long long KtWordCountParagraphs() {
    return tWordCountParagraphs;
}

void SetRandomSource(std::function<int(int bound)> source) {
    RandomSource() = std::move(source);
}

bool IsObjChecked(const TWPTextObj* obj) {
    return obj && IsTrueOrYes(obj->Params());
}

void SetObjChecked(TWPTextObj* obj, bool checked) {
    if (obj) obj->SetParams(checked ? QStringLiteral("true") : QStringLiteral("false"));
}

QString GetCheckboxText(kesto::platform::Canvas* canvas, TWPTextObj* obj) {
    return WingdingsMark(canvas, IsObjChecked(obj) ? kWingdingsChecked : kWingdingsUnchecked);
}

QString GetAnkreuzfeldText(kesto::platform::Canvas* canvas, TWPTextObj* obj) {
    if (!obj) return QStringLiteral(" ");
    const QString source = obj->Source();
    QString text;
    if (source.contains(QStringLiteral("_KestoAKFR"))) {
        text = WingdingsMark(canvas, IsTrue(obj->Params()) ? kWingdingsCircleMarked
                                                           : kWingdingsCircleEmpty);
    } else if (source.contains(QStringLiteral("_KestoAKF"))) {
        text =
            WingdingsMark(canvas, IsTrue(obj->Params()) ? kWingdingsChecked : kWingdingsUnchecked);
    } else {
        // The check-box-field dialog writes the text for the checked state
        // first ("Richtig#Falsch", "X# "): the first part when checked.
        const QStringList parts = source.split(QLatin1Char('#'));
        text = (IsObjChecked(obj) ? parts.value(0) : parts.value(1)).trimmed();
    }
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

QString CheckBoxResultText(const TWPTextObj* obj) {
    if (!obj || obj->ObjType() != wpobjTextObject) return {};
    // Without a canvas the marks come as the characters they stand for.
    auto* field = const_cast<TWPTextObj*>(obj);
    if (obj->Name() == kAnkreuzfeld) return GetAnkreuzfeldText(nullptr, field);
    if (obj->Name() == kCheckBoxField) return GetCheckboxText(nullptr, field);
    return {};
}

bool TextObjGetText(TWPCustomRtfEdit* editor, kesto::platform::Canvas* canvas, TWPTextObj* obj,
                    QString& text) {
    if (!obj || obj->ObjType() != wpobjTextObject) return false;
    const auto it = Fields().constFind(obj->Name());
    if (it == Fields().constEnd()) return true;
    const QDate today = KtToday();
    const TDateTime day = DateToDateTime(today);
    switch (*it) {
    case Field::Datum:
        text = FormatDateOrEmpty(day, QStringLiteral("d.m.yyyy"));
        break;
    case Field::DatumLang:
        text = FormatDateOrEmpty(day, QStringLiteral("d. mmmm yyyy"));
        break;
    case Field::Wochentag:
        text = Date(QStringLiteral("dddd"));
        break;
    case Field::Zeit:
        text = Date(QStringLiteral("hh:nn"));
        break;
    case Field::Jahr:
        text = FormatDateOrEmpty(day, QStringLiteral("yyyy"));
        break;
    case Field::Monat:
        text = FormatDateOrEmpty(day, QStringLiteral("mmmm"));
        break;
    case Field::Dateiname:
        text = editor ? QFileInfo(editor->LastFileName()).fileName() : QString();
        break;
    case Field::NextPage:
        // Outside a painting that names its page the layout's own text
        // stands: the number after the page being laid out or drawn.
        if (editor && editor->GetRTData()->_CurrentPaintPageNr >= 0)
            text = QString::number(editor->GetRTData()->_CurrentPaintPageNr + 1);
        break;
    case Field::Seitenzahl:
        text = QString::number(editor ? editor->CountPages() : 0);
        break;
    case Field::Wortzahl:
        text = QString::number(KtCountWords(editor));
        break;
    case Field::Schuljahr:
        text = SchoolYearText(day, QStringLiteral("/"));
        break;
    case Field::Halbjahr:
        text = QString::number(HalfYear(day));
        break;
    case Field::Halbjahr12:
        text = HalfYear(day) == 1 ? QStringLiteral("1.") : QStringLiteral("1. und 2.");
        break;
    case Field::Random10:
        text = QString::number(RandomBelow(10));
        break;
    case Field::Random100:
        text = QString::number(RandomBelow(100));
        break;
    case Field::Checkbox:
        text = GetCheckboxText(canvas, obj);
        break;
    case Field::Ankreuzfeld:
        text = GetAnkreuzfeldText(canvas, obj);
        break;
    case Field::Textblock:
        text = QStringLiteral("[TEXTBLOCK auswählen]");
        if (canvas) {
            kesto::platform::Brush b = canvas->brush();
            b.color = QColor(0xFF, 0xFF, 0x00); // $00FFFF
            canvas->setBrush(b);
        }
        break;
    }
    // A value the field shows is its result: a file keeps it beside the
    // field's name, so that programs that do not know the field show the
    // value. Check boxes keep their state there, the choice field nothing;
    // a field locked in its file keeps the value it was locked with.
    if (*it != Field::Checkbox && *it != Field::Ankreuzfeld && *it != Field::Textblock &&
        !obj->Mode().contains(wpobjLockEmbeddedText))
        obj->SetParams(text);
    return true;
}

FileNameFieldResults::FileNameFieldResults(TWPCustomRtfEdit* editor, const QString& file) {
    TWPRTFDataCollectionBase* doc = editor ? editor->GetRTData() : nullptr;
    if (!doc) return;
    const QString name = QFileInfo(file).fileName();
    doc->LoopAllObj(nullptr, [&](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph*,
                                 TWPTextObj* obj, void*) {
        if (obj->ObjType() != wpobjTextObject || obj->Mode().contains(wpobjLockEmbeddedText))
            return;
        const auto it = Fields().constFind(obj->Name());
        if (it == Fields().constEnd() || *it != Field::Dateiname) return;
        FFormer.emplace_back(obj, obj->Params());
        obj->SetParams(name);
    });
}

FileNameFieldResults::~FileNameFieldResults() {
    for (auto& [obj, former] : FFormer)
        obj->SetParams(former);
}

} // namespace kesto
