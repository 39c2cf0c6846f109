#pragma once

#include "DataGenerator.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace quorrin::tools {

// What the command line asks for.
struct InitOptions {
    bool help = false;
    QString applicationFolder;
    std::optional<QString> server;        // the conninfo of a PostgreSQL server instead of a folder
    std::optional<QString> administrator; // the account name, as given
    bool sample = false;
    SyntheticSize synthetic; // nothing synthetic when both sizes are 0

    bool wantsSynthetic() const { return synthetic.employees > 0 || synthetic.evaluations > 0; }
};

// A failure the user must see: the text says what went wrong, in Chinese and then in English.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// A command line that cannot be used as given.
class UsageError : public ToolError {
public:
    using ToolError::ToolError;
};

// The arguments after the program name; throws UsageError.
InitOptions parseOptions(const QStringList& arguments);
QString usageText();

} // namespace quorrin::tools
