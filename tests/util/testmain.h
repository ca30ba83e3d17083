// QTEST_MAIN for this project: prepares Qt WebEngine the way the program does
// before the application object exists.
#pragma once

#include "browser/webengineenv.h"

#include <QApplication>
#include <QTest>

#define VAREMBRA_TEST_MAIN(TestObject)                                         \
    int main(int argc, char *argv[])                                           \
    {                                                                          \
        webengineenv::prepareProcess();                                        \
        QApplication app(argc, argv);                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                               \
        QTEST_SET_MAIN_SOURCE_PATH                                             \
        TestObject tc;                                                         \
        return QTest::qExec(&tc, argc, argv);                                  \
    }
