/*
 * Brings the engine-wide values up and down through one table of steps, walked forwards at
 * start-up and backwards at shut-down. The values live in a single UnitState, which the small
 * accessor functions at the end read. A counter lets several users share one start-up, and a trace
 * records each step as it is done or undone.
 */
#include "engine/document/document_startup.h"

#include "engine/document/document_collection.h"
#include "engine/document/environment.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_object_kinds.h"

#include <QLocale>
#include <QRandomGenerator>

#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace verbora {

namespace {
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kVersionText[] = "9.1.820";
constexpr char kOutlineBulletFont[] = "Wingdings";
constexpr char kBlockClassName[] = "TWPRTFDataBlock";
constexpr int kClipboardKeyLength = 20;
// Attribute codes whose entry in the inheritance table is set to 0; the other codes get 1.
constexpr uint8_t kNotInherited[] = {126, 150, 59, 92, 93, 94, 168, 169};
constexpr char16_t kExtraDelimiters[] = u"[]()=<>#){}.\u20AC,!\"?/\\_~";
constexpr int kAnsiDelimiters[] = {132, 133, 130, 139, 145, 146, 147, 148, 155, 160, 171, 187};

struct UnitState {
    int Started = 0;
    std::unique_ptr<std::recursive_mutex> Lock;
    TWPEngineFormatSettings Format;
    std::unique_ptr<TVerboraBasicEnviroment> Environment;
    QString BlockClass;
    TWPOutlineBulletDefaults Bullet;
    std::array<bool, 256> Base64Valid{};
    std::array<uint8_t, 256> Base64Value{};
    std::array<uint8_t, 256> Inherit{};
    QString Version;
    QString ClipboardKey;
};

// The helper class that keeps text objects while a document is saved
// temporarily; it answers to its own class name only.
const TWPObjectClass* TempSaveTextObjHelperClass() {
    // Static, so registering and unregistering pass the same pointer.
    static const TWPObjectClass helper{
        QString::fromLatin1(WPTempSaveTextObjHelperClass),
        [](const QString& ext) {
            return ext.compare(QLatin1String(WPTempSaveTextObjHelperClass), Qt::CaseInsensitive) ==
                   0;
        },
        [](TWPRTFDataCollectionBase* RTFData) -> std::unique_ptr<TWPObject> {
            return std::make_unique<TWPTempSaveTextObjHelper>(RTFData);
        }};
    return &helper;
}

// The keeper of objects of unknown classes; it answers to its own class
// name only, so an object stream written for it finds it again.
const TWPObjectClass* UnknownObjectClass() {
    static const TWPObjectClass keeper{
        QString::fromLatin1(WPOUnknownObjectClass),
        [](const QString& ext) {
            return ext.compare(QLatin1String(WPOUnknownObjectClass), Qt::CaseInsensitive) == 0;
        },
        [](TWPRTFDataCollectionBase* RTFData) -> std::unique_ptr<TWPObject> {
            return std::make_unique<TWPOUnknownObject>(RTFData);
        }};
    return &keeper;
}

// Built on first use, so it does not depend on the order in which other static objects are set up.
UnitState& State() {
    static UnitState state;
    return state;
}

void BuildDelimiters() {
    // Codes 0 to 64 become delimiters except the digits, 48 to 57.
    for (int c = 0; c <= 64; ++c)
        SetWordDelimiterCode(c, !(c >= '0' && c <= '9'));
    // The view ends before the terminating null, which a loop over the array itself would include.
    for (char16_t c : std::u16string_view(kExtraDelimiters))
        SetWordDelimiter(c, true);
    for (int code : kAnsiDelimiters)
        SetWordDelimiterCode(code, true);
}
// The unit's steps in their order; shut-down undoes them in reverse.
struct Step {
    const char* Name;
    void (*Up)(UnitState&);
    void (*Down)(UnitState&);
};

// The order matters: the lock comes first and so goes last, and "object helper" needs the
// environment made before it. In reverse, the objects are unregistered while the environment still
// exists.
const Step Steps[] = {
    {"lock", [](UnitState& s) { s.Lock = std::make_unique<std::recursive_mutex>(); },
     [](UnitState& s) { s.Lock.reset(); }},
    {"number format",
     [](UnitState& s) {
         // Text forms use "." and no grouping; the locale's separator is
         // only remembered for numbers the user types.
         const QString sep = QLocale().decimalPoint();
         // Only the first character is kept, with "." when the locale gives none.
         s.Format.SystemDecimalSeparator = sep.isEmpty() ? QLatin1Char('.') : sep.front();
         s.Format.DecimalSeparator = QLatin1Char('.');
         s.Format.ThousandSeparator = QChar();
     },
     [](UnitState& s) { s.Format = {}; }},
    {"environment",
     [](UnitState& s) {
         s.BlockClass = QString::fromLatin1(kBlockClassName);
         s.Environment = std::make_unique<TVerboraBasicEnviroment>();
         WPGlobalEnvironmentLink() = s.Environment.get();
     },
     [](UnitState& s) {
         // The link is cleared before the environment is destroyed, so it never points to a
         // deleted object.
         WPGlobalEnvironmentLink() = nullptr;
         s.Environment.reset();
         s.BlockClass.clear();
     }},
    {"outline bullet",
     [](UnitState& s) {
         s.Bullet = {108, QString::fromLatin1(kOutlineBulletFont), 360};
     },
     [](UnitState& s) { s.Bullet = {}; }},
    {"base64",
     [](UnitState& s) {
         s.Base64Valid.fill(false);
         s.Base64Value.fill(0);
         // The position in the alphabet is the value: "A" gives 0, "B" 1 and "/" 63. Bytes outside
         // it also read 0, so only Base64Valid tells them from "A".
         for (int i = 0; i < 64; ++i) {
             const auto c = uint8_t(kBase64Alphabet[i]);
             s.Base64Valid[c] = true;
             s.Base64Value[c] = uint8_t(i);
         }
     },
     [](UnitState& s) {
         s.Base64Valid.fill(false);
         s.Base64Value.fill(0);
     }},
    {"delimiters", [](UnitState&) { BuildDelimiters(); }, [](UnitState&) {}},
    {"object helper",
     [](UnitState& s) {
         s.Environment->RegisterWPObject({TempSaveTextObjHelperClass(), UnknownObjectClass()});
     },
     [](UnitState& s) {
         // SetGlobalVerboraEnvironment may have left no environment, and then there is nothing to
         // unregister from.
         if (s.Environment)
             s.Environment->UnRegisterWPObject(
                 {TempSaveTextObjHelperClass(), UnknownObjectClass()});
     }},
    {"version", [](UnitState& s) { s.Version = QString::fromLatin1(kVersionText); },
     [](UnitState& s) { s.Version.clear(); }},
    {"clipboard key",
     [](UnitState& s) {
         QString key;
         // bounded(32) gives 0 to 31, so each of the 20 characters has a code from 65 to 96. The
         // key is new at each first start-up.
         for (int i = 0; i < kClipboardKeyLength; ++i)
             key += QChar(char16_t(65 + QRandomGenerator::global()->bounded(32)));
         s.ClipboardKey = key;
     },
     [](UnitState& s) { s.ClipboardKey.clear(); }},
    {"inheritance",
     [](UnitState& s) {
         // All codes start as inherited, then the exceptions are cleared: code 59 ends as 0, code
         // 60 stays 1.
         s.Inherit.fill(1);
         for (uint8_t code : kNotInherited)
             s.Inherit[code] = 0;
     },
     [](UnitState& s) { s.Inherit.fill(0); }},
};

std::vector<QString>& Trace() {
    static std::vector<QString> trace;
    return trace;
}
} // namespace

