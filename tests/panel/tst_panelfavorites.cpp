/*
 * Runs PanelFavorites::changesNothing over a table of favourites and shown folders: each row gives
 * a favourite's server path and optional local folder, then the folders on show, and the answer
 * expected.
 */
#include "panel/PanelFavorites.h"

#include <QDir>
#include <QTest>

// QTest's addColumn and QFETCH pass values through Qt's meta-type system, which has to know this
// type.
Q_DECLARE_METATYPE(std::optional<QString>)

// When a favourite would change nothing, so its menu entry is off.
class TestPanelFavorites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changesNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("local");
        QTest::addColumn<QString>("serverPath");
        QTest::addColumn<std::optional<QString>>("localFolder");
        QTest::addColumn<bool>("nothing");
        const QString home = QDir::homePath();
        const std::optional<QString> none;
        QTest::newRow("server only, shown") << "/srv" << none << "/srv" << none << true;
        QTest::newRow("server only, elsewhere") << "/srv" << none << "/var" << none << false;
        // Both paths are empty and so equal, yet the answer is false: equality alone is not
        // enough.
        QTest::newRow("no folder shown yet") << "" << none << "" << none << false;
        // "~/site/../site/" stands for the "site" folder under home, so different spellings of one
        // folder must count as equal.
        QTest::newRow("both shown, \"~\" and dots")
            << "/srv" << std::optional<QString>("~/site/../site/") << "/srv"
            << std::optional<QString>(home + "/site") << true;
        QTest::newRow("local elsewhere") << "/srv" << std::optional<QString>("~/site") << "/srv"
                                         << std::optional<QString>(home) << false;
        QTest::newRow("local list not shown")
            << "/srv" << std::optional<QString>("~/site") << "/srv" << none << false;
        // "~" matches the home folder shown, so only "/srv" against "/var" makes this false.
        QTest::newRow("local shown, server elsewhere")
            << "/srv" << std::optional<QString>("~") << "/var" << std::optional<QString>(home)
            << false;
    }
    void changesNothing()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, local);
        QFETCH(QString, serverPath);
        QFETCH(std::optional<QString>, localFolder);
        QFETCH(bool, nothing);
        Favorite favorite;
        favorite.path = path;
        favorite.local = local;
        QCOMPARE(PanelFavorites::changesNothing(favorite, serverPath, localFolder), nothing);
    }
};

QTEST_GUILESS_MAIN(TestPanelFavorites)
#include "tst_panelfavorites.moc"
