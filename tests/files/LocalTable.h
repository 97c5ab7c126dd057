#pragma once

#include "TempSettings.h"
#include "files/FileListModel.h"
#include "files/LocalBrowser.h"
#include "files/ui/FileTable.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A file table shown offscreen over a real local folder:
//   docs/ (inner.txt, sub/), link -> docs, notes.txt, other.txt
// Each test function makes its own; make() reports a failure through QTest.
struct LocalTable {
    QTemporaryDir dir;
    TempSettings settings;
    std::unique_ptr<LocalBrowser> browser;
    std::unique_ptr<FileListModel> model;
    std::unique_ptr<FileTable> table;

    void make()
    {
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("docs/sub")));
        for (const char *name : {"docs/inner.txt", "notes.txt", "other.txt"}) {
            QFile file(root.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(root.filePath(QStringLiteral("docs")),
                            root.filePath(QStringLiteral("link"))));
        browser = std::make_unique<LocalBrowser>(dir.path(), settings.defaults());
        model = std::make_unique<FileListModel>(browser.get());
        table = std::make_unique<FileTable>(model.get());
        table->resize(500, 300);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        QTRY_COMPARE(model->rowCount(), 4);
        table->setFocus();
    }

    // Opens the folder row and waits for its rows.
    void open(const QString &id)
    {
        model->setExpanded(model->indexOf(id), true);
        QTRY_VERIFY(model->isExpanded(model->indexOf(id)) &&
                    model->rowCount(model->indexOf(id)) > 0);
    }

    // Selects the rows, the last one current, as clicks would.
    void select(const QStringList &ids)
    {
        table->selectionModel()->clearSelection();
        for (const QString &id : ids)
            table->selectionModel()->setCurrentIndex(
                model->indexOf(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The middle of the row's name cell, in the viewport.
    QPoint at(const QString &id) const { return table->visualRect(model->indexOf(id)).center(); }

    // Identifiers in one text, sorted: "docs+notes.txt".
    static QString joined(const QSet<QString> &ids)
    {
        QStringList sorted(ids.cbegin(), ids.cend());
        sorted.sort();
        return sorted.join(QLatin1Char('+'));
    }
};
