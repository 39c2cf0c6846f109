// The program: its QApplication, then everything else.

#include "shell/Program.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrin"));
    quorrin::app::runProgram(QApplication::applicationDirPath());
}
