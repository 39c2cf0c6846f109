#include "kit/database/Database.h"

#include "data/ConnectionString.h"

#include <QCoreApplication>

namespace quorrin::app {

namespace {
QString& folderSetting() {
    static QString folder;
    return folder;
}
} // namespace

QString applicationFolder() {
    QString& folder = folderSetting();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return folder;
}

void setApplicationFolder(const QString& folder) {
    QString trimmed = folder;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    folderSetting() = trimmed;
}

QString connectionString() {
    return data::ConnectionString::forApplicationFolder(applicationFolder());
}

const std::shared_ptr<data::Connection>& DbConn() {
    static const std::shared_ptr<data::Connection> connection = std::make_shared<data::Connection>();
    return connection;
}

void openOnDbConn(data::Recordset& recordset, const data::Source& source, data::LockType lockType) {
    recordset.setCursorLocation(data::CursorLocation::Server);
    recordset.open(source, DbConn(), data::CursorType::Keyset, lockType);
}

std::unique_ptr<data::Recordset> OpenRecordset(const data::Source& source) {
    auto connection = std::make_shared<data::Connection>(connectionString());
    connection->open();
    auto recordset = std::make_unique<data::Recordset>();
    recordset->setCursorLocation(data::CursorLocation::Client);
    recordset->open(source, std::move(connection), data::CursorType::Dynamic, data::LockType::Optimistic);
    return recordset;
}

std::unique_ptr<data::Recordset> OpenRecordset(const QString& source) {
    return OpenRecordset(data::Source::fromText(source));
}

} // namespace quorrin::app
