/*
 * Checks that hosts, sessions, layouts, favorites and snippets survive the trip to JSON and back,
 * that malformed JSON is refused, and that titles and suggested names come out as expected.
 * Literal JSON goes through object() into the decoders, and failure() turns a thrown
 * Json::DecodingError into text that a table row can be compared with. A slot ending in _data
 * fills the table for the slot of the same name, which Qt Test runs once per row, so its column
 * names and types have to match the QFETCH lines. The class holds no state; each test builds its
 * own records.
 */
#include "model/Favorite.h"
#include "model/Host.h"
#include "model/Json.h"
#include "model/Session.h"
#include "model/Snippet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// Text that does not parse gives a null document and from that an empty object, so a typo in a
// test's JSON reads like {} instead of failing here.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}
// Reading the record either succeeds or fails with a decoding error.
template <typename Decode> QString failure(Decode decode, const char *json)
{
    try {
        // The decoded record is dropped, since only the throw matters. An exception of another
        // type passes through to the test.
        decode(object(json));
    } catch (const Json::DecodingError &error) {
        return error.message();
    }
    // Empty means that decoding succeeded. malformedRecordsFail() then fails, because each message
    // in its table is non-empty and an empty string contains none of them.
    return {};
}
} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostJsonRoundTrip()
    {
        Host host;
        host.name = QStringLiteral("Web");
        host.user = QStringLiteral("deploy");
        host.address = QStringLiteral("db1");
        host.port = 2222;
        host.passwords = {
            Host::Password{QUuid::createUuid(), QStringLiteral("n"), QStringLiteral("bw://x")}};
        host.filesAsRoot = true;
        const QJsonObject json = toJson(host);
        // QJsonObject::keys() returns sorted keys, so this list has to stay alphabetical. Fields
        // not set above, such as color and theme, are expected as well. A key added to toJson()
        // for hosts has to be added here too.
        QCOMPARE(json.keys(), (QStringList{"address", "agent", "agentPath", "color", "filesAsRoot",
                                           "group", "id", "keyPath", "name", "passwords", "port",
                                           "startupCommand", "theme", "user"}));
        // QUuid::toString() gives lower-case digits, hence toUpper(): ids are written in upper
        // case and without braces.
        QCOMPARE(json.value("id").toString(), host.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(json.value("port").toInt(), 2222);
        // A field lost on the way shows up only if its value differs from what reading falls back
        // to, as port 2222 does from 22.
        QCOMPARE(hostFromJson(json), host);
    }

    // What earlier releases wrote reads back as it was meant.
    void hostReadsDefaultsAndLegacyKeys()
    {
        // An empty object is a valid host: it gets a new id and port 22 instead of a decoding
        // error.
        const Host empty = hostFromJson(object("{}"));
        QVERIFY(!empty.id.isNull());
        QCOMPARE(empty.port, 22);
        QVERIFY(empty.name.isEmpty() && empty.passwords.isEmpty() && !empty.filesAsRoot);

        // A lower-case id is accepted although ids are written in upper case; QUuid compares
        // values, not text. A null name is no error either, while a number there is one, see
        // malformedRecordsFail_data().
        const Host lower =
            hostFromJson(object(R"({"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","name":null})"));
        QCOMPARE(lower.id,
                 QUuid::fromString(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301")));

        // An explicit agent wins over the old use1Password flag. The flag counts only when it
        // stands alone, as in the next case.
        QCOMPARE(hostFromJson(object(R"({"use1Password":true,"agent":"bitwarden"})")).agent,
                 QStringLiteral("bitwarden"));
        const Host onePassword = hostFromJson(object(R"({"use1Password":true})"));
        QCOMPARE(onePassword.agent, QStringLiteral("1password"));
        // The old key is read but not written back, so saving a host moves it to the new form.
        QVERIFY(!toJson(onePassword).contains("use1Password"));

        const Host legacy = hostFromJson(object("{\"passwordRef\":\"  'keychain://web' \"}"));
        QCOMPARE(legacy.passwords.size(), 1);
        QCOMPARE(legacy.passwords.first().ref, QStringLiteral("keychain://web"));
        QVERIFY(legacy.passwords.first().name.isEmpty());
        QVERIFY(!toJson(legacy).contains("passwordRef"));

        // With both keys present the list wins and the old reference is dropped, not appended: one
        // entry remains, "new". That entry has no id in the JSON, which is accepted.
        const Host both = hostFromJson(
            object("{\"passwordRef\":\"keychain://"
                   "old\",\"passwords\":[{\"name\":\"new\",\"ref\":\"op://v/i/password\"}]}"));
        QCOMPARE(both.passwords.size(), 1);
        QCOMPARE(both.passwords.first().name, QStringLiteral("new"));

        // Three spaces still make one password, with an empty reference, so a present but blank
        // passwordRef does not count as absent.
        const Host blank = hostFromJson(object(R"({"passwordRef":"   "})"));
        QCOMPARE(blank.passwords.size(), 1);
        QVERIFY(blank.passwords.first().ref.isEmpty());
    }

    // The kind column picks the decoder in malformedRecordsFail(). The message column needs to be
    // only a part of the error, in most rows the key that could not be read.
    void malformedRecordsFail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // Numbers are not converted from text, and the next row shows that 22.5 is not rounded to
        // a port.
        QTest::newRow("port as text") << "host" << QByteArray(R"({"port":"22"})") << "port";
        QTest::newRow("fractional port") << "host" << QByteArray(R"({"port":22.5})") << "port";
        QTest::newRow("name as number") << "host" << QByteArray(R"({"name":5})") << "name";
        // Only the braces are wrong here: the same digits without them are read in
        // hostReadsDefaultsAndLegacyKeys().
        QTest::newRow("bad uuid") << "host"
                                  << QByteArray(
                                         R"({"id":"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"})")
                                  << "UUID";
        QTest::newRow("use1Password text")
            << "host" << QByteArray(R"({"use1Password":"yes"})") << "use1Password";
        QTest::newRow("passwordRef number")
            << "host" << QByteArray(R"({"passwordRef":1})") << "passwordRef";
        // The wrong type sits in a nested record, and the error has to name the inner key.
        QTest::newRow("bad reference inside")
            << "host" << QByteArray(R"({"passwords":[{"ref":7}]})") << "ref";
        QTest::newRow("favorite without path")
            << "favorite"
            << QByteArray(
                   R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","host":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"x"})")
            << "path";
        QTest::newRow("session without host")
            << "session" << QByteArray(R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301"})")
            << "host";
        // A layout object has to hold exactly one of pane and split. No key and two keys lead to
        // the same message.
        QTest::newRow("layout without keys")
            << "layout" << QByteArray("{}") << "Invalid number of keys found, expected one.";
        QTest::newRow("layout with both keys")
            << "layout"
            << QByteArray(R"({"pane":{"_0":{}},"split":{"vertical":true,"children":[]}})")
            << "Invalid number of keys found, expected one.";
        QTest::newRow("split without children")
            << "layout" << QByteArray(R"({"split":{"vertical":true}})") << "children";
    }
    void malformedRecordsFail()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QString error;
        // The last branch takes every other kind, so a new kind needs a branch of its own or its
        // JSON goes to the layout decoder.
        if (kind == "host")
            error = failure(hostFromJson, json.constData());
        else if (kind == "favorite")
            error = failure(favoriteFromJson, json.constData());
        else if (kind == "session")
            error = failure(sessionFromJson, json.constData());
        else
            error = failure(savedLayoutFromJson, json.constData());
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void sessionAndLayoutRoundTrip()
    {
        Host a;
        a.address = QStringLiteral("a");
        Host b;
        b.address = QStringLiteral("b");
        Session session;
        session.host = a;
        // A split inside a split makes both directions of the conversion recurse, and the inner
        // one shows that a single child is kept as a split.
        session.layout = SavedLayout::split(
            true, {SavedLayout::pane(a), SavedLayout::split(false, {SavedLayout::pane(b)})});
        session.frame = QList<double>{10, 20.5, 1100, 700};
        session.view = QStringLiteral("both");
        session.path = QStringLiteral("/srv");
        const QJsonObject json = toJson(session);
        // An optional field left unset is omitted from the JSON, not written as null.
        QVERIFY(!json.contains("localPath"));
        // Comparing with QJsonValue(true) also checks the type; a 1 or the text "true" would not
        // be equal.
        QCOMPARE(json.value("layout").toObject().value("split").toObject().value("vertical"),
                 QJsonValue(true));
        // A pane keeps its host under the key "_0". A wrong step in this chain yields an undefined
        // value and then an empty string, so the comparison fails cleanly.
        QCOMPARE(json.value("layout")["split"]["children"][0]["pane"]["_0"]["address"].toString(),
                 QStringLiteral("a"));
        QCOMPARE(sessionFromJson(json), session);

        // The host key is required but may hold an empty object, and a null layout reads as no
        // layout.
        const Session bare = sessionFromJson(
            object(R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","host":{},"layout":null})"));
        QVERIFY(!bare.layout && !bare.frame && !bare.view);
        // An empty list of children is valid; only leaving the key out is an error, as the row
        // "split without children" shows.
        const SavedLayout empty =
            savedLayoutFromJson(object(R"({"split":{"vertical":false,"children":[]}})"));
        QCOMPARE(empty.kind, SavedLayout::Kind::Split);
        QVERIFY(empty.children.empty());
    }

    void favoriteAndSnippetJson()
    {
        Favorite favorite;
        favorite.host = QUuid::createUuid();
        favorite.name = QStringLiteral("site");
        favorite.path = QStringLiteral("/var/www");
        // The local key appears only once a value is set, as the next lines check.
        QVERIFY(!toJson(favorite).contains("local"));
        favorite.local = QStringLiteral("~/site");
        QCOMPARE(toJson(favorite).value("local").toString(), QStringLiteral("~/site"));
        QCOMPARE(favoriteFromJson(toJson(favorite)), favorite);

        // A command alone is enough for a snippet; the id is filled in.
        const Snippet snippet = snippetFromJson(object(R"({"command":"ls"})"));
        QVERIFY(!snippet.id.isNull());
        QCOMPARE(snippetFromJson(toJson(snippet)), snippet);
        // Here name is written although the JSON above had none, unlike local in a favorite.
        QCOMPARE(toJson(snippet).keys(), (QStringList{"command", "id", "name"}));
    }

    // A blank reference counts as valid, and surrounding quotes do not matter. Otherwise the
    // reference needs a known prefix, in lower case, with something after it.
    void passwordValidity_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("spaces") << "   " << true;
        QTest::newRow("keychain item") << "keychain://a" << true;
        QTest::newRow("quoted") << "\"op://v/i/password\"" << true;
        QTest::newRow("keychain alone") << "keychain://" << false;
        QTest::newRow("op alone") << "op://" << false;
        QTest::newRow("bw alone") << "bw://" << false;
        QTest::newRow("capital prefix") << "OP://v/i" << false;
        QTest::newRow("other scheme") << "ssh://x" << false;
    }
    void passwordValidity()
    {
        QFETCH(QString, ref);
        QFETCH(bool, valid);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE((Host::Password{QUuid::createUuid(), {}, ref}.isValid()), valid);
    }

    // A name wins over the reference. For op references the title is the item, followed by the
    // last piece unless that is "password"; a section between them is left out, so
    // vault/item/section/otp gives "item – otp".
    void passwordTitle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("title");
        QTest::newRow("op password") << ""
                                     << "op://vault/item/password"
                                     << "item";
        QTest::newRow("op username") << ""
                                     << "op://vault/item/username"
                                     << "item \u2013 username";
        QTest::newRow("op section password") << ""
                                             << "op://vault/item/section/password"
                                             << "item";
        QTest::newRow("op section otp") << ""
                                        << "op://vault/item/section/otp"
                                        << "item \u2013 otp";
        // Two pieces are too few to tell a field from an item, so the reference is shown whole.
        QTest::newRow("op short") << ""
                                  << "op://vault/item"
                                  << "op://vault/item";
        QTest::newRow("keychain") << ""
                                  << "keychain://web"
                                  << "web";
        QTest::newRow("no scheme") << ""
                                   << "plain"
                                   << "plain";
        QTest::newRow("named") << "Prod"
                               << "op://vault/item/password"
                               << "Prod";
    }
    void passwordTitle()
    {
        QFETCH(QString, name);
        QFETCH(QString, ref);
        QFETCH(QString, title);
        QCOMPARE((Host::Password{QUuid::createUuid(), name, ref}.title()), title);
    }

    void cleaned()
    {
        const Host::Password raw{QUuid::createUuid(), QStringLiteral(" n \n"),
                                 QStringLiteral(" \"'bw://x'\"\n")};
        const Host::Password clean = raw.cleaned();
        QCOMPARE(clean.id, raw.id);
        QCOMPARE(clean.name, QStringLiteral("n"));
        QCOMPARE(clean.ref, QStringLiteral("bw://x"));
    }

    // The title is the first non-empty line, with an ellipsis if more text follows. "\n\nls\npwd"
    // gives "ls…", while the line feed ending "ls\n" adds nothing.
    void snippetTitle_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty lines first") << "\n\nls\npwd"
                                           << "ls\u2026";
        // A line of spaces is not empty and is not trimmed, so it becomes the title.
        QTest::newRow("blank first line") << "  \nls"
                                          << "  \u2026";
        QTest::newRow("trailing line feed") << "ls\n"
                                            << "ls";
        QTest::newRow("empty") << ""
                               << "";
        // The line separator U+2028 ends a line just as a carriage return and line feed do.
        QTest::newRow("crlf and separators") << "a\r\n\u2028b"
                                             << "a\u2026";
    }
    void snippetTitle()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        QCOMPARE((Snippet{QUuid::createUuid(), {}, command}.title()), title);
        QCOMPARE((Snippet{QUuid::createUuid(), QStringLiteral("Named"), command}.title()),
                 QStringLiteral("Named"));
    }

    void favoriteName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::newRow("root") << "/" << QStringList{} << "/";
        QTest::newRow("empty") << "" << QStringList{} << "/";
        // A folder such as public_html says little, so the folder above it gives the name.
        QTest::newRow("web root") << "/var/www/shop/public_html" << QStringList{} << "shop";
        // On a clash the last two pieces of the path are used, here as in "plain clash" below.
        QTest::newRow("web root clash")
            << "/var/www/shop/public_html" << QStringList{"shop"} << "shop/public_html";
        QTest::newRow("plain") << "/srv/app" << QStringList{} << "app";
        QTest::newRow("plain clash") << "/srv/app" << QStringList{"app"} << "srv/app";
        // There is no second piece to add, so the taken name comes back: nameFor() does not
        // promise a unique name.
        QTest::newRow("one piece clash") << "/srv" << QStringList{"srv"} << "srv";
        QTest::newRow("trailing slash") << "/srv/app/" << QStringList{} << "app";
        QTest::newRow("web root alone") << "/www" << QStringList{} << "www";
    }
    void favoriteName()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QList<Favorite> besides;
        // Each favorite gets its own random host and the path /x, so only its name can cause a
        // clash.
        for (const QString &other : taken)
            besides.append(Favorite{
                QUuid::createUuid(), QUuid::createUuid(), other, QStringLiteral("/x"), {}});
        QCOMPARE(Favorite::nameFor(path, besides), name);
    }
};

// Creates a QCoreApplication, so the tests need no display. The .moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
