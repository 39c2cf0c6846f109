#pragma once

#include "import/ImportFile.h"
#include "import/ImportPlan.h"

#include <QString>
#include <QStringList>

namespace quorrin::tools {

struct ImportArguments {
    QString applicationFolder;
    QString file;
    QString table = QStringLiteral("员工档案");
    bool dryRun = false;
    import::PlanOptions plan;
    import::FileOptions fileOptions;
    QString refusedRowsPath; // where to save the refused rows; empty: not saved

    // Throws std::invalid_argument with a Chinese message when the arguments do not fit.
    static ImportArguments parse(const QStringList& arguments);
};

extern const char* const ImportUsage;

} // namespace quorrin::tools
