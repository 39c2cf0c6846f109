#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace quorrin::test {

struct ToolRun {
    int exitCode = -1;
    QString output; // standard output, or everything the terminal showed
    QString errors;
};

// Runs quorrin-initdb with standard input from a pipe that holds `input`.
ToolRun runInitdb(const QStringList& arguments, const QByteArray& input = {});

// Runs quorrin-initdb on a pseudo-terminal, typing each answer (and Enter) once a new prompt is shown.
ToolRun runInitdbOnTerminal(const QStringList& arguments, const std::vector<QByteArray>& answers);

// The same for any tool whose prompts end with "): ".
ToolRun runOnTerminal(const char* toolPath, const QStringList& arguments,
                      const std::vector<QByteArray>& answers);

} // namespace quorrin::test
