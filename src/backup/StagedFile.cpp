#include "backup/StagedFile.h"

#include "data/DbError.h"
#include "data/SystemError.h"

#include <QFileInfo>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quorrin::app {

namespace {

std::filesystem::path fileSystemPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

StagedFile::StagedFile(const QString& targetPath)
    : targetPath_(targetPath), file_(targetPath + QStringLiteral(".XXXXXX")) {
    errno = 0;
    if (!file_.open()) {
        const int reason = errno; // as the failed open left it
        throw data::DbError(data::ErrorNumber::AccessDenied,
                            QStringLiteral("无法在文件夹“%1”中写入文件（%2）。")
                                .arg(QFileInfo(targetPath).absolutePath(), data::systemErrorText(reason)));
    }
    // The file stays, empty, for whoever writes it by name; the object still removes it when it goes.
    file_.close();
}

void StagedFile::commit() {
    std::error_code error;
    std::filesystem::rename(fileSystemPath(path()), fileSystemPath(targetPath_), error);
    if (error)
        throw data::DbError(
            data::ErrorNumber::AccessDenied,
            QStringLiteral("无法保存为“%1”（%2）。").arg(targetPath_, data::systemErrorText(error.value())));
    file_.setAutoRemove(false); // it is the target now
}

} // namespace quorrin::app
