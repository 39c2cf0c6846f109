/*
 * Decides which database the program uses and opens recordsets on it. The application folder leads
 * to the server setting, and the two together give the connection string. OpenRecordset opens a
 * new connection with that string on each call, while DbConn hands out one shared object that is
 * not opened here.
 */
#include "kit/database/Database.h"

#include "data/ConnectionString.h"
#include "kit/database/ServerSetting.h"

#include <QCoreApplication>

namespace quorrin::app {

namespace {
QString& folderSetting() {
    static QString folder;
    return folder;
}

// The folder's server setting, read once per folder: a setting changed while the program runs takes
// effect at the next start, as every other start-up choice does.
struct CachedServerSetting {
    // The folder that the other two members were read for; a different folder makes them stale.
    QString folder;
    // Needed beside conninfo because "no server setting" is also an answer worth keeping.
    bool read = false;
    std::optional<QString> conninfo;
};

CachedServerSetting& cachedServerSetting() {
    static CachedServerSetting cached;
    return cached;
}
} // namespace

QString applicationFolder() {
    QString& folder = folderSetting();
    // Asked for on first use rather than at static initialisation, since Qt knows the path only
    // once the application object exists.
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return folder;
}

void setApplicationFolder(const QString& folder) {
    QString trimmed = folder;
    // "/opt/app//" becomes "/opt/app", while "/" stays as it is because the last character is
    // never removed.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    folderSetting() = trimmed;
    // Forces a new read even when the same folder is set again.
    cachedServerSetting() = {};
}

std::optional<QString> serverConninfo() {
    CachedServerSetting& cached = cachedServerSetting();
    const QString folder = applicationFolder();
    if (!cached.read || cached.folder != folder)
        cached = {folder, true, readServerSetting(folder)};
    // If readServerSetting throws, the assignment above has not happened, so the next call tries
    // again.
    return cached.conninfo;
}

QString connectionString() {
    const std::optional<QString> server = serverConninfo();
    return server ? data::ConnectionString::forServer(*server)
                  : data::ConnectionString::forApplicationFolder(applicationFolder());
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
