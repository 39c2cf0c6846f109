/*
 * Maps an errno value to a Chinese phrase through one switch, in which related codes such as
 * EACCES and EPERM share a phrase.
 */
#include "data/SystemError.h"

#include <cerrno>

namespace quorrin::data {

QString systemErrorText(int errorNumber) {
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有访问权限");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case EEXIST:
        return QStringLiteral("已有同名的文件");
    case EISDIR:
        return QStringLiteral("已有同名的文件夹");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case ENOSPC:
        return QStringLiteral("磁盘空间已满");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EROFS:
        return QStringLiteral("存储介质是只读的");
    case EIO:
        return QStringLiteral("读写磁盘时发生错误");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case ELOOP:
        return QStringLiteral("符号链接的层次太多");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被占用");
    case EXDEV:
        return QStringLiteral("不能跨文件系统移动文件");
    case ENOEXEC:
        return QStringLiteral("不是可以运行的程序");
    // Zero is no error at all: the call that failed left no reason, so the text says it is unknown
    // instead of showing a number.
    case 0:
        return QStringLiteral("原因不明");
    default:
        // A code without its own phrase keeps its number in the text, so that the failure can
        // still be looked up.
        return QStringLiteral("系统错误，编号 %1").arg(errorNumber);
    }
}

} // namespace quorrin::data
