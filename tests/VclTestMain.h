#pragma once

#include "TApplication.h"

#include <QApplication>
#include <QTest>

// Window tests run the way the game starts: Qt's application object, then ours.
template <class TestObject>
int runVclTests(int argc, char *argv[])
{
    PrepareProgram();
    QApplication qt(argc, argv);
    TApplication application;
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}
