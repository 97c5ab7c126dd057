#include "ModelRows.h"
#include "ModelSignals.h"
#include "files/FileListModel.h"
#include "files/LocalBrowser.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

// The local side as a source of the file list: its rows read from a real folder off the main
// thread, expanded folders listed inside their rows, and changes on disk taken in place by the
// list (checked by the model tester).
class TestLocalBrowser : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalBrowser> m_browser;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    static bool write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QStringList names(const QModelIndex &parent = {}) const { return rowNames(*m_model, parent); }

    QString cell(const QString &id, int column) const { return rowCell(*m_model, id, column); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("docs/deeper")));
        QVERIFY(write(path(QStringLiteral("notes.txt")), "hello"));
        QVERIFY(write(path(QStringLiteral(".hidden")), ""));
        QVERIFY(write(path(QStringLiteral("docs/inner.md")), "# x\n"));
        QVERIFY(QFile::link(QStringLiteral("docs"), path(QStringLiteral("todocs"))));
        QVERIFY(QFile::link(QStringLiteral("notes.txt"), path(QStringLiteral("tonotes"))));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("notes.txt")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        m_browser = std::make_unique<LocalBrowser>(m_dir->path());
        m_model = std::make_unique<FileListModel>(m_browser.get());
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QTRY_COMPARE(m_model->rowCount(), 4);
    }

    void cleanup()
    {
        m_tester.reset();
        m_model.reset();
        m_browser.reset();
        m_dir.reset();
    }

    void rowsOfAFolder()
    {
        QCOMPARE(names(), (QStringList{"docs", "todocs", "notes.txt", "tonotes"}));
        QCOMPARE(m_browser->listing().folder, m_dir->path());
        QCOMPARE(cell(QStringLiteral("notes.txt"), FileListModel::SizeColumn),
                 QStringLiteral("5 bytes"));
        QVERIFY(
            m_model->indexOf(QStringLiteral("todocs")).data(FileListModel::FolderRole).toBool());
        QVERIFY(
            !m_model->indexOf(QStringLiteral("tonotes")).data(FileListModel::FolderRole).toBool());
        QVERIFY(!cell(QStringLiteral("notes.txt"), FileListModel::ModifiedColumn).isEmpty());
        m_model->setShowHidden(true);
        QVERIFY(m_model->indexOf(QStringLiteral(".hidden")).isValid());
    }

    // Each row as a listing gives it: the item itself, a link not followed.
    void rows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("folderLink");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("size");
        QTest::newRow("file") << "notes.txt" << int(RemoteFile::Kind::File) << false << "-rw-r-----"
                              << qint64(5);
        QTest::newRow("hidden file")
            << ".hidden" << int(RemoteFile::Kind::File) << false << "-rw-------" << qint64(0);
        QTest::newRow("link to a folder")
            << "todocs" << int(RemoteFile::Kind::Link) << true << "lrwxrwxrwx" << qint64(4);
        QTest::newRow("link to a file")
            << "tonotes" << int(RemoteFile::Kind::Link) << false << "lrwxrwxrwx" << qint64(9);
    }
    void rows()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(bool, folderLink);
        QFETCH(QString, mode);
        QFETCH(qint64, size);
        QFile::setPermissions(path(QStringLiteral(".hidden")),
                              QFile::ReadOwner | QFile::WriteOwner);
        const std::optional<QList<RemoteFile>> rows =
            LocalBrowser::read(m_dir->path(), QStringLiteral("up"));
        QVERIFY(rows);
        QCOMPARE(rows->size(), 5);
        const auto found = std::find_if(rows->cbegin(), rows->cend(),
                                        [&](const RemoteFile &row) { return row.name == name; });
        QVERIFY(found != rows->cend());
        QCOMPARE(int(found->kind), kind);
        QCOMPARE(found->folderLink, folderLink);
        QCOMPARE(found->mode, mode);
        QCOMPARE(found->size, size);
        QCOMPARE(found->parent, QStringLiteral("up"));
        QCOMPARE(found->owner, QString::number(::getuid()));
        QCOMPARE(found->id(), QStringLiteral("up/") + name);
    }

    void unreadableFolder()
    {
        QVERIFY(!LocalBrowser::read(path(QStringLiteral("missing")), QString()));
        QVERIFY(!LocalBrowser::read(path(QStringLiteral("notes.txt")), QString()));
        m_browser->setFolder(path(QStringLiteral("missing")));
        QTRY_COMPARE(m_model->rowCount(), 0);
    }

    // Changes on disk while folders are expanded two levels deep: rows change in place, and
    // the selected and expanded rows stay so.
    void changesWhileExpanded()
    {
        m_model->setExpanded(m_model->indexOf(QStringLiteral("docs")), true);
        QTRY_COMPARE(names(m_model->indexOf(QStringLiteral("docs"))),
                     (QStringList{"deeper", "inner.md"}));
        m_model->setExpanded(m_model->indexOf(QStringLiteral("docs/deeper")), true);
        QTRY_VERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("docs/deeper"))));
        for (const char *id : {"notes.txt", "docs/inner.md"})
            m_model->selectionModel()->select(m_model->indexOf(QString::fromLatin1(id)),
                                              QItemSelectionModel::Select |
                                                  QItemSelectionModel::Rows);

        const ModelSignals counted(*m_model);
        QVERIFY(QFile::rename(path(QStringLiteral("tonotes")), path(QStringLiteral("alink"))));
        QVERIFY(write(path(QStringLiteral("docs/deeper/x")), "x"));
        m_browser->refresh();
        QTRY_COMPARE(names(m_model->indexOf(QStringLiteral("docs/deeper"))), QStringList{"x"});
        QTRY_COMPARE(names(), (QStringList{"docs", "todocs", "alink", "notes.txt"}));
        QCOMPARE(counted.resets, 0);
        QCOMPARE(counted.layouts, 0);
        QCOMPARE(counted.removed, 1);
        QCOMPARE(counted.inserted, 2);
        QVERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("docs"))));
        QVERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("docs/deeper"))));
        const QModelIndexList selected = m_model->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 2);
        for (const QModelIndex &index : selected)
            QVERIFY(index == m_model->indexOf(QStringLiteral("notes.txt")) ||
                    index == m_model->indexOf(QStringLiteral("docs/inner.md")));

        // An expanded folder gone from disk can't stay expanded.
        QVERIFY(QDir(path(QStringLiteral("docs/deeper"))).removeRecursively());
        m_browser->refresh();
        QTRY_VERIFY(!m_model->indexOf(QStringLiteral("docs/deeper")).isValid());
        // The row goes with the listing of docs, the expansion once its own listing failed.
        QTRY_VERIFY(!m_browser->listing().expanded.contains(QStringLiteral("docs/deeper")));
        QVERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("docs"))));
    }

    // Another folder is another list: one reset, once its rows are read.
    void anotherFolder()
    {
        QSignalSpy folder(m_browser.get(), &LocalBrowser::folderChanged);
        const ModelSignals counted(*m_model);
        m_browser->setFolder(path(QStringLiteral("docs")));
        QCOMPARE(folder.size(), 1);
        QCOMPARE(m_browser->folder(), path(QStringLiteral("docs")));
        QTRY_COMPARE(names(), (QStringList{"deeper", "inner.md"}));
        QCOMPARE(counted.resets, 1);
        QCOMPARE(counted.inserted + counted.removed, 0);
    }
};

QTEST_GUILESS_MAIN(TestLocalBrowser)
#include "tst_localbrowser.moc"
