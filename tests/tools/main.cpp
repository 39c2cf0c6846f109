/*
 * Runs the linked gtest tests while a QCoreApplication lives; failures make the exit code nonzero.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // QProcess needs it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
