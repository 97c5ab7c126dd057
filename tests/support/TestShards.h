#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

class QObject;

// A long test program run as several shorter ones side by side: with QUILLMERE_TEST_SHARD set
// to "k/n" (CTest sets it, see quillmere_test's SHARDS) and no functions named on the command
// line, the program runs every n-th of its test functions, from the k-th (counted from 1), in
// the order they are declared. Each shard starts its own fixtures in initTestCase.
namespace TestShards {
// The test functions of test, as QtTest finds them: private slots without arguments, but for
// init, cleanup, their test-case forms and data functions.
QStringList functions(const QObject &test);
// The functions of shard k of n: every n-th from the k-th.
QStringList shard(const QStringList &functions, int k, int n);
// QTest::qExec over the shard the environment names, or over what the command line says.
int exec(QObject &test, int argc, char **argv);
} // namespace TestShards

// QTEST_GUILESS_MAIN for a program that CTest may run in shards.
#define QUILLMERE_TEST_GUILESS_MAIN_SHARDED(TestObject)                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QCoreApplication app(argc, argv);                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return TestShards::exec(test, argc, argv);                                                 \
    }
