#pragma once

#include <QDate>
#include <QString>

namespace quorrin::app {

// The current user's folder for exported workbooks (mode 0700: the rows are personal data).
// Opening it creates it when missing and narrows its mode back to 0700 when it was wider. It is
// refused with ExportError when it is a symbolic link, not a folder, or belongs to another user,
// since anyone can plant a name in a shared temporary folder.
class PrivateTempFolder {
public:
    // Under the system's temporary folder; not under $XDG_RUNTIME_DIR, which lives in memory and is
    // too small for a large export.
    PrivateTempFolder();
    explicit PrivateTempFolder(const QString& parentFolder);

    const QString& path() const noexcept { return path_; }

    // A path in the folder, ending in ".xlsx", that no file has yet. Its name holds the day.
    QString newWorkbookPath() const;
    // A path in the folder with that suffix ("pdf"), that no file has yet.
    QString newFilePath(const QString& suffix) const;

    // Removes the workbooks this program wrote here on days before `today` (found by their names;
    // nothing else in the folder is touched). They were shown to the user, who saved what was kept.
    void removeWorkbooksOfEarlierDays(const QDate& today) const;

private:
    QString path_;
};

} // namespace quorrin::app
