#pragma once

#include "TApplication.h"

#include <QApplication>
#include <QTest>

#include <unistd.h>

// Window tests run the way the game starts: Qt's application object, then ours.
template <class TestObject>
int runVclTests(int argc, char *argv[])
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qt(argc, argv);
    TApplication application;
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}
