/*
 * Runs two test objects in turn under one QApplication and merges their results into one exit
 * code.
 */
#include "ListTests.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    for (const auto& test : {makeListWindowTest(), makeUsrComboTest()})
        status |= QTest::qExec(test.get(), argc, argv);
    return status;
}
