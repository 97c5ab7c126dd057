/*
 * Checks which link targets LinkPolicy lets through and when the text of a link hides where it
 * leads. Web, ssh, sftp and mailto targets can be opened, but an ssh or sftp target is refused if
 * its user or server would begin with a dash, which a command line takes for an option, even
 * behind blanks or percent-encoding. Mailto targets are not refused but stripped, so the address
 * opened can differ from the one given.
 */
#include "terminal/LinkPolicy.h"

#include <QTest>

// What a link from a program may open. A refused link has an empty "opened".
class TestLinkPolicy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openable_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("opened");
        // Converts the literals to QString, the type of both columns, which keeps the rows short.
        const auto row = [](const char *name, const char *target, const char *opened) {
            QTest::newRow(name) << QString::fromUtf8(target) << QString::fromUtf8(opened);
        };
        row("https", "https://example.com/a_b?c=1", "https://example.com/a_b?c=1");
        // The dash rule is for ssh and sftp only: a web address keeps its dashes in user, path and
        // query.
        row("http with dashes is fine", "http://-u@a-b.example.com/-y?-z=1",
            "http://-u@a-b.example.com/-y?-z=1");
        row("ssh", "ssh://ok@host", "ssh://ok@host");
        row("ssh with a port", "ssh://ok@host:2222", "ssh://ok@host:2222");
        row("sftp", "sftp://host/srv/a-b", "sftp://host/srv/a-b");
        row("user as an option", "ssh://-oProxyCommand=x@host", "");
        row("user as an option, password part", "ssh://-oProxyCommand=x:pw@host", "");
        row("host as an option", "ssh://user@-host", "");
        row("sftp host as an option", "sftp://-x", "");
        row("upper-case scheme", "SSH://-oProxyCommand=x@host", "");
        // %2D is an encoded dash, so the check has to look at the decoded user and server.
        row("percent-encoded dash in the user", "ssh://%2DoProxyCommand=x@host", "");
        row("percent-encoded dash in the host", "ssh://user@%2Dhost", "");
        row("lower-case percent-encoding", "sftp://%2dx@host", "");
        row("no server, an option instead", "ssh:-oProxyCommand=id", "");
        row("no server, sftp", "sftp:-oProxyCommand=id", "");
        // There is no server here, and what follows the slash looks like an option. A path
        // starting with a dash is fine once a server is named, as in "sftp with a folder" below.
        row("empty server, an option as the path", "ssh:///-oProxyCommand=id", "");
        row("empty server with a user", "ssh://user@/-oProxyCommand=id", "");
        row("a blank before the option in the user", "ssh://%20-oProxyCommand=id@h", "");
        row("a tab before the option in the user", "ssh://%09-oProxyCommand=id@h", "");
        row("a blank before the option in the host", "ssh://user@%20-host", "");
        row("only blanks for a host", "ssh://user@%20", "");
        // Decoding once is not enough: %252D gives %2D, and that gives the dash. The next row
        // needs three rounds.
        row("a dash encoded twice", "ssh://%252DoProxyCommand=id@host", "");
        row("a dash encoded three times in the host", "sftp://%25252Dhost", "");
        row("a blank encoded twice", "ssh://%2520-oProxyCommand=id@h", "");
        // Only a leading dash counts. The result shows it decoded, as QUrl writes characters that
        // need no encoding.
        row("an encoded dash inside the user is fine", "ssh://a%2Db@host", "ssh://a-b@host");
        row("sftp with a folder", "sftp://user@host/-srv", "sftp://user@host/-srv");
        row("mailto", "mailto:a@b?subject=x", "mailto:a@b?subject=x");
        // Only the attaching parameter goes, and the others stay in order. The rows below show
        // that its name is matched in any case and also when encoded.
        row("mailto attach", "mailto:a@b?attach=/etc/passwd&subject=x", "mailto:a@b?subject=x");
        row("mailto Attachment", "mailto:a@b?Attachment=..", "mailto:a@b");
        row("mailto ATTACH after others", "mailto:a@b?subject=x&body=y&ATTACH=~/.ssh/id_ed25519",
            "mailto:a@b?subject=x&body=y");
        row("mailto percent-encoded key", "mailto:a@b?%61ttach=/etc/passwd", "mailto:a@b");
        // Parameters are split at "&" only, so "subject=x;attach=/etc/passwd" is one parameter and
        // goes as a whole.
        row("mailto attachment behind a semicolon", "mailto:a@b?subject=x;attach=/etc/passwd",
            "mailto:a@b");
        // A mailto fragment is dropped whatever it holds, so nothing can be passed on in it.
        row("mailto attach in the fragment", "mailto:a@b?subject=x#&attach=/etc/passwd",
            "mailto:a@b?subject=x");
        row("mailto parameters in the fragment", "mailto:a@b#?attach=/etc/passwd", "mailto:a@b");
        row("mailto fragment", "mailto:a@b#x", "mailto:a@b");
        // %2561 decodes to %61 and that to "a", so the name is decoded until it reads "attach".
        row("mailto key encoded twice", "mailto:a@b?%2561ttach=/etc/passwd&subject=x",
            "mailto:a@b?subject=x");
        row("file", "file:///etc/passwd", "");
        row("javascript", "javascript:alert(1)", "");
        row("no scheme", "example.com", "");
    }
    void openable()
    {
        QFETCH(QString, target);
        QFETCH(QString, opened);
        const std::optional<QUrl> url = LinkPolicy::openable(target);
        // Compared fully encoded, so a difference in percent-encoding shows as well.
        QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), opened);
    }

    void showsOtherTarget_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("other");
        QTest::newRow("the address itself") << "https://example.org/x"
                                            << "https://example.org/x" << false;
        // Blanks around the shown text don't make it another address.
        QTest::newRow("blanks around") << " https://example.org/x "
                                       << "https://example.org/x" << false;
        QTest::newRow("a label") << "label"
                                 << "https://example.org/x" << true;
        // The target begins with nearly all of the shown address, yet its server is another one,
        // so comparing beginnings would not do.
        QTest::newRow("another address") << "https://bank.example/"
                                         << "https://bank.example.evil/" << true;
    }
    void showsOtherTarget()
    {
        QFETCH(QString, shown);
        QFETCH(QString, target);
        QFETCH(bool, other);
        QCOMPARE(LinkPolicy::showsOtherTarget(shown, target), other);
    }
};

QTEST_GUILESS_MAIN(TestLinkPolicy)
#include "tst_linkpolicy.moc"
