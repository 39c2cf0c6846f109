/*
 * Lets a file be written under a temporary name and take the target's name only when it is
 * complete. The constructor creates the file, its user fills it by path, and commit renames it.
 * Without a successful commit the file goes with the object, and the target is not replaced.
 */
#include "StagedFile.h"

#include "DbError.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace quorrin::app {

namespace {

std::filesystem::path fileSystemPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QString reasonText(const std::error_code& error) {
    if (error == std::errc::is_a_directory)
        return QStringLiteral("已有同名的文件夹");
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return QStringLiteral("没有写入权限");
    if (error == std::errc::no_space_on_device)
        return QStringLiteral("磁盘空间已满");
    return QString::fromLocal8Bit(error.message());
}

} // namespace

// The X's become random characters. Staying in the target's folder spares the later rename a move
// between file systems, which it cannot do.
StagedFile::StagedFile(const QString& targetPath)
    : targetPath_(targetPath), file_(targetPath + QStringLiteral(".XXXXXX")) {
    if (!file_.open())
        throw data::DbError(data::ErrorNumber::AccessDenied,
                            QStringLiteral("无法在文件夹“%1”中写入文件（%2）。")
                                .arg(QFileInfo(targetPath).absolutePath(), file_.errorString()));
    // The file stays, empty, for whoever writes it by name; the object still removes it when it goes.
    file_.close();
}

void StagedFile::commit() {
    std::error_code error;
    std::filesystem::rename(fileSystemPath(path()), fileSystemPath(targetPath_), error);
    if (error)
        throw data::DbError(data::ErrorNumber::AccessDenied,
                            QStringLiteral("无法保存为“%1”（%2）。").arg(targetPath_, reasonText(error)));
    // Only after the rename has succeeded: on the throw above, the object must still remove its
    // file.
    file_.setAutoRemove(false); // it is the target now
}

} // namespace quorrin::app
