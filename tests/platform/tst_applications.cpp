/*
 * Checks how Applications names content types, lists applications and launches one, against a
 * small desktop written into a temporary folder. main() makes the folder, setUp() fills it and
 * points the XDG variables at it, and then the tests run in this same process. They share that
 * desktop, so an entry added to it can change the lists that several tests expect. The launch test
 * runs a shell script that writes down what it was given, and reads its records back.
 */
#include "LocalFileBytes.h"
#include "StrayDescriptor.h"
#include "platform/Applications.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

// GIO reads the XDG folders once, at its first call: main() points them at the test's own
// folders before anything else runs.

namespace {

using LocalFileBytes::writeMakingFolders;

// Points at the folder that main() owns. It must be set before under() is called, and is valid
// until main() returns.
QTemporaryDir *folders = nullptr;

QString under(const QString &relative)
{
    return folders->filePath(relative);
}

// The extra text is appended as it is, so it has to be whole lines that end with a line break, as
// "NoDisplay=true\n" does. Exec names a program that exists, because GIO doesn't load an entry
// whose program it can't find.
QByteArray entry(const QByteArray &name, const QByteArray &types, const QByteArray &extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true %f\nMimeType=" + types +
           "\n" + extra;
}

// The desktop of the test: user entries, one system entry, the user's default choices, and
// the system's MIME database (under the test's own data folder, as no other system folder
// may add applications).
void setUp()
{
    // Notes takes both text types, so a Python file finds it twice: by its own type and by plain
    // text. The lists must still name it once.
    writeMakingFolders(under("data/applications/notes.desktop"),
                       entry("Notes", "text/plain;text/x-python;"));
    writeMakingFolders(under("data/applications/texteditor.desktop"),
                       entry("Text Editor 2.0", "text/plain;"));
    // Editor 9 and Editor 10 tell sorting by number from sorting by character, which would put
    // "Editor 10" first.
    writeMakingFolders(under("data/applications/editor9.desktop"),
                       entry("Editor 9", "text/plain;"));
    writeMakingFolders(under("data/applications/editor10.desktop"),
                       entry("Editor 10", "text/plain;"));
    writeMakingFolders(under("data/applications/pyide.desktop"),
                       entry("Python IDE", "text/x-python;"));
    writeMakingFolders(under("data/applications/hidden.desktop"),
                       entry("Hidden Helper", "application/x-helper;", "NoDisplay=true\n"));
    writeMakingFolders(under("system/applications/webpad.desktop"), entry("Web Pad", "text/html;"));
    // The type index that the desktop's tools keep beside the entries (update-desktop-database);
    // GIO reads the types of the entries from it.
    writeMakingFolders(
        under("data/applications/mimeinfo.cache"),
        "[MIME Cache]\n"
        "text/plain=notes.desktop;texteditor.desktop;editor9.desktop;editor10.desktop;\n"
        "text/x-python=notes.desktop;pyide.desktop;\n"
        "image/x-recorded=recorder.desktop;\n");
    writeMakingFolders(under("system/applications/mimeinfo.cache"),
                       "[MIME Cache]\ntext/html=webpad.desktop;\n");
    writeMakingFolders(under("config/mimeapps.list"), "[Default Applications]\n"
                                                      "text/plain=texteditor.desktop\n"
                                                      "text/x-python=pyide.desktop\n"
                                                      "text/html=webpad.desktop\n");
    QFile::link(QStringLiteral("/usr/share/mime"), under("system/mime"));
    // The stand-in application: it records its arguments and the descriptors it holds.
    writeMakingFolders(under("record.sh"), "#!/bin/sh\n"
                                           "out=\"$(dirname \"$0\")/record\"\n"
                                           "ls -l /proc/$$/fd > \"$out.fds\"\n"
                                           "printf '%s\\n' \"$@\" > \"$out.tmp\"\n"
                                           "mv \"$out.tmp\" \"$out.args\"\n");
    // The script is started directly, so its owner needs the right to execute it as well as to
    // read it.
    QFile::setPermissions(under("record.sh"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The recorder has a type of its own, so it stays out of the lists for text files and appears
    // in all().
    writeMakingFolders(under("data/applications/recorder.desktop"),
                       "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" +
                           QFile::encodeName(under("record.sh")) +
                           " %f\nMimeType=image/x-recorded;\n");
    qputenv("XDG_DATA_HOME", QFile::encodeName(under("data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(under("system")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(under("config")));
    // setUp() makes no such folder, so no default choices of the machine mix with the test's own.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(under("system-config")));
    qputenv("XDG_CURRENT_DESKTOP", "");
}

QStringList titles(const QList<Applications::Application> &applications)
{
    QStringList result;
    for (const Applications::Application &application : applications)
        result << application.title;
    return result;
}

} // namespace

class TestApplications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A name whose type is unknown, or whose file would be run or installed, is expected to be
    // plain text. JSON and pictures keep their own types.
    void contentType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("text") << "notes.txt"
                              << "text/plain";
        QTest::newRow("python") << "tool.py"
                                << "text/x-python";
        QTest::newRow("no extension") << "notes"
                                      << "text/plain";
        QTest::newRow("unknown extension") << "data.qqzz"
                                           << "text/plain";
        QTest::newRow("shell script") << "x.sh"
                                      << "text/plain";
        QTest::newRow("launcher") << "run.desktop"
                                  << "text/plain";
        QTest::newRow("JSON") << "config.json"
                              << "application/json";
        QTest::newRow("picture") << "photo.png"
                                 << "image/png";
        // Their own applications would run or install them: edited as text.
        QTest::newRow("java launch file") << "app.jnlp"
                                          << "text/plain";
        QTest::newRow("flatpak reference") << "app.flatpakref"
                                           << "text/plain";
        QTest::newRow("debian package") << "tool.deb"
                                        << "text/plain";
        QTest::newRow("android package") << "app.apk"
                                         << "text/plain";
        QTest::newRow("vbscript") << "run.vbs"
                                  << "text/plain";
    }

    void contentType()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(Applications::contentType(name), type);
    }

    // The default first, then the others once each, sorted as the user's language sorts,
    // titles whole ("2.0" is no extension).
    void forName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        // The default leads although its title would sort last; the other three follow in order, 9
        // before 10.
        const QStringList plain{"Text Editor 2.0 (default)", "Editor 9", "Editor 10", "Notes"};
        QTest::newRow("plain text, each once") << "notes.txt" << plain;
        QTest::newRow("no known type: plain text's") << "data.qqzz" << plain;
        QTest::newRow("a program: plain text's") << "x.sh" << plain;
        QTest::newRow("a launcher: plain text's") << "run.desktop" << plain;
        // The editors for plain text join the Python ones in one sorted list. Text Editor 2.0
        // loses its "(default)" here, as it is the default for plain text and not for Python.
        QTest::newRow("text subtype: its own, then plain text's")
            << "tool.py"
            << QStringList{"Python IDE (default)", "Editor 9", "Editor 10", "Notes",
                           "Text Editor 2.0"};
        QTest::newRow("system entry and default")
            << "page.html"
            << QStringList{"Web Pad (default)", "Editor 9", "Editor 10", "Notes",
                           "Text Editor 2.0"};
        // A PDF isn't text, so plain text's applications are not offered in place of the missing
        // ones.
        QTest::newRow("no application: no default") << "paper.pdf" << QStringList();
    }

    void forName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        const QList<Applications::Application> found = Applications::forName(name);
        QCOMPARE(titles(found), expected);
        // The entry is the desktop file's name, the form in which launch() is given an
        // application.
        if (!found.isEmpty())
            QVERIFY(found.first().entry.endsWith(QLatin1String(".desktop")));
    }

