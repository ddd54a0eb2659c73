#pragma once
// The fixture of the merge walk tests: a document with the test formats
// registered, fields written into paragraphs by a short notation, a
// recording merge event that notes the holder's state at each event, and a
// reader that records the format names it is given and can give the
// paragraphs it loads attributes.
#include "../document/load_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/merge/merge_text.h"
#include "engine/model/attr_codes.h"

#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace verbora::testing {

// What the merge event saw of the holder.
struct MergeEventSeen {
    QString inspname, name, oldText;
    TWPMMInsertTextContentsReplaceMode mode = wpconNoChange;
    TWPMMInsertTextContentsNull isNull = wpFieldDefault;
    uint64_t options = 0;
    int32_t codePage = 0;
    bool plain = false;
};

// Records the format names and what the document's default attribute was
// while it read; gives each loaded paragraph the attributes of LoadedPar.
class RecordingReader : public TagTextReader {
public:
    using TagTextReader::TagTextReader;
    void SetOptions(const QString& optstr) override {
        Formats().push_back(optstr);
        TagTextReader::SetOptions(optstr);
    }
    TWPRTFDataBlock* Parse(QIODevice* s) override {
        DefaultAttrSeen() = int64_t(RTFDataCollection()->DefaultAttr()->CharAttr());
        TWPRTFDataBlock* b = TagTextReader::Parse(s);
        if (LoadedWords().empty()) return b;
        for (TParagraph* p = b ? b->_FFirstPar() : nullptr; p; p = p->Next())
            for (const auto& [code, value] : LoadedWords())
                p->ASet(code, value);
        return b;
    }
    static std::vector<QString>& Formats() {
        static std::vector<QString> f;
        return f;
    }
    static int64_t& DefaultAttrSeen() {
        static int64_t v = -1;
        return v;
    }
    static std::vector<std::pair<uint8_t, int32_t>>& LoadedWords() {
        static std::vector<std::pair<uint8_t, int32_t>> w;
        return w;
    }
};

class MergeWalkTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        recording = std::make_unique<TVerboraReaderWriterClass>();
        recording->ClassName = QStringLiteral("TRecordingReader");
        recording->AcceptsFormatName = [](const QString& n) {
            return n.compare(QLatin1String("REC"), Qt::CaseInsensitive) == 0;
        };
        recording->Create =
            [](TWPRTFDataCollectionBase* d) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<RecordingReader>(d);
        };
        // The recording reader first, so that it answers for the names it
        // takes before the other test readers.
        env->UnRegisterReader(
            {html.get(), tag.get(), uni.get(), xml.get(), rtf.get(), ansi.get(), zero.get()});
        env->RegisterReader({recording.get(), html.get(), tag.get(), uni.get(), xml.get(),
                             rtf.get(), ansi.get(), zero.get()});
        RecordingReader::Formats().clear();
        RecordingReader::LoadedWords().clear();
        RecordingReader::DefaultAttrSeen() = -1;
        event = [this](void* sender, const QString& name, TWPMMInsertTextContents* c) {
            EXPECT_EQ(sender, static_cast<void*>(this));
            MergeEventSeen s;
            s.inspname = name;
            s.name = c->Name();
            s.oldText = c->OldText();
            s.mode = c->ReplaceMode();
            s.isNull = c->IsNull();
            s.options = c->Options.bits();
            s.codePage = c->CodePage();
            s.plain = c->OldIsPlain();
            seen.push_back(s);
            if (answer) answer(name, c);
        };
    }
    void TearDown() override {
        env->UnRegisterReader({recording.get()});
        LoadTest::TearDown();
    }
    TParagraph* Par(int n) {
        TParagraph* p = Body()->FirstPar();
        while (p && n-- > 0)
            p = p->NextPar();
        return p;
    }
    // "{name" opens a field (source after a "|": "{name|cmd"), "}name"
    // closes the last field of that name, "#name" is a single text object;
    // text pieces start with '.', "_" stands for a blank.
    void Build(TParagraph* par, const QString& spec, TWPTextObjType type = wpobjMergeField) {
        for (const QString& piece : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QChar k = piece[0];
            QString name = piece.mid(1), source;
            if (name.contains(QLatin1Char('|'))) {
                source = name.section(QLatin1Char('|'), 1);
                name = name.section(QLatin1Char('|'), 0, 0);
            }
            if (k == QLatin1Char('.')) {
                par->Append(QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')));
            } else if (k == QLatin1Char('{')) {
                TWPTextObj* o = par->Append(type, false, name, source, 0);
                o->NewTag();
                open[name] = o;
            } else if (k == QLatin1Char('}')) {
                TWPTextObj* o = par->Append(type, true, name, QString(), 0);
                o->SetTag(open[name] ? open[name]->Tag() : 0);
            } else {
                TWPTextObj* o = par->AppendNewObject(wpobjTextObject, false, false, 0);
                o->SetName(name);
                open[name] = o;
            }
        }
    }
    static QString Shape(TParagraph* p) {
        QString out;
        for (int32_t i = 0; p && i < p->CharCount; ++i) {
            TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
            if (!o)
                out += QChar(p->CharItem[size_t(i)]);
            else
                out += QLatin1Char(o->IsOpening() ? '{' : o->IsClosing() ? '}' : '#');
        }
        return out;
    }
    QString Shapes() {
        QStringList out;
        for (TParagraph* p = Body()->_FFirstPar(); p; p = p->Next())
            out << Shape(p);
        return out.join(QLatin1Char('|'));
    }
    bool Walk(bool readonly = false, const QString& name = {}, const QString& command = {},
              TParagraph* start = nullptr, TParagraph* last = nullptr,
              TWPMMInsertTextContentsClass cls = {}, TWPTextObjType type = wpobjMergeField,
              TWPMergeTextOptions options = {}) {
        return MergeBlockText(Body(), this, event, readonly, name, command, start, last, cls, type,
                              options);
    }
    QStringList SeenNames() const {
        QStringList out;
        for (const MergeEventSeen& s : seen)
            out << s.inspname;
        return out;
    }
    // The paragraphs must hang together after any walk.
    void CheckParagraphs() {
        for (TParagraph* p = Body()->_FFirstPar(); p; p = p->Next()) {
            EXPECT_GE(p->CharCount, 0);
            EXPECT_LE(p->CharCount, p->CharMax());
            if (p->NextPar()) {
                EXPECT_EQ(p->NextPar()->PrevPar(), p);
            }
            if (p->ChildPar()) {
                EXPECT_EQ(p->ChildPar()->ParentPar(), p);
            }
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (p->IsCharObject(i)) {
                    EXPECT_NE(p->GetObjectRef(i), nullptr);
                }
        }
    }

    std::unique_ptr<TVerboraReaderWriterClass> recording;
    TWPMailMergeGetTextEvent event;
    std::function<void(const QString& name, TWPMMInsertTextContents* c)> answer;
    std::vector<MergeEventSeen> seen;
    std::map<QString, TWPTextObj*> open;
};

} // namespace verbora::testing
