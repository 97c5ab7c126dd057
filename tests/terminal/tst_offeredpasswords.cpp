/*
 * Checks which saved passwords a pane is offered, and in what order: those of the server, then the
 * global ones, without entries whose reference is unusable. Each test fills a HostStore kept in
 * temporary settings and passes it to OfferedPasswords::of with a Host. That Host mainly serves to
 * find the stored server; its own passwords count only if the store doesn't hold it.
 */
#include "TempSettings.h"
#include "model/HostStore.h"
#include "terminal/OfferedPasswords.h"

#include <QTest>

namespace {
Host::Password password(const QString &name, const QString &ref)
{
    Host::Password result;
    result.name = name;
    result.ref = ref;
    return result;
}

// Reduces passwords to their references, in order, so the tests compare these and leave the names
// out.
QStringList refs(const QList<Host::Password> &passwords)
{
    QStringList result;
    for (const Host::Password &password : passwords)
        result.append(password.ref);
    return result;
}
} // namespace

class TestOfferedPasswords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offered_data()
    {
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<QStringList>("global");
        QTest::addColumn<QStringList>("expected");

        const QString a = QStringLiteral("op://Work/a/password");
        const QString b = QStringLiteral("keychain://b");
        const QString g = QStringLiteral("bw://g");
        QTest::newRow("server's first, then global")
            << QStringList{a, b} << QStringList{g} << QStringList{a, b, g};
        // The same reference is stored once for the server and twice globally, and all three
        // entries are offered.
        QTest::newRow("duplicates kept")
            << QStringList{a} << QStringList{a, a} << QStringList{a, a, a};
        // Left out are blanks, a path without a prefix, quotes around nothing, a known prefix with
        // nothing after it and an unknown prefix. The good entry of each list stays in its place.
        QTest::newRow("blank or unknown prefix left out")
            << QStringList{QStringLiteral("   "), QStringLiteral("vault/item/password"), a}
            << QStringList{QStringLiteral("\"\n'"), QStringLiteral("op://"),
                           QStringLiteral("ftp://x"), g}
            << QStringList{a, g};
        // Kept as stored: spaces and quotes are cleaned where it is shown and used.
        QTest::newRow("as stored") << QStringList{QStringLiteral(" 'bw://x' ")} << QStringList{}
                                   << QStringList{QStringLiteral(" 'bw://x' ")};
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
    }

    void offered()
    {
        QFETCH(QStringList, server);
        QFETCH(QStringList, global);
        QFETCH(QStringList, expected);
        TempSettings settings;
        HostStore store(settings.defaults());
        Host host;
        host.address = QStringLiteral("web1");
        for (const QString &ref : server)
            host.passwords.append(password(QStringLiteral("s"), ref));
        // Saved only once its passwords are filled in, because the store's copy is the one that
        // counts.
        store.save(host);
        QList<Host::Password> globals;
        for (const QString &ref : global)
            globals.append(password(QStringLiteral("g"), ref));
        store.setPasswords(globals);

        QCOMPARE(refs(OfferedPasswords::of(host, store)), expected);
    }

    // The store's copy of the server counts, so an edit shows in panes opened before it; a
    // server the store no longer holds offers what the pane was opened with.
    void theStoredServerCounts()
    {
        TempSettings settings;
        HostStore store(settings.defaults());
        Host opened;
        opened.address = QStringLiteral("web1");
        opened.passwords = {password(QStringLiteral("old"), QStringLiteral("bw://old"))};
        // A copy of the opened server with only its passwords changed, so the store's entry still
        // stands for the same server.
        Host edited = opened;
        edited.passwords = {password(QStringLiteral("new"), QStringLiteral("bw://new")),
                            password(QStringLiteral("two"), QStringLiteral("keychain://two"))};
        store.save(edited);
        store.setPasswords({password(QStringLiteral("g"), QStringLiteral("op://V/g/password"))});
        QCOMPARE(refs(OfferedPasswords::of(opened, store)),
                 QStringList({QStringLiteral("bw://new"), QStringLiteral("keychain://two"),
                              QStringLiteral("op://V/g/password")}));

        // This server is never saved, so its own password is offered. The global one still
        // follows, as it doesn't depend on the server.
        Host other;
        other.address = QStringLiteral("db1");
        other.passwords = opened.passwords;
        QCOMPARE(refs(OfferedPasswords::of(other, store)),
                 QStringList({QStringLiteral("bw://old"), QStringLiteral("op://V/g/password")}));
    }
};

QTEST_MAIN(TestOfferedPasswords)
#include "tst_offeredpasswords.moc"