    void defaultFor()
    {
        QCOMPARE(Applications::defaultFor(QStringLiteral("text/plain"))->entry,
                 QStringLiteral("texteditor.desktop"));
        QVERIFY(!Applications::defaultFor(QStringLiteral("application/pdf")));
    }

    // Hidden entries are left out; the rest sorted by title.
    void all()
    {
        const QStringList shown = titles(Applications::all());
        // The list needs its own parentheses: the preprocessor would otherwise take the commas
        // between the braces as separating macro arguments.
        QCOMPARE(shown, (QStringList{"Editor 9", "Editor 10", "Notes", "Python IDE", "Recorder",
                                     "Text Editor 2.0", "Web Pad"}));
    }

    // The chosen application gets the file as its one argument, and none of our descriptors.
    void launchHandsOverTheFileAlone()
    {
        // Spaces, quotes and a dash after a space would split or change the name if it went
        // through a shell unquoted.
        const QString file = under("copy of 'quoted' -name.txt");
        QVERIFY(writeMakingFolders(file, "text\n"));
        StrayDescriptor stray(under("stray-descriptor"));
        // Without a descriptor that a child would inherit, the check at the end would pass
        // whatever launch() did.
        QVERIFY(stray.isInherited());
        QCOMPARE(Applications::launch(QStringLiteral("recorder.desktop"), file), std::nullopt);
        // The launch may return before the script has run. The script writes its descriptors first
        // and moves the finished arguments into place last, so once this file exists both records
        // are complete.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(under("record.args")), QuillmereTryMs);
        QFile arguments(under("record.args"));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // The script prints one line for each argument, so exactly one line with the whole path
        // means exactly one argument.
        QCOMPARE(arguments.readAll(), QFile::encodeName(file) + '\n');
        QFile descriptors(under("record.fds"));
        QVERIFY(descriptors.open(QIODevice::ReadOnly));
        // The listing shows the path behind each descriptor, so an inherited one would show up by
        // its file name.
        const QByteArray held = descriptors.readAll();
        QVERIFY2(!held.contains("stray-descriptor"), held.constData());
    }

    void launchOfAMissingApplication()
    {
        // The file handed over exists, so the refusal can only be about the application.
        const std::optional<QString> refusal =
            Applications::launch(QStringLiteral("gone.desktop"), under("record.sh"));
        QVERIFY(refusal);
        QVERIFY(refusal->contains(QStringLiteral("no longer installed")));
    }
};

// Written out instead of using a QTest main macro, because the desktop and the environment have to
// be ready before the application object exists. The folder is declared first and so is removed
// last, after the tests and the application have gone.
int main(int argc, char **argv)
{
    QTemporaryDir dir;
    folders = &dir;
    setUp();
    QCoreApplication app(argc, argv);
    TestApplications test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_applications.moc"
