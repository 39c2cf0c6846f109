#pragma once

// Replaces the document launcher for as long as it lives: records every path it is asked to open, and
// fails with `failure` when one is given.

#include "kit/export/ExportError.h"
#include "kit/export/SpreadsheetLauncher.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quorrin::test {

class RecordedDocuments {
public:
    explicit RecordedDocuments(QString failure = {})
        : previous_(app::setDocumentLauncher(std::make_unique<Launcher>(opened_, std::move(failure)))) {}
    ~RecordedDocuments() { app::setDocumentLauncher(std::move(previous_)); }
    RecordedDocuments(const RecordedDocuments&) = delete;
    RecordedDocuments& operator=(const RecordedDocuments&) = delete;

    const QStringList& opened() const { return opened_; }

private:
    class Launcher final : public app::SpreadsheetLauncher {
    public:
        Launcher(QStringList& opened, QString failure) : opened_(opened), failure_(std::move(failure)) {}
        void open(const QString& path) override {
            opened_ << path;
            if (!failure_.isEmpty())
                throw app::ExportError(failure_);
        }

    private:
        QStringList& opened_;
        QString failure_;
    };

    QStringList opened_;
    std::unique_ptr<app::SpreadsheetLauncher> previous_;
};

} // namespace quorrin::test