void VerboraDocumentStartup() {
    UnitState& s = State();
    // The old count is tested: the first call sees 0 and runs the steps, a second sees 1 and only
    // raises the count.
    if (s.Started++ > 0) return;
    // The first step makes the unit lock; the others run while it is held.
    std::unique_lock<std::recursive_mutex> held;
    for (const Step& step : Steps) {
        step.Up(s);
        Trace().push_back(QStringLiteral("+") + QString::fromLatin1(step.Name));
        // The lock exists only after the first step, so it is taken here once and held until the
        // function returns.
        if (!held.owns_lock() && s.Lock) held = std::unique_lock<std::recursive_mutex>(*s.Lock);
    }
}

void VerboraDocumentShutdown() {
    UnitState& s = State();
    // A shut-down without a matching start-up does nothing and keeps the count from going below 0.
    if (s.Started <= 0) return;
    // After two start-ups the first shut-down only lowers the count to 1; the second undoes the
    // steps.
    if (--s.Started > 0) return;
    for (auto it = std::rbegin(Steps); it != std::rend(Steps); ++it) {
        it->Down(s);
        Trace().push_back(QStringLiteral("-") + QString::fromLatin1(it->Name));
    }
}

std::vector<QString> VerboraDocumentUnitTrace() {
    std::vector<QString> out;
    // The swap hands over the recorded steps and leaves the trace empty for the next call.
    std::swap(out, Trace());
    return out;
}

bool VerboraDocumentStarted() {
    // The count rises before the steps run, so this is already true while start-up is under way.
    return State().Started > 0;
}
const TWPEngineFormatSettings& WPEngineFormatSettings() {
    return State().Format;
}
TVerboraBasicEnviroment* GlobalVerboraEnvironment() {
    return State().Environment.get();
}
std::unique_ptr<TVerboraBasicEnviroment>
SetGlobalVerboraEnvironment(std::unique_ptr<TVerboraBasicEnviroment> Environment) {
    // After the swap the parameter holds the previous environment, which passes to the caller; the
    // link must follow the new one. Shut-down destroys whichever environment is in place by then.
    std::swap(State().Environment, Environment);
    WPGlobalEnvironmentLink() = State().Environment.get();
    return Environment;
}
QString GlobalRTFDataBlockClassName() {
    return State().BlockClass;
}
const TWPOutlineBulletDefaults& WPOutlineBulletDefaults() {
    return State().Bullet;
}
bool WPBase64Valid(uint8_t c) {
    // A uint8_t index cannot leave the 256 entries, so no range check is needed.
    return State().Base64Valid[c];
}
uint8_t WPBase64Value(uint8_t c) {
    return State().Base64Value[c];
}
bool WPAttrInherits(uint8_t code) {
    return State().Inherit[code] != 0;
}
QString WPEngineVersionText() {
    return State().Version;
}
QString WPClipboardKey() {
    return State().ClipboardKey;
}

} // namespace verbora
