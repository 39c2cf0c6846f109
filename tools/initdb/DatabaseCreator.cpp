/*
 * Builds a new database file in a hidden temporary folder and moves it into place once it is full
 * and closed. createDatabase() drives the steps: check the target, make the folders, create the
 * empty tables, fill them, close, rename. A failure at any step leaves through an exception, and
 * the temporary folder is removed on the way out.
 */
#include "DatabaseCreator.h"

#include "DatabaseFile.h"
#include "InitOptions.h"
#include "data/Schema.h"
#include "data/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quorrin::tools {

namespace {

const QString AdministratorPrivilege = QStringLiteral("Administrators");

// Binds the values instead of building them into the SQL, so a name with a quote in it is stored
// as typed. The password arrives here already hashed.
void addAdministrator(DatabaseFile& file, const Administrator& administrator) {
    data::Statement insert(
        file.handle(),
        QStringLiteral("INSERT INTO 管理用户 (用户名称, 用户口令, 用户权限) VALUES (?1, ?2, ?3)"),
        file.path());
    insert.bind(1, data::Value(administrator.name));
    insert.bind(2, data::Value(administrator.passwordHash));
    insert.bind(3, data::Value(AdministratorPrivilege));
    insert.run();
}

// Each part is optional and independent here; parseOptions() is what rules out sample and
// synthetic rows together.
void fill(DatabaseFile& file, const NewDatabaseContent& content) {
    if (content.administrator)
        addAdministrator(file, *content.administrator);
    if (content.sample)
        addSampleData(file.handle());
    if (content.synthetic.employees > 0 || content.synthetic.evaluations > 0)
        addSyntheticData(file.handle(), content.synthetic);
}

} // namespace

void requireNoFileAt(const QString& target) {
    if (QFileInfo::exists(target))
        throw ToolError(QStringLiteral("数据库文件“%1”已经存在，没有覆盖它。\n"
                                       "The database file \"%1\" already exists; it was left unchanged.")
                            .arg(target));
}

void createDatabase(const QString& target, const NewDatabaseContent& content) {
    // Asked before anything is created, so a refused target does not leave new folders behind.
    requireNoFileAt(target);
    const QFileInfo targetInfo(target);
    if (!QDir().mkpath(targetInfo.absolutePath()))
        throw ToolError(QStringLiteral("无法创建文件夹“%1”。\nThe folder \"%1\" cannot be created.")
                            .arg(targetInfo.absolutePath()));

    // A private folder beside the target holds the file (and SQLite's log) until it is complete;
    // whatever happens before the rename, the folder and all in it go away.
    const QTemporaryDir work(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                             QStringLiteral("-XXXXXX"));
    // Both texts are given to one arg() call, so a percent sign in the folder's name is not taken
    // for the next placeholder.
    if (!work.isValid())
        throw ToolError(
            QStringLiteral("无法在“%1”中写入临时文件：%2\nCannot write a temporary file in \"%1\": %2")
                .arg(targetInfo.absolutePath(), work.errorString()));
    // For a target /a/x.mdb the draft is /a/.x.mdb-Ab12Cd/x.mdb, with the X's replaced by random
    // characters.
    const QString draft = work.filePath(targetInfo.fileName());
    data::Schema::createDatabaseFile(draft);
    // Declared after the temporary folder and so destroyed before it: if fill() throws, the file
    // object goes first and the folder is deleted after it.
    DatabaseFile file(draft);
    fill(file, content);
    file.close();
    // rename() never replaces an existing file, so one that appeared meanwhile stays as it is.
    if (!QFile::rename(draft, target)) {
        // Tells the two causes apart: a target that has appeared meanwhile gets the message that
        // it exists, and any other failure the general one below.
        requireNoFileAt(target);
        throw ToolError(
            QStringLiteral("无法把数据库文件移到“%1”。\nThe database file cannot be moved to \"%1\".")
                .arg(target));
    }
}

} // namespace quorrin::tools
