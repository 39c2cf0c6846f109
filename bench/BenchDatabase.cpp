/*
 * Builds a database file in a temporary folder, fills it with generated rows and keeps the seconds
 * this took. The DateBase subfolder must be made first, because filePath points into it. Closing
 * the file is part of the measured time.
 */
#include "BenchDatabase.h"

#include "DatabaseFile.h"
#include "data/ConnectionString.h"
#include "data/Schema.h"

#include <QDir>
#include <chrono>
#include <stdexcept>

namespace quorrin::bench {

BenchDatabase::BenchDatabase(const tools::SyntheticSize& size) {
    if (!dir_.isValid() || !QDir(dir_.path()).mkpath(QStringLiteral("DateBase")))
        throw std::runtime_error("cannot make a temporary folder");
    const auto start = std::chrono::steady_clock::now();
    data::Schema::createDatabaseFile(filePath());
    tools::DatabaseFile file(filePath());
    tools::addSyntheticData(file.handle(), size);
    file.close();
    secondsToGenerate_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QString BenchDatabase::connectionString() const {
    return data::ConnectionString::forApplicationFolder(dir_.path());
}

} // namespace quorrin::bench
