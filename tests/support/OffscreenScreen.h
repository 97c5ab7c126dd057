#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A test's main() on the offscreen platform with one screen of the given size, for tests of
// windows that open at sizes Qt's default 800 by 600 screen cannot hold whole.
#define QUILLMERE_TEST_MAIN_ON_SCREEN(TestObject, width, height)                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir folder;                                                                      \
        const QString config = folder.filePath(QStringLiteral("screens.json"));                    \
        QFile file(config);                                                                        \
        if (!file.open(QIODevice::WriteOnly))                                                      \
            return 1;                                                                              \
        file.write(QByteArray(R"({"screens": [{"name": "main", "x": 0, "y": 0, "width": )") +      \
                   QByteArray::number(width) + R"(, "height": )" + QByteArray::number(height) +    \
                   R"(, "logicalDpi": 96}]})");                                                    \
        file.close();                                                                              \
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());    \
        QApplication app(argc, argv);                                                              \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
