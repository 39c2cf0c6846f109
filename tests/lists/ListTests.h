/*
 * Declares factories whose callers own the test objects they return.
 */
#pragma once

#include <QObject>
#include <memory>

std::unique_ptr<QObject> makeListWindowTest();
std::unique_ptr<QObject> makeUsrComboTest();
