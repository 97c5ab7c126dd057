// A program that changes its settings and says when the changes are in the file, for a test
// that kills it then and reads the file it leaves.
//
//     settingswriting FILE COUNT idle|busy
//
// Sets "key<i>" to "value<i>" for i below COUNT, and prints "written" once the file holds them
// (the settings' flushed()). Then it waits to be killed: "idle" changes nothing more; "busy"
// goes on changing "extra" each time the last change is written, so that the kill may come in
// the middle of a write.

#include "platform/Defaults.h"

#include <QCoreApplication>
#include <cstdio>
#include <utility>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: settingswriting FILE COUNT idle|busy\n");
        return 2;
    }
    Defaults settings(args.at(1));
    const int count = args.at(2).toInt();
    const bool busy = args.at(3) == QLatin1String("busy");
    qint64 extra = 0;
    bool announced = false;
    QObject::connect(&settings, &Defaults::flushed, &app, [&] {
        if (!std::exchange(announced, true)) {
            std::printf("written\n");
            std::fflush(stdout);
        }
        if (busy)
            settings.set(QStringLiteral("extra"), ++extra);
    });
    for (int i = 0; i < count; ++i)
        settings.set(QStringLiteral("key%1").arg(i), QStringLiteral("value%1").arg(i));
    return app.exec();
}
