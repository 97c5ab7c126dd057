// Starts as the application does, with the language chosen in the settings file given as
// the first argument, and prints what a user would see: the Cancel button of a standard
// dialog, a number in the default locale's form, and a text with a count at 1 and at 4.
//
// With QUILLMERE_PROBE_RELAUNCH naming a file, it records each start there instead; the first
// start restarts itself through AppLanguage::relaunch, and the second records whether the
// first had ended by then.
#include "kit/AppLanguage.h"
#include "platform/Defaults.h"
#include "terminal/PasteText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTextStream>
#include <csignal>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString record = qEnvironmentVariable("QUILLMERE_PROBE_RELAUNCH");
    if (!record.isEmpty()) {
        QFile file(record);
        const bool first = !file.exists();
        QByteArray line = "pid " + QByteArray::number(QCoreApplication::applicationPid());
        if (!first) {
            QFile earlier(record);
            earlier.open(QIODevice::ReadOnly);
            const pid_t pid = earlier.readLine().split(' ').value(1).trimmed().toInt();
            line += ::kill(pid, 0) == 0 ? " first-running" : " first-gone";
        }
        file.open(QIODevice::Append);
        file.write(line + '\n');
        file.close();
        if (!first)
            return 0;
        if (!AppLanguage::relaunch())
            return 1;
        return app.exec();
    }

    Defaults settings(QString::fromLocal8Bit(argv[1]));
    AppLanguage::install(settings);
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QTextStream out(stdout);
    out << box.button(QDialogButtonBox::Cancel)->text() << '\n'
        << QLocale().toString(1234.5) << '\n'
        << PasteText::question(1, 1) << '\n'
        << PasteText::question(4, 1) << '\n';
    return 0;
}
