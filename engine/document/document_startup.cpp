#include "engine/document/document_startup.h"

#include "engine/document/environment.h"
#include "engine/model/paragraph.h"

#include <QLocale>
#include <QRandomGenerator>

#include <memory>
#include <mutex>

namespace verbora {

namespace {
constexpr char Base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char VersionText[] = "9.1.820";
constexpr char OutlineBulletFont[] = "Wingdings";
constexpr char BlockClassName[] = "TWPRTFDataBlock";
constexpr int ClipboardKeyLength = 20;
constexpr uint8_t NotInherited[] = {126, 150, 59, 92, 93, 94, 168, 169};
constexpr char16_t ExtraDelimiters[] = u"[]()=<>#){}.\u20AC,!\"?/\\_~";
constexpr int AnsiDelimiters[] = {132, 133, 130, 139, 145, 146, 147, 148, 155, 160, 171, 187};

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

UnitState& State() {
    static UnitState state;
    return state;
}

void BuildDelimiters() {
    for (int c = 0; c <= 64; ++c) SetWordDelimiterCode(c, !(c >= '0' && c <= '9'));
    for (char16_t c : std::u16string_view(ExtraDelimiters)) SetWordDelimiter(c, true);
    for (int code : AnsiDelimiters) SetWordDelimiterCode(code, true);
}
} // namespace

void VerboraDocumentStartup() {
    UnitState& s = State();
    if (s.Started++ > 0) return;
    s.Lock = std::make_unique<std::recursive_mutex>();
    std::lock_guard<std::recursive_mutex> guard(*s.Lock);
    // Number texts: the system's separator is only remembered.
    const QString sep = QLocale::system().decimalPoint();
    s.Format.SystemDecimalSeparator = sep.isEmpty() ? QLatin1Char('.') : sep.front();
    s.Format.DecimalSeparator = QLatin1Char('.');
    s.Format.ThousandSeparator = QChar();
    s.BlockClass = QString::fromLatin1(BlockClassName);
    s.Environment = std::make_unique<TVerboraBasicEnviroment>();
    s.Bullet = {108, QString::fromLatin1(OutlineBulletFont), 360};
    s.Base64Valid.fill(false);
    s.Base64Value.fill(0);
    for (int i = 0; i < 64; ++i) {
        const auto c = uint8_t(Base64Alphabet[i]);
        s.Base64Valid[c] = true;
        s.Base64Value[c] = uint8_t(i);
    }
    BuildDelimiters();
    s.Environment->RegisterWPObject({QString::fromLatin1(WPTempSaveTextObjHelperClass), {}});
    s.Version = QString::fromLatin1(VersionText);
    QString key;
    for (int i = 0; i < ClipboardKeyLength; ++i)
        key += QChar(char16_t(65 + QRandomGenerator::global()->bounded(32)));
    s.ClipboardKey = key;
    s.Inherit.fill(1);
    for (uint8_t code : NotInherited) s.Inherit[code] = 0;
}

void VerboraDocumentShutdown() {
    UnitState& s = State();
    if (s.Started <= 0) return;
    if (--s.Started > 0) return;
    s.ClipboardKey.clear();
    if (s.Environment)
        s.Environment->UnRegisterWPObject(QString::fromLatin1(WPTempSaveTextObjHelperClass));
    s.Environment.reset();
    s.Lock.reset();
    s.Version.clear();
    s.BlockClass.clear();
    s.Bullet = {};
    s.Base64Valid.fill(false);
    s.Base64Value.fill(0);
    s.Inherit.fill(0);
    s.Format = {};
}

bool VerboraDocumentStarted() { return State().Started > 0; }
const TWPEngineFormatSettings& WPEngineFormatSettings() { return State().Format; }
TVerboraBasicEnviroment* GlobalVerboraEnvironment() { return State().Environment.get(); }
QString GlobalRTFDataBlockClassName() { return State().BlockClass; }
const TWPOutlineBulletDefaults& WPOutlineBulletDefaults() { return State().Bullet; }
bool WPBase64Valid(uint8_t c) { return State().Base64Valid[c]; }
uint8_t WPBase64Value(uint8_t c) { return State().Base64Value[c]; }
bool WPAttrInherits(uint8_t code) { return State().Inherit[code] != 0; }
QString WPEngineVersionText() { return State().Version; }
QString WPClipboardKey() { return State().ClipboardKey; }

} // namespace verbora
