/*
 * Provides a folder that belongs to the current user alone, and unused file names in it. The
 * constructor creates or checks the folder and throws when it is unfit, so the other methods work
 * only on a folder that has passed. The names follow one fixed pattern, from which the clean-up
 * later reads the day back: a change to the pattern in one place must be made in the other.
 */
#include "kit/export/PrivateTempFolder.h"

#include "data/SystemError.h"
#include "kit/export/ExportError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {

const QString WorkbookPrefix = u"quorrin-"_s;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Closes the descriptor on every way out of the scope, the throws included. The negative value of
// a failed open is left alone.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// Callers pass errno as an argument, so its value is taken before building the text can change it.
[[noreturn]] void refuse(const QString& text, const QString& path, int error) {
    throw ExportError(text.arg(shown(path), data::systemErrorText(error)));
}

void makePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is the normal case after the first export. It says nothing about what holds the name,
    // which is why the checks below run either way.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        refuse(QStringLiteral("无法创建存放导出数据的文件夹“%1”：%2"), path, errno);

    struct stat link {};
    // lstat looks at a link itself, where stat would report the folder it points to. These first
    // checks give each case its own message; the open below refuses a link again.
    if (::lstat(native.constData(), &link) != 0)
        refuse(QStringLiteral("无法访问存放导出数据的文件夹“%1”：%2"), path, errno);
    if (S_ISLNK(link.st_mode))
        throw ExportError(QStringLiteral("存放导出数据的文件夹“%1”是一个符号链接，出于安全考虑不能使用。")
                              .arg(shown(path)));
    if (!S_ISDIR(link.st_mode))
        throw ExportError(QStringLiteral("“%1”不是文件夹，不能存放导出的数据。").arg(shown(path)));

    // The checks and the change of mode go through one descriptor opened without following links,
    // so the name cannot be swapped between them.
    const FileDescriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        refuse(QStringLiteral("无法访问存放导出数据的文件夹“%1”：%2"), path, errno);
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0)
        refuse(QStringLiteral("无法访问存放导出数据的文件夹“%1”：%2"), path, errno);
    if (status.st_uid != ::geteuid())
        throw ExportError(
            QStringLiteral("存放导出数据的文件夹“%1”属于其他用户，出于安全考虑不能使用。").arg(shown(path)));
    // The mask takes in the set-id and sticky bits too, so 0755 and 02700 are both set to 0700.
    // The umask may also have narrowed a new folder, and this restores the owner's bits.
    if ((status.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0)
        refuse(QStringLiteral("无法把文件夹“%1”设为仅本人可用：%2"), path, errno);
}

} // namespace

PrivateTempFolder::PrivateTempFolder()
    : PrivateTempFolder(QStandardPaths::writableLocation(QStandardPaths::TempLocation)) {}

PrivateTempFolder::PrivateTempFolder(const QString& parentFolder)
    : path_(QDir(parentFolder).absoluteFilePath(QStringLiteral("quorrin-export-%1").arg(::geteuid()))) {
    makePrivateFolder(path_);
}

QString PrivateTempFolder::newWorkbookPath() const {
    return newFilePath(QStringLiteral("xlsx"));
}

QString PrivateTempFolder::newFilePath(const QString& suffix) const {
    const QDir folder(path_);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The random part tells apart files made within the same second. It is padded to eight hex
    // digits, so 0xab12 is written 0000ab12, the length the clean-up's pattern asks for. The file
    // itself is not created here.
    for (;;) {
        const QString name = QStringLiteral("%1%2-%3.%4")
                                 .arg(WorkbookPrefix)
                                 .arg(stamp)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(suffix);
        const QString path = folder.absoluteFilePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

void PrivateTempFolder::removeWorkbooksOfEarlierDays(const QDate& today) const {
    // The pattern is anchored at both ends and ends in .xlsx, so files that newFilePath named with
    // another suffix are kept.
    static const QRegularExpression ownName(u"^"_s + QRegularExpression::escape(WorkbookPrefix) +
                                            u"(\\d{8})-\\d{6}-[0-9a-f]{8}\\.xlsx$"_s);
    const QDir folder(path_);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = ownName.match(name);
        if (!match.hasMatch())
            continue;
        const QDate day = QDate::fromString(match.captured(1), u"yyyyMMdd"_s);
        // Eight digits need not be a real day: 99999999 gives an invalid date and the file stays.
        // Workbooks stamped today or later stay as well. A file that cannot be removed is passed
        // over.
        if (day.isValid() && day < today)
            QFile::remove(folder.absoluteFilePath(name));
    }
}

} // namespace quorrin::app
