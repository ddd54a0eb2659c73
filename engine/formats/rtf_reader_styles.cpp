// The RTF reader's style-sheet and list words: the numbers and links of
// style-sheet entries, paragraph and character styles in the text, list
// definitions with their levels, list overrides and the numbering they give
// paragraphs ("ls", "ilvl"), and the older "pn" paragraph numbering, whose
// groups become numbering styles.
#include "engine/formats/rtf_reader.h"

#include "engine/document/document_collection.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_levels.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"

namespace verbora {

namespace {

// Words are handled by where the reader stands: inside a list or style-sheet group they fill the
// entry being read, inside a style definition they go to FReadingStyle, and in the text they go to
// the paragraph or the group state in FStack. Lists and style entries are kept as read and become
// document styles when an id is first asked for, and the id is then remembered. Lists must
// therefore be read before the overrides that name them, and both before the text. Old-style
// numbering gathers its words in FPNGroup until the group closes, and LinkStyles joins styles by
// name afterwards.
constexpr int32_t kSuper = 16, kSub = 32;
// A style sheet shorter than this makes every style as its entries are
// read; a longer one makes a style when the text first uses it.
constexpr int32_t kMaxEagerStyles = 500;

// Limits a 64-bit result to the int32_t range, so that arithmetic on numbers from the file ends at
// the limit and does not overflow.
int32_t Sat(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Maps the numbering mode of a "pn" group to a number style. A mode without a case gives wp_none,
// which ClosePNGroup takes as "no kind stated" and resolves by the font or by a default.
TWPNumberStyle NumberStyleOfMode(int32_t mode) {
    switch (mode) {
    case 1:
        return wp_1;
    case 2:
        return wp_lg_i;
    case 3:
        return wp_i;
    case 4:
        return wp_lg_a;
    case 5:
        return wp_a;
    case 6:
        return wp_1st;
    case 7:
        return wp_One;
    case 8:
        return wp_First;
    case 15:
        return wp_unicode;
    case 16:
        return wp_char;
    case 19:
        return wp_circle;
    case 23:
        return wp_01;
    case 24:
        return wp_bullet;
    default:
        return wp_none;
    }
}

} // namespace

// ---- lists -------------------------------------------------------------------

void TWPRTFReader::CloseLevelText() {
    TWPTextStyle* level = FCurrentList ? FCurrentList->CurrentStyle() : nullptr;
    if (level) {
        QString text = FCurrentNumberString;
        // A first character below 32 is a length, which already leaves the closing semicolon out,
        // so the semicolon is cut here just for text that starts with a printable character. A
        // lone ";" becomes empty and skips the length step.
        if (text.endsWith(QLatin1Char(';')) && !text.isEmpty() && text[0].unicode() >= 32)
            text.chop(1);
        if (!text.isEmpty()) {
            // The first character gives the length of the text after it.
            const int n = std::min<int>(text[0].unicode(), int(text.size()) - 1);
            // With a first character of 3 followed by "(", a level placeholder, ")" and ";", the
            // size is 5, so n = min(3, 4) = 3 and the three characters after the length remain.
            // The limit of size - 1 covers a length larger than the text.
            text = text.mid(1, n);
        }
        level->ASet(WPAT_NumberTEXT, FRTFProps->AStringToNumber(text));
    }
    // Both buffers are emptied even when no level is open, so that this text does not run into the
    // next group's.
    FCurrentNumberString.clear();
    FCurrentString.clear();
}

// Returns the number style id of a level counted from 1, or 0 when there is no such level. The
// first request makes the styles of all the list's levels together, because they must share one
// group; later requests find the ids in FUsedAs.
int32_t TWPRTFReadList::Get(TWPRTFProps* props, int32_t level) {
    if (level < 1 || level > int32_t(FListLevel.size()) || !props) return 0;
    if (FUsedAs[size_t(level - 1)] == 0) {
        TWPRTFNumberStyleCollection* nums = props->NumberStyles();
        if (!nums) return 0;
        int32_t group = 0;
        // A list with one level gets a plain number style in group 0; two or more levels form an
        // outline group.
        if (FListLevel.size() >= 2) {
            // A group of its own, never one the document already uses.
            group = props->NewOutlineGroup();
            // Each candidate group is checked against every number style present, and the check
            // starts again with a new number after a clash. Sharing a group would mix this list's
            // levels with those of another outline.
            for (bool taken = true; taken;) {
                taken = false;
                for (int i = 0; i < nums->Count() && !taken; ++i)
                    if (nums->Items(i) && nums->Items(i)->Group() == group) taken = true;
                if (taken) group = props->NewOutlineGroup();
            }
        }
        for (size_t k = 1; k <= FListLevel.size(); ++k) {
            TWPRTFNumberingStyle* e =
                group > 0 ? nums->AddOutlineStyle(group, int32_t(k))
                          : static_cast<TWPRTFNumberingStyle*>(nums->Add(QString()));
            if (!e) continue;
            e->_RTF_ID = FListID;
            e->SetGroup(group);
            // The level's attributes are copied before the level number is set or removed below,
            // so that a WPAT_NumberLevel brought along by the copy does not stand.
            e->TextStyle()->TWPTextStyle::Assign(FListLevel[k - 1].get());
            if (group > 0) {
                e->SetLevelInGroup(int32_t(k));
                e->TextStyle()->ASet(WPAT_NumberLevel, int32_t(k));
            } else {
                e->SetLevelInGroup(0);
                e->TextStyle()->ADel(WPAT_NumberLevel);
            }
            e->SetName(QStringLiteral("Outline_") + QString::number(k));
            FUsedAs[k - 1] = e->id();
        }
    }
    return FUsedAs[size_t(level - 1)];
}

// Turns the number after "ls" into a number style id, or 0 when no override has that number or its
// list was not found. It asks for level 1 whatever level the paragraph has: the paragraph's own
// level is kept apart, in WPAT_NumberLevel, which "ilvl" sets.
int32_t TWPRTFReader::ListStyleOfOverride(int32_t ls) {
    const int32_t index = FListOverrideOfLS.value(ls, -1);
    if (index < 0 || index >= int32_t(FListOverrides.size())) return 0;
    TWPRTFReadListOverride& o = FListOverrides[size_t(index)];
    if (!o.List) return 0;
    o.UsedInDoc = true;
    return o.List->Get(FRTFProps, 1);
}

// The destination decides what a word means, so the order of the blocks matters: the same "ls"
// names an override inside the override table and uses one in the text. Each block for a
// definition returns, which keeps its words from reaching the paragraph code below.
void TWPRTFReader::ListCommand(int32_t id, int32_t v) {
    if (Dest() == rdsListOverride && !FListOverrides.empty()) {
        TWPRTFReadListOverride& o = FListOverrides.back();
        if (id == rtfaListid) { // listid, levelid
            for (auto& list : FListsDefs)
                if (list->FListID == v) {
                    // The link is a plain pointer into a list that FListsDefs owns, so that list
                    // must outlive the override. Where two lists carry the same id, the later one
                    // stays linked.
                    o.List = list.get();
                    o.DefaultLevel = ++list->FMappingNumber;
                }
        } else if (id == rtfaLs && v >= 1) {
            // The number the text uses for this override.
            FListOverrideOfLS.insert(v, int32_t(FListOverrides.size()) - 1);
        }
        return;
    }
    if (Dest() == rdsList && FCurrentList) {
        if (id == rtfaListid) FCurrentList->FListID = v;
        if (id == rtfaListrestarthdn) FCurrentList->FRestartSection = v > 0;
        if (id == rtfaListsimple) FCurrentList->FListSimple = v != 0;
        return;
    }
    if (Dest() == rdsListLevel && FCurrentList && FCurrentList->CurrentStyle()) {
        TWPTextStyle* level = FCurrentList->CurrentStyle();
        switch (id) {
        case rtfaLevelstartat:
            level->ASet(WPAT_Number_STARTAT, v);
            break;
        case rtfaLevelnfc:
            // Modes count from 1 while the word counts from 0: 0 becomes 1, which
            // NumberStyleOfMode knows as wp_1, and 23 becomes 24, wp_bullet. Sat holds the largest
            // int32_t value, where adding 1 would overflow.
            level->ASet(WPAT_NumberMode, Sat(int64_t(v) + 1));
            break;
        case rtfaLeveljc:
            level->ASet(WPAT_Number_ALIGN, v);
            break;
        case rtfaLevelindent:
            level->ASet(WPAT_NumberINDENT, v);
            break;
        case rtfaLevelspace:
            level->ASet(WPAT_Number_SPACE, v);
            break;
        case rtfaLevelold:
            // The flag words add their bit to those already there, so they may come in any order;
            // a value of 0 leaves the flags as they are.
            if (v >= 1) level->ASetAdd(WPAT_NumberFLAGS, 1);
            break;
        case rtfaLevelprev:
            if (v >= 1) level->ASetAdd(WPAT_NumberFLAGS, 2);
            break;
        case rtfaLevelprevspace:
            if (v >= 1) level->ASetAdd(WPAT_NumberFLAGS, 4);
            break;
        case rtfaLevellegal:
            if (v >= 1) level->ASetAdd(WPAT_NumberFLAGS, 32);
            break;
        case rtfaLevelnorestart:
            if (v >= 1) level->ASetAdd(WPAT_NumberFLAGS, 64);
            break;
        case rtfaLevelfollow:
            if (v == 1) level->ASetAdd(WPAT_NumberFLAGS, kNumberFlagFollowBlank);
            if (v == 2) level->ASetAdd(WPAT_NumberFLAGS, kNumberFlagFollowNothing);
            break;
        default:
            break;
        }
        return;
    }
    if (id == rtfaLs) {
        // "ls0" takes the numbering away. It must leave the group state as well as the paragraph,
        // or the next paragraph of the group would be numbered again.
        if (v == 0) {
            if (FReadingStyle) {
                FReadingStyle->ADel(WPAT_NumberStyle);
            } else {
                if (TParagraph* p = ParForAttr()) p->ADel(WPAT_NumberStyle);
                FStack->ADel(WPAT_NumberStyle);
            }
        } else if (v >= 1) {
            const int32_t style = ListStyleOfOverride(v);
            // An unknown override leaves the paragraph's numbering and FCurrentListNr as they
            // were.
            if (style == 0) return; // no such override
            if (FReadingStyle) {
                FReadingStyle->ASet(WPAT_NumberStyle, style);
            } else {
                // The paragraph has to exist before ParForAttr is asked for it; the style then
                // also goes to FStack for the paragraphs that follow in the group.
                PrepareParagraph();
                if (TParagraph* p = ParForAttr()) {
                    p->ASet(WPAT_NumberStyle, style);
                    if (!FPNGroup.Reading) p->ADel(WPAT_NumberFLAGS);
                }
                FStack->ASet(WPAT_NumberStyle, style);
            }
        }
        FCurrentListNr = v;
        return;
    }
    if (id == rtfaIlvl) {
        // The file counts levels from 0 and the attribute from 1: 0 becomes 1 and 8 becomes 9.
        // Values outside the range are held at its ends, so 12 also gives 9.
        const int32_t level = std::clamp(v, 0, 8) + 1;
        if (FReadingStyle) {
            FReadingStyle->ASet(WPAT_NumberLevel, level);
        } else {
            if (TParagraph* p = ParForAttr()) p->ASet(WPAT_NumberLevel, level);
            FStack->ASet(WPAT_NumberLevel, level);
        }
    }
}

// ---- style sheet ---------------------------------------------------------------

TWPTextStyle* TWPRTFReadStyleSheet::InitNext() {
    TWPRTFReadStyle entry;
    entry.FStyle = std::make_unique<TWPTextStyle>(FRTFProps);
    FStyles.push_back(std::move(entry));
    // An entry counts as number 0 until a style word numbers it, which is how an entry without
    // such a word becomes the Normal style. SetNum takes the mapping back when a number arrives.
    if (!FIndexOfNum.contains(0)) FIndexOfNum.insert(0, Count() - 1);
    return FStyles.back().FStyle.get();
}

// Keeps the map of first entries current when an entry's number changes.
// Numbers change in the entry being read, the last one, so the search for
// another entry with the old number finds none in practice.
void TWPRTFReadStyleSheet::SetNum(int32_t index, int32_t num) {
    if (index < 0 || index >= Count()) return;
    TWPRTFReadStyle& e = FStyles[size_t(index)];
    const int32_t old = e.FNum;
    if (old == num) return;
    e.FNum = num;
    // The map changes for the old number just when it pointed at this entry; an earlier entry with
    // that number keeps its place.
    if (FIndexOfNum.value(old, -1) == index) {
        FIndexOfNum.remove(old);
        for (int32_t i = index + 1; i < Count(); ++i)
            if (FStyles[size_t(i)].FNum == old) {
                FIndexOfNum.insert(old, i);
                break;
            }
    }
    const int32_t first = FIndexOfNum.value(num, -1);
    // The entry with the lowest index holds a number used twice: if entries 2 and 5 both have
    // number 7, the map keeps 2.
    if (first < 0 || first > index) FIndexOfNum.insert(num, index);
}

int32_t TWPRTFReadStyleSheet::IndexOf(int32_t num) const {
    return FIndexOfNum.value(num, -1);
}

QString TWPRTFReadStyleSheet::GetName(int32_t num) const {
    const int32_t i = IndexOf(num);
    return i >= 0 ? FStyles[size_t(i)].FStyleName : QString();
}

int32_t TWPRTFReadStyleSheet::Get(int32_t num) {
    // A number without an entry is no style (never the entry that happens
    // to stand at that index).
    const int32_t i = IndexOf(num);
    return i >= 0 ? GetByIndex(i) : 0;
}

// Number 0 needs more care than the others, since InitNext maps it to an entry as soon as that
// entry is begun. It counts here when the entry has been read to its end and is a paragraph style
// (kind 0); otherwise the result is 0, no style.
int32_t TWPRTFReadStyleSheet::GetParStyle(int32_t num) {
    if (num != 0) return Get(num);
    const int32_t i = IndexOf(0);
    return i >= 0 && FStyles[size_t(i)].FRead && FStyles[size_t(i)].FKind == 0 ? GetByIndex(i) : 0;
}

// Makes the document style of an entry on first use and returns its id, or 0 when none can be had.
// Get, GetParStyle and EndStyleEntry all come through here, and FUsedAs keeps a second call from
// adding the style twice.
int32_t TWPRTFReadStyleSheet::GetByIndex(int32_t index) {
    if (index < 0 || index >= Count()) return 0;
    TWPRTFReadStyle& e = FStyles[size_t(index)];
    if (!e.FStyle) return 0;
    if (e.FUsedAs != 0) return e.FUsedAs;
    // A style is found and linked by name, so an entry without one gets a name from its index,
    // such as "Style-3".
    if (e.FStyleName.isEmpty()) e.FStyleName = QStringLiteral("Style-") + QString::number(index);
    TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
    if (!styles) return 0;
    if (FLoadOptions & WPLoadOptionBit(loDontOverwriteExistingStyles)) {
        // With this option a document style of the same name stands for the entry, and its
        // formatting is not replaced by the file's. FStyleElement is set here too, because
        // LinkStyles skips entries without it.
        if (TWPRTFStyleElement* found = styles->FindStyle(e.FStyleName)) {
            e.FUsedAs = found->id();
            e.FStyleElement = found;
            return e.FUsedAs;
        }
        if (FLoadOptions & WPLoadOptionBit(loIgnoreUnknownStyles)) return 0;
    }
    TWPRTFStyleElement* element = styles->Add(e.FStyleName);
    if (!element) return 0;
    element->TextStyle()->TWPTextStyle::Assign(e.FStyle.get());
    e.FUsedAs = element->id();
    e.FStyleElement = element;
    return e.FUsedAs;
}

void TWPRTFReader::EndStyleEntry() {
    TWPRTFReadStyle* entry = FStyleSheet ? FStyleSheet->Last() : nullptr;
    if (entry) {
        QString name = FCurrentString.trimmed();
        // The name is trimmed on both sides of this step: " heading 1 ; " becomes "heading 1 ;",
        // then "heading 1 " and at last "heading 1".
        if (name.endsWith(QLatin1Char(';'))) name.chop(1);
        entry->FStyleName = name.trimmed();
        entry->FUsedAs = 0;
        entry->FRead = true;
        // The loop asks for every entry so far, but those already made return their id at once.
        // From the 500th entry on it no longer runs: the styles made up to then stay, and the
        // others wait for their first use.
        if (!LoadOpt(loAddOnlyUsedStyles) && !FOptOnlyAddUsedStyles &&
            FStyleSheet->Count() < kMaxEagerStyles)
            for (int32_t i = 0; i < FStyleSheet->Count(); ++i)
                FStyleSheet->GetByIndex(i);
    }
    FReadingStyle = nullptr;
    FCurrentString.clear();
}

// Sets next style, base style and default mark on the styles that were made. An entry may refer to
// one further down the sheet, so the names must all have been read before this runs.
void TWPRTFReader::LinkStyles() {
    if (!FStyleSheet) return;
    for (int32_t i = 0; i < FStyleSheet->Count(); ++i) {
        TWPRTFReadStyle& e = FStyleSheet->Item(i);
        if (!e.FStyleElement) continue;
        // Number 0 is the Normal style, also as a base or next style.
        if (e.FNext >= 0) {
            // A number without an entry, such as the 222 that RTF uses for "no style", gives an
            // empty name and sets no link.
            const QString next = FStyleSheet->GetName(e.FNext);
            if (!next.isEmpty()) e.FStyleElement->SetNextStyleName(next);
        }
        if (e.FBasedOn >= 0) {
            const QString base = FStyleSheet->GetName(e.FBasedOn);
            // A style based on itself would make a loop for inherited attributes, so that link is
            // left out; names are compared without regard to case. A next style may well be the
            // style itself.
            if (!base.isEmpty() && base.compare(e.FStyleName, Qt::CaseInsensitive) != 0)
                e.FStyleElement->TextStyle()->SetABaseStyleName(base);
        }
        if (e.FIsDefault) e.FStyleElement->SetIsDefault(true);
    }
}

namespace {

// Whether the style-sheet entry of RTF number `num`, or an entry it is based
// on, sets `code`. The sheet as read is asked: a base style is made only
// when it is first used, so the document's style may not know its base yet.
bool SheetEntrySets(TWPRTFReadStyleSheet& sheet, int32_t num, uint8_t code, int32_t& value) {
    // Based-on numbers come from the file: a loop or a long chain ends here.
    for (int step = 0; step < 32; ++step) {
        const int32_t i = sheet.IndexOf(num);
        if (i < 0) return false;
        TWPRTFReadStyle& e = sheet.Item(i);
        // The entry's own value is found before that of its base, so the nearest one wins, as in
        // inheritance.
        if (e.FStyle && e.FStyle->AGet(code, value)) return true;
        if (e.FBasedOn < 0 || e.FBasedOn == num) return false;
        num = e.FBasedOn;
    }
    return false;
}

bool SheetEntrySets(TWPRTFReadStyleSheet& sheet, int32_t num, uint8_t code) {
    int32_t value = 0;
    return SheetEntrySets(sheet, num, code, value);
}

} // namespace

// Finds the font size that styles give to characters with these attributes, or 0 when none does.
// The character style is asked first, then the paragraph style in the document, and last the sheet
// as read, which also knows bases not yet made. A size of 0 or less counts as not given.
int32_t TWPRTFReader::StyleFontSize(uint32_t attr) {
    int32_t size = 0;
    TWPStoredCharAttrInterface a(FRTFProps);
    a.SetCharAttr(attr & 0x00FFFFFFu);
    int32_t nr = 0;
    if (a.GetCharStyleSheet(nr) && FRTFProps && FRTFProps->ParStyles())
        if (TWPTextStyle* style = FRTFProps->ParStyles()->GetTextStyle(nr))
            if (style->AGetInherited(WPAT_CharFontSize, size) && size > 0) return size;
    if (TWPTextStyle* style = FStack->ABaseStyle())
        if (style->AGetInherited(WPAT_CharFontSize, size) && size > 0) return size;
    if (FStyleSheet && FStack->ParNrStyle >= 0 && !FOptNoParStyles &&
        SheetEntrySets(*FStyleSheet, FStack->ParNrStyle, WPAT_CharFontSize, size) && size > 0)
        return size;
    return 0;
}

// Inside a style definition these words describe the last entry of the sheet, and in the text "s"
// and "cs" apply a style. A null entry tells the two apart, so the words that make sense just in a
// definition do nothing elsewhere.
void TWPRTFReader::StyleSheetCommand(int32_t id, int32_t value) {
    TWPRTFReadStyle* entry =
        FReadingStyle && FStyleSheet && FStack->InStyleDef && Dest() == rdsStyleSheet
            ? FStyleSheet->Last()
            : nullptr;
    switch (id) {
    case rtfaS:
        if (entry) {
            FStyleSheet->SetNum(FStyleSheet->Count() - 1, value);
            entry->FKind = 0;
        } else if (!FReadingStyle && !FOptNoParStyles) {
            const int32_t styleId = FStyleSheet ? FStyleSheet->GetParStyle(value) : 0;
            // The file's number is kept beside the document's style id, because StyleFontSize
            // looks the style up in the sheet by it.
            FStack->ParNrStyle = value;
            FStack->ASetBaseStyle(styleId);
            if (TParagraph* p = ParForAttr()) p->ASetBaseStyle(styleId);
            if (TWPTextStyle* style = FStack->ABaseStyle()) {
                // Characters still in the font and size "plain" gave them
                // take the style's: only formatting written after the style
                // word is the text's own, so a heading written as "pard,
                // plain, s1, text" shows the style's font and size.
                int32_t font = 0, size = 0, styleValue = 0;
                bool changed = false;
                auto sets = [&](uint8_t code) {
                    return style->AGetInherited(code, styleValue) ||
                           (FStyleSheet && SheetEntrySets(*FStyleSheet, value, code));
                };
                // The character value is removed just when it equals the default and the style has
                // one to put in its place; without that second test the text would be left with no
                // font of its own or of the style.
                if (FDefaultFontNr >= 0 && CharRec().GetIntValue(WPAT_CharFont, font) &&
                    font == FDefaultFontNr && sets(WPAT_CharFont)) {
                    CharRec().DelIntValue(WPAT_CharFont);
                    changed = true;
                }
                if (CharRec().GetIntValue(WPAT_CharFontSize, size) &&
                    size == WPFontSizeToStored(kRTFPlainFontSize) && sets(WPAT_CharFontSize)) {
                    CharRec().DelIntValue(WPAT_CharFontSize);
                    changed = true;
                }
                if (changed) ApplyCharAttr();
                // A style that raises or lowers its text takes that bit off
                // the characters that follow, so that they show the style's.
                int32_t on = 0;
                // WPAT_CharStyleON holds character styles as bits, of which kSuper and kSub are
                // the two looked at here.
                if (style->AGetInherited(WPAT_CharStyleON, on) && (on & (kSuper | kSub))) {
                    if (on & kSuper) CharRec().UndefineStyle(afsSuper, false);
                    if (on & kSub) CharRec().UndefineStyle(afsSub, false);
                    ApplyCharAttr();
                }
            }
            if (value != 0) FParStyleSeen = true;
        }
        break;
    case rtfaCs:
        if (entry) {
            FStyleSheet->SetNum(FStyleSheet->Count() - 1, value);
            entry->FKind = 2;
        } else if (!FReadingStyle && !FOptNoCharStyles && !LoadOpt(loNoCharStyles) && FStyleSheet) {
            // A number without an entry gives 0 here, so an unknown style does not leave the one
            // before it in force.
            CharRec().SetCharStyleSheet(FStyleSheet->Get(value));
            ApplyCharAttr();
        }
        break;
    case rtfaSbasedon:
        if (entry && value >= 0) entry->FBasedOn = value;
        break;
    case rtfaSnext:
        if (entry && value >= 0) entry->FNext = value;
        break;
    case rtfaSdefault:
        if (entry && value >= 1) entry->FIsDefault = true;
        break;
    case rtfaAdditive:
    case rtfaShidden:
    case rtfaAutoupd:
        if (entry && value >= 1)
            entry->FStyle->ASetAdd(WPAT_STYLE_FLAGS, id == rtfaAdditive  ? 512
                                                     : id == rtfaShidden ? 64
                                                                         : 32);
        break;
    default: // "ds", "fn"
        break;
    }
}

// ---- old-style numbering ------------------------------------------------------

void TWPRTFReader::SetNumberAttr(uint8_t code, int32_t value, bool prepare) {
    if (FReadingStyle) {
        FReadingStyle->ASet(code, value);
        return;
    }
    if (prepare) PrepareParagraph();
    SetParAttr(code, value);
}

// Inside a "pn" group the words are gathered in FPNGroup, and ClosePNGroup makes one number style
// of them. Outside a group each word acts at once on the style being defined or on the paragraph.
void TWPRTFReader::PNCommand(int32_t id, int32_t v) {
    if (LoadOpt(loIgnoreNumberDefs)) return;
    TWPCurrentPNGroup& g = FPNGroup;
    const bool inGroup = g.Reading;
    switch (id) {
    case rtfaPnlvl:
        if (inGroup) {
            // A level outside 1 to 9 is passed over, and the group keeps the level it had.
            if (v >= 1 && v <= 9) g.LEVEL = v;
        } else {
            SetNumberAttr(WPAT_NumberStyle, 0, false);
            SetNumberAttr(WPAT_NumberLevel, v, false);
            if (!FReadingStyle) DelParAttr(WPAT_NumberFLAGS);
        }
        break;
    case rtfaPnlvlblt:
        if (inGroup)
            g.MODE = v;
        else
            SetNumberAttr(WPAT_NumberMode, v, false);
        break;
    case rtfaPnindent:
        if (inGroup)
            g.INDENT = v;
        else
            SetNumberAttr(WPAT_NumberINDENT, v, false);
        break;
    case rtfaPnf: {
        if (v < 0 || v > 31999) break;
        if (inGroup) {
            g.FONT = v;
        } else if (FontNr(v) >= 0) {
            SetNumberAttr(WPAT_NumberFONT, FontNr(v), false);
        }
        auto it = FFonts.constFind(v);
        // Text after this word is in the font's code page, so the reader and the group state both
        // switch to it; a font without a known code page changes nothing.
        if (it != FFonts.constEnd() && it->CodePage > 0) {
            FCurrentCodePage = it->CodePage;
            FStack->FCurrentCodePage = FCurrentCodePage;
        }
        break;
    }
    case rtfaPnfs:
        // The word counts half points. A group keeps whole points, so 24 gives 12 and 25 also
        // gives 12, while the attribute takes hundredths of a point, so 24 gives 1200. The range
        // check also keeps the product small.
        if (v < 0 || v > 500) break;
        if (inGroup)
            g.FONTSIZE = v / 2;
        else
            SetNumberAttr(WPAT_NumberFONTSIZE, v * 50, false);
        break;
    case rtfaPnprev:
        if (inGroup) {
            g.FLAGS |= v;
        } else if (FReadingStyle) {
            FReadingStyle->ASetAdd(WPAT_NumberFLAGS, v);
        } else {
            PrepareParagraph();
            SetParAttrAdd(WPAT_NumberFLAGS, v);
        }
        break;
    case rtfaPnstart:
        if (inGroup) {
            g.STARTAT = v;
        } else if (FReadingStyle) {
            FReadingStyle->ASet(WPAT_Number_STARTAT, v);
        } else {
            // The next numbered paragraph starts with this number.
            FStack->ASet(WPAT_NumberStart, v);
            if (TParagraph* p = ParForAttr()) p->ASet(WPAT_NumberStart, v);
        }
        break;
    case rtfaPnlvlcont:
        if (inGroup) break;
        if (FReadingStyle) {
            FReadingStyle->ASetAdd(WPAT_NumberFLAGS, 2048);
        } else {
            PrepareParagraph();
            if (TParagraph* p = ParForAttr()) p->ASetAdd(WPAT_NumberFLAGS, 2048);
        }
        break;
    default:
        break;
    }
}

// Ends the text before or after a number. In a group it waits for ClosePNGroup; otherwise it is
// stored as a string number in the style or paragraph. FCurrentString is emptied first on either
// path, so the next group starts with none of it.
void TWPRTFReader::ClosePNText(bool after) {
    const QString text = FCurrentString;
    FCurrentString.clear();
    if (FPNGroup.Reading) {
        (after ? FPNTEXTA : FPNTEXTB) = text;
        return;
    }
    const uint8_t code = after ? WPAT_NumberTEXTA : WPAT_NumberTEXTB;
    const int32_t nr = FRTFProps->AStringToNumber(text);
    if (FReadingStyle)
        FReadingStyle->ASet(code, nr);
    else if (TParagraph* p = ParForAttr())
        p->ASet(code, nr);
}

// Turns the gathered words into a number style and gives it, with the level, to the style being
// defined or to the paragraph.
void TWPRTFReader::ClosePNGroup() {
    if (!FPNGroup.Reading) return;
    const TWPCurrentPNGroup g = FPNGroup;
    // The group is closed and its texts are taken out before any of the returns below, so that a
    // group which makes no style leaves nothing behind for the next one.
    FPNGroup.Reading = false;
    const QString textA = FPNTEXTA, textB = FPNTEXTB;
    FPNTEXTA.clear();
    FPNTEXTB.clear();
    if (OptNoNumStyles()) return;
    TWPRTFNumberStyleCollection* nums = FRTFProps->NumberStyles();
    if (!nums) return;
    TWPNumberStyle kind = NumberStyleOfMode(g.MODE);
    const int32_t fontIndex = g.FONT > 0 ? FontNr(g.FONT) : -1;
    const QString font = fontIndex >= 0 ? FRTFProps->GetFontName(fontIndex) : QString();
    // Without a known mode, a symbol font means that the number is a bullet character.
    if (kind == wp_none && TWPRTFProps::_FontIsSymbol(font)) kind = wp_bullet;
    if (FReadingStyle) {
        // A style definition without a recognisable kind gets no numbering, whereas a paragraph
        // falls back to wp_1 below: mode 9 with an ordinary font leaves a style alone but numbers
        // a paragraph 1, 2, 3.
        if (kind == wp_none) return;
        const int32_t style = nums->AddNumberStyle(kind, textB, textA, font, g.INDENT, g.FONTSIZE,
                                                   (g.FLAGS & 2) != 0, 0, 0);
        FReadingStyle->ASet(WPAT_NumberStyle, style);
        FReadingStyle->ASet(WPAT_NumberLevel, g.LEVEL);
        return;
    }
    if (kind == wp_none) kind = wp_1;
    const int32_t style = nums->AddNumberStyle(kind, textB, textA, font, g.INDENT, g.FONTSIZE,
                                               (g.FLAGS & 2) != 0, 0, 0);
    PrepareParagraph();
    if (TParagraph* p = ParForAttr()) {
        p->ASet(WPAT_NumberStyle, style);
        p->ASet(WPAT_NumberLevel, g.LEVEL);
    }
}

} // namespace verbora
