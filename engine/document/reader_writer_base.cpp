/*
 * Keeps the state that one transfer needs, whichever direction it runs. Construction ties the
 * object to a document and its format tables, and the lists then fill up while the concrete class
 * works. Numbering styles take the longest path: AddNumberMap records each loaded style,
 * MergeNumberStyles replaces those the document already has, and MapNumberStyle translates file
 * numbers. Numbers should be looked up after the merge, since it can change an entry's target and
 * delete the loaded style.
 */
#include "engine/document/reader_writer_base.h"

#include "engine/document/document_collection.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_units.h"
#include "platform/wp_exception.h"

#include <QFile>
#include <QFileInfo>

namespace verbora {

TWPTextReaderWriterEmbeddedData::TWPTextReaderWriterEmbeddedData() = default;

// The old bytes are dropped and the names set before the file is opened, so after a failure the
// element carries the new name and description but no data.
bool TWPTextReaderWriterEmbeddedData::LoadFromFile(const QString& FileName,
                                                   const QString& Description) {
    QFile f(FileName);
    FData.clear();
    FFileName = QFileInfo(FileName).fileName();
    FDescription = Description;
    if (!f.open(QIODevice::ReadOnly)) return false;
    FData = f.readAll();
    return true;
}

// A rule supplied by the class replaces the base rule; the two are not combined.
bool TVerboraReaderWriterClass::DoAcceptsFormatName(const QString& name) const {
    return AcceptsFormatName ? AcceptsFormatName(name)
                             : TVerboraReaderWriter::AcceptsFormatNameBase(ClassName, name);
}

// The whole name must match, so switches have to be cut off before the call.
bool TVerboraReaderWriter::AcceptsFormatNameBase(const QString& className, const QString& Name) {
    return className.compare(Name, Qt::CaseInsensitive) == 0;
}

TVerboraReaderWriter::TVerboraReaderWriter(TWPRTFDataCollectionBase* RTFDataCollection) {
    // Checked before anything is allocated, because the members made below are built on the format
    // tables.
    if (!RTFDataCollection || !RTFDataCollection->RTFProps())
        throw EWPException(QString::fromLatin1(WPMsgNeedDataAndProps));
    FRTFDataCollection = RTFDataCollection;
    FRTFProps = RTFDataCollection->RTFProps();
    FProblems = std::make_unique<kesto::platform::StringList>();
    FAttrInterface = std::make_unique<TWPStoredCharAttrInterface>(FRTFProps);
    FCurrentStyle = new TWPTextStyle(FRTFProps);
    // The flag keeps code that clears FPropertyStack from deleting the current style if it is
    // found there; the destructor deletes it separately.
    TWPTextStylePropsSet props = FCurrentStyle->StyleProps();
    props.insert(wpstyDontFree);
    FCurrentStyle->SetStyleProps(props);
    const int cp = CharsetToCodePage(1);
    // Values below 2 are no concrete code page, so 1252 takes their place as the starting point.
    Switches.FOptCodePage = cp < 2 ? 1252 : cp;
}

TVerboraReaderWriter::~TVerboraReaderWriter() {
    FNumberMap.clear();
    // Entries are asked for their flags, so this must run while they all still exist. The current
    // style is skipped here and deleted once, further down.
    for (TWPTextStyle* s : FPropertyStack)
        if (s && s != FCurrentStyle && !s->StyleProps().contains(wpstyDontFree)) delete s;
    FPropertyStack.clear();
    FProblems.reset();
    delete FCurrentStyle;
    FEmbeddedImageElements.clear();
    FCopyOfBodyData.reset();
    FProcessedImages.clear();
}

void TVerboraReaderWriter::SetOptions(const QString& optstr) {
    ParseFormatSwitches(optstr, Switches);
}

TWPTextObj* TVerboraReaderWriter::ProcessedImageObj(int32_t Index) const {
    if (Index < 0 || Index >= ProcessedImageCount()) return nullptr;
    return FProcessedImages[size_t(Index)];
}

TWPObject* TVerboraReaderWriter::ProcessedImage(int32_t Index) const {
    TWPTextObj* obj = ProcessedImageObj(Index);
    return obj ? obj->ObjRef() : nullptr;
}

void TVerboraReaderWriter::AddProcessedImage(TWPTextObj* obj) {
    // Only a text object that holds its embedded object is worth
    // remembering: the list answers that object, and a reader that drops
    // an object before its data arrives must not leave it behind here.
    if (!obj || !obj->ObjRef()) return;
    FProcessedImages.push_back(obj);
}

// The slot is emptied, not erased, so later indexes stay valid: removing entry 1 of 3 leaves a
// count of 3 and entry 2 where it was.
void TVerboraReaderWriter::ProcessedImageObjRemove(int32_t Index) {
    if (Index < 0 || Index >= ProcessedImageCount()) return;
    FProcessedImages[size_t(Index)] = nullptr;
}

void TVerboraReaderWriter::AddNumberMap(int32_t OldNr, int32_t NewNr, TWPRTFStyleElement* ele) {
    FNumberMap.push_back({OldNr, NewNr, ele});
}

// The first entry wins when a file number was added twice, and an unknown number comes back
// unchanged: with 3 mapped to 12, 3 gives 12 and 7 gives 7.
int32_t TVerboraReaderWriter::MapNumberStyle(int32_t OldNr) const {
    for (const TWPCustomIONumMap& m : FNumberMap)
        if (m.OldNr == OldNr) return m.NewNr;
    return OldNr;
}

// The stored id may be bare or in angle brackets. Each element is tested by id and then by
// location before the next one, so an earlier location match beats a later id match.
TWPTextReaderWriterEmbeddedData* TVerboraReaderWriter::FindEmbeddedData(const QString& Cid) const {
    const QString bracketed = QLatin1Char('<') + Cid + QLatin1Char('>');
    for (const auto& e : FEmbeddedImageElements) {
        if (e->FCid.compare(Cid, Qt::CaseInsensitive) == 0 ||
            e->FCid.compare(bracketed, Qt::CaseInsensitive) == 0)
            return e.get();
        if (e->FLocation.compare(Cid, Qt::CaseInsensitive) == 0) return e.get();
    }
    return nullptr;
}

} // namespace verbora

