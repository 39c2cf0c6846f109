#pragma once

#include "DataGenerator.h"

#include <QString>
#include <QTemporaryDir>

namespace quorrin::bench {

// An application folder of its own, removed at the end, whose database holds synthetic rows.
class BenchDatabase {
public:
    explicit BenchDatabase(const tools::SyntheticSize& size); // throws DbError or std::runtime_error

    QString applicationFolder() const { return dir_.path(); }
    QString filePath() const { return dir_.filePath(QStringLiteral("DateBase/DateBase.mdb")); }
    QString connectionString() const;
    double secondsToGenerate() const { return secondsToGenerate_; }

private:
    QTemporaryDir dir_;
    double secondsToGenerate_ = 0;
};

} // namespace quorrin::bench
