/*
 * Runs a slice of a QtTest object's functions, chosen by an environment variable. exec() parses
 * k/n, lists the functions through the meta-object, takes every n-th and passes their names to
 * QTest::qExec as arguments. A malformed or empty shard fails the run.
 */
#include "TestShards.h"

#include <QMetaMethod>
#include <QObject>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>

QStringList TestShards::functions(const QObject &test)
{
    static const QStringList special{QStringLiteral("initTestCase"),
                                     QStringLiteral("cleanupTestCase"), QStringLiteral("init"),
                                     QStringLiteral("cleanup")};
    const QMetaObject *meta = test.metaObject();
    QStringList names;
    // Starting at methodOffset() leaves out slots inherited from base classes.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0)
            continue;
        const QString name = QString::fromLatin1(method.name());
        if (special.contains(name) || name.endsWith(QLatin1String("_data")))
            continue;
        names.append(name);
    }
    return names;
}

QStringList TestShards::shard(const QStringList &functions, int k, int n)
{
    QStringList taken;
    // With k = 2, n = 3 and seven functions this takes indexes 1 and 4. A k below 1 gives an empty
    // list.
    for (int i = k - 1; i >= 0 && i < functions.size(); i += n)
        taken.append(functions.at(i));
    return taken;
}

int TestShards::exec(QObject &test, int argc, char **argv)
{
    const QString named = qEnvironmentVariable("QUILLMERE_TEST_SHARD");
    // Any argument, even an option, turns sharding off.
    if (named.isEmpty() || argc > 1)
        return QTest::qExec(&test, argc, argv);
    static const QRegularExpression form(QStringLiteral("^([0-9]+)/([0-9]+)$"));
    const QRegularExpressionMatch match = form.match(named);
    // toInt() gives 0 for a number too large for int, so the range check below rejects it.
    const int k = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int n = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (n < 1 || k < 1 || k > n) {
        std::fprintf(stderr, "QUILLMERE_TEST_SHARD is \"%s\", not k/n with 1 <= k <= n.\n",
                     qPrintable(named));
        return 1;
    }
    const QStringList taken = shard(functions(test), k, n);
    // Without names qExec would run every function, so an empty shard must stop here.
    if (taken.isEmpty()) {
        std::fprintf(stderr, "Shard %d of %d holds no test function.\n", k, n);
        return 1;
    }
    return QTest::qExec(&test, QStringList{QString::fromLocal8Bit(argv[0])} + taken);
}
