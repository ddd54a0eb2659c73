#include "app/shell/kt_db.h"

#include "app/shell/data_module.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"

#include <QFile>
#include <QFileInfo>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kResourcePrefix = QStringLiteral(":/DBDATA/");
// Scripts and lists are small; a larger resource is not one of ours.
constexpr qint64 kMaxResourceSize = 16 * 1024 * 1024;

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
        } catch (const kp::ESqlError&) {
            // a key is needed (or the file is no database: the open with
            // the entered key will tell)
        }
    }
    const TKtProg* p = KtProg();
    return KtUi().GetSQLitePassword(p ? p->PName : TKtProg::kDefaultPName, fileName);
}

bool TableExists(kp::SqlConnection& connection, const QString& tableName) {
    const QStringList names = connection.TableNames();
    for (const QString& n : names)
        if (n.compare(tableName, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace kesto