namespace verbora {

namespace {

int IndexOfStyle(TWPRTFNumberStyleCollection* col, TWPRTFStyleElement* e) {
    for (int i = 0; i < col->Count(); ++i)
        if (col->Items(i) == e) return i;
    return -1;
}

} // namespace

void TVerboraReaderWriter::MergeNumberStyles() {
    if (FNumberMap.empty() || !FRTFProps) return;
    TWPRTFNumberStyleCollection* col = FRTFProps->NumberStyles();
    if (!col) return;
    // B separates the styles that were there before from the loaded ones behind them. With five
    // old styles and three loaded ones it is 5, the index of the first loaded style.
    int B = col->Count();
    for (const TWPCustomIONumMap& m : FNumberMap)
        if (m.ele) {
            const int i = IndexOfStyle(col, m.ele);
            B = i < 0 ? col->Count() : i;
            break;
        }
    auto existing = [&](int i) { return i < B && i < col->Count() ? col->Items(i) : nullptr; };

    for (size_t mi = 0; mi < FNumberMap.size(); ++mi) {
        TWPCustomIONumMap& m = FNumberMap[mi];
        if (!m.ele) continue;
        // A style outside any group needs only one equal partner. The entry then points to that
        // partner, and clearing ele keeps later passes off the deleted style.
        if (m.ele->Group() == 0) {
            for (int i = 0; i < B; ++i) {
                TWPRTFStyleElement* s = existing(i);
                if (s && s->Group() == 0 && s->TextStyle()->AIsEqual(m.ele->TextStyle())) {
                    m.NewNr = s->id();
                    col->DeleteElement(m.ele);
                    m.ele = nullptr;
                    B = std::min(B, col->Count());
                    break;
                }
            }
            continue;
        }
        if (Switches.FOptAddOutlineLevels) continue;
        // Takes the first older group with an equal style at the same level. If that group fails
        // below, the next entry of the loaded group searches again.
        int candidate = -1;
        for (int i = 0; i < B; ++i) {
            TWPRTFStyleElement* s = existing(i);
            if (s && s->Group() >= 1 && s->LevelInGroup() == m.ele->LevelInGroup() &&
                s->TextStyle()->AIsEqual(m.ele->TextStyle())) {
                candidate = s->Group();
                break;
            }
        }
        if (candidate < 0) continue;
        const int32_t loadedGroup = m.ele->Group();
        // Every level of the loaded group must find its twin, or none merge.
        std::vector<std::pair<size_t, TWPRTFStyleElement*>> matches;
        bool all = true;
        for (size_t mj = 0; mj < FNumberMap.size() && all; ++mj) {
            TWPCustomIONumMap& o = FNumberMap[mj];
            if (!o.ele || o.ele->Group() != loadedGroup) continue;
            const int32_t lvl = o.ele->LevelInGroup();
            // Levels outside 1 to 9 neither prevent the merge nor take part in it.
            if (lvl < 1 || lvl > 9) continue;
            TWPRTFStyleElement* twin = nullptr;
            for (int i = 0; i < B && !twin; ++i) {
                TWPRTFStyleElement* s = existing(i);
                if (s && s->Group() == candidate && s->LevelInGroup() == lvl &&
                    s->TextStyle()->AIsEqual(o.ele->TextStyle()))
                    twin = s;
            }
            if (!twin)
                all = false;
            else
                matches.emplace_back(mj, twin);
        }
        if (!all) continue;
        // Deleting starts only now that every twin is known, so a failed comparison leaves the
        // loaded group whole.
        for (auto& [mj, twin] : matches) {
            FNumberMap[mj].NewNr = twin->id();
            col->DeleteElement(FNumberMap[mj].ele);
            FNumberMap[mj].ele = nullptr;
        }
        B = std::min(B, col->Count());
    }

    int32_t G = 0;
    const int n = std::min(B, col->Count() - 1);
    for (int i = 0; i < n; ++i)
        G = std::max(G, col->Items(i)->Group());
    // Groups left over are moved behind the older ones so that equal numbers do not join them:
    // with 2 as the highest old group, loaded groups 1 and 2 become 3 and 4.
    if (G >= 1)
        for (TWPCustomIONumMap& m : FNumberMap)
            if (m.ele && m.ele->Group() > 0) m.ele->SetGroup(m.ele->Group() + G);
}

} // namespace verbora
