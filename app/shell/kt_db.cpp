#include "app/shell/kt_db.h"

#include "app/shell/data_module.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kResourcePrefix = QStringLiteral(":/DBDATA/");
// Scripts and lists are small; a larger resource is not one of ours.
constexpr qint64 kMaxResourceSize = 16 * 1024 * 1024;
// The engine's result codes told apart here.
constexpr int kSqliteBusy = 5, kSqliteLocked = 6, kSqliteCorrupt = 11, kSqliteNotADatabase = 26;

std::function<std::optional<QByteArray>(const QString&)>& Provider() {
    static std::function<std::optional<QByteArray>(const QString&)> provider;
    return provider;
}

} // namespace

std::optional<QByteArray> LoadDBDataResource(const QString& name) {
    if (Provider())
        if (auto bytes = Provider()(name)) return bytes;
    if (name.isEmpty() || name.contains(u'/')) return std::nullopt;
    QFile f(kResourcePrefix + name);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxResourceSize) return std::nullopt;
    return f.readAll();
}

void SetDBDataResourceProvider(std::function<std::optional<QByteArray>(const QString&)> provider) {
    Provider() = std::move(provider);
}

void RunResourceSQL(const QString& resourceName) {
    TdmData* dm = TdmData::Instance();
    if (!dm) throw kp::EWPException(QStringLiteral("No data module"));
    kp::SqlQuery& qy = dm->QY;
    qy.Close();
    qy.SetSQL(QString());
    const std::optional<QByteArray> script = LoadDBDataResource(resourceName);
    if (!script) throw kp::EWPException(QStringLiteral("Resource %1 not found").arg(resourceName));
    qy.SetSQL(QString::fromUtf8(*script));
    try {
        qy.ExecSQL();
    } catch (...) {
        qy.Close();
        // A script stopped between its BEGIN and COMMIT must not leave the
        // connection inside a transaction that later writes would join.
        if (dm->DBConnection.InTransaction()) {
            try {
                dm->DBConnection.Rollback();
            } catch (const kp::ESqlError&) {
            }
        }
        throw;
    }
    qy.Close();
}

QString GetSQLitePassword(const QString& fileName) {
    if (!QFileInfo(fileName).isFile()) return {};
    {
        kp::SqlConnection test;
        test.OnError = [](const kp::SqlError&, kp::SqlErrorAction& a) {
            a = kp::SqlErrorAction::Abort;
        };
        try {
            test.Open(fileName, {}, kp::SqlOpenMode::ReadWrite);
            test.Close();
            return {};
        } catch (const kp::ESqlError& e) {
            // A lock of another program: the file is in use, not keyed.
            if (e.Code() == kSqliteBusy || e.Code() == kSqliteLocked) throw;
            // Otherwise a key is needed (or the file is no database: the
            // open with the entered key will tell).
        }
    }
    const TKtProg* p = KtProg();
    return KtUi().GetSQLitePassword(p ? p->PName : TKtProg::kDefaultPName, fileName);
}

QString SQLiteFileErrorText(const QString& fileName, int code) {
    const QString file = QDir::toNativeSeparators(fileName);
    switch (code) {
    case kSqliteBusy:
    case kSqliteLocked:
        return QStringLiteral("Die Datei „%1“ wird gerade von einem anderen Programm verwendet. "
                              "Bitte schließen Sie es und versuchen Sie es dann noch einmal.")
            .arg(file);
    case kSqliteNotADatabase:
        return QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: Das Kennwort ist "
                              "falsch, oder sie ist keine Datenbank.")
            .arg(file);
    case kSqliteCorrupt:
        return QStringLiteral("Die Datei „%1“ ist beschädigt und kann nicht gelesen werden.")
            .arg(file);
    default:
        return QStringLiteral("Die Datei „%1“ kann nicht gelesen werden (Datenbankfehler %2).")
            .arg(file)
            .arg(code);
    }
}

bool TableExists(kp::SqlConnection& connection, const QString& tableName) {
    const QStringList names = connection.TableNames();
    for (const QString& n : names)
        if (n.compare(tableName, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace kesto
