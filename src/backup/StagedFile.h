#pragma once

// A file written under a temporary name beside its target and moved into the target's place only when
// it is complete, so that the target is never a half-written file: it is the earlier file of that
// name, if any, until the new one replaces it whole. A temporary file never committed is removed when
// the object goes.

#include <QString>
#include <QTemporaryFile>

namespace quorrin::app {

class StagedFile {
public:
    // Creates an empty temporary file in the target's folder. Throws data::DbError.
    explicit StagedFile(const QString& targetPath);
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    QString path() const { return file_.fileName(); }

    // Renames the temporary file to the target, replacing a file of that name. Throws data::DbError.
    void commit();

private:
    QString targetPath_;
    QTemporaryFile file_;
};

} // namespace quorrin::app
