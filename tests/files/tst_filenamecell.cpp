#include "TempSettings.h"
#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "files/LocalBrowser.h"
#include "files/RowSymbol.h"
#include "files/ui/CompareMark.h"
#include "files/ui/EmptyPlaceholder.h"
#include "files/ui/FileCellDelegate.h"
#include "files/ui/FileTable.h"
#include "files/ui/SlowLoginHint.h"
#include "kit/ui/Symbols.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <memory>

using namespace std::chrono_literals;

// The cells of the file table over a real local folder, offscreen: the name cell (icon by kind,
// middle elision, compare mark), the placeholder of an empty table and the slow-login hint.
class TestFileNameCell : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<LocalBrowser> m_browser;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<FileTable> m_table;

    void makeFile(const QString &name)
    {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // The table over the temporary folder, shown, with its listing taken in.
    void showTable()
    {
        m_browser = std::make_unique<LocalBrowser>(m_dir->path(), m_settings->defaults());
        m_model = std::make_unique<FileListModel>(m_browser.get());
        m_table = std::make_unique<FileTable>(m_model.get());
        m_table->resize(500, 300);
        m_table->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_table.get()));
        QTRY_VERIFY(!m_browser->loading());
        QTRY_COMPARE(m_model->rowCount(), int(QDir(m_dir->path()).count()) - 2);
    }

    // Makes the list as wide as it takes for the name column, which fills what the other
    // columns leave, to be width wide.
    bool nameColumnWide(int width)
    {
        const QHeaderView *top = m_table->header();
        const int others = top->length() - top->sectionSize(FileListModel::NameColumn);
        m_table->resize(m_table->width() - m_table->viewport()->width() + others + width,
                        m_table->height());
        return QTest::qWaitFor([&] { return top->sectionSize(FileListModel::NameColumn) == width; },
                               QuillmereTryMs);
    }

    EmptyPlaceholder *overlay() const { return m_table->findChild<EmptyPlaceholder *>(); }

    FileCellDelegate *delegate() const
    {
        return qobject_cast<FileCellDelegate *>(m_table->itemDelegate());
    }

    QStyleOptionViewItem option(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        option.initFrom(m_table->viewport());
        option.rect = m_table->visualRect(index);
        option.font = m_table->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.widget = m_table.get();
        return option;
    }

    QString toolTipAt(const QPoint &viewportPoint)
    {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, viewportPoint,
                        m_table->viewport()->mapToGlobal(viewportPoint));
        QCoreApplication::sendEvent(m_table->viewport(), &help);
        return QToolTip::text();
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_settings = std::make_unique<TempSettings>();
    }

    void cleanup()
    {
        QToolTip::hideText();
        m_table.reset();
        m_model.reset();
        m_browser.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // Folders in the accent colour, a link to a folder as a folder with the link badge, other
    // links and files in the secondary colour; every symbol is one the symbol map draws.
    void rowSymbol_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("folderLink");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("accent");
        QTest::addColumn<bool>("badge");
        QTest::newRow("folder") << int(RemoteFile::Kind::Folder) << false << "folder.fill" << true
                                << false;
        QTest::newRow("link to folder")
            << int(RemoteFile::Kind::Link) << true << "folder.fill" << true << true;
        // As the local list gives it: the target's kind, with the flag.
        QTest::newRow("link to folder, as a folder")
            << int(RemoteFile::Kind::Folder) << true << "folder.fill" << true << true;
        QTest::newRow("other link")
            << int(RemoteFile::Kind::Link) << false << "arrow.up.forward.square" << false << false;
        QTest::newRow("file") << int(RemoteFile::Kind::File) << false << "doc" << false << false;
    }
    void rowSymbol()
    {
        QFETCH(int, kind);
        QFETCH(bool, folderLink);
        QFETCH(QString, symbol);
        QFETCH(bool, accent);
        QFETCH(bool, badge);
        RemoteFile row;
        row.name = QStringLiteral("x");
        row.kind = RemoteFile::Kind(kind);
        row.folderLink = folderLink;
        const RowSymbol chosen = RowSymbol::of(row);
        QCOMPARE(chosen, (RowSymbol{symbol, accent, badge}));
        QVERIFY(Symbols::known(chosen.symbol));
    }

    // A link to a folder on disk is listed as one and so gets the badge; a link to a file
    // does not.
    void linkToFolderHasBadge()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("real")));
        makeFile(QStringLiteral("plain.txt"));
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("real")),
                            m_dir->filePath(QStringLiteral("to-folder"))));
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("plain.txt")),
                            m_dir->filePath(QStringLiteral("to-file"))));
        showTable();
        const auto symbolOf = [this](const QString &id) {
            return RowSymbol::of(m_model->file(m_model->indexOf(id)));
        };
        QVERIFY(symbolOf(QStringLiteral("to-folder")).linkBadge);
        QCOMPARE(symbolOf(QStringLiteral("to-folder")).symbol, QStringLiteral("folder.fill"));
        QVERIFY(!symbolOf(QStringLiteral("to-file")).linkBadge);
        QVERIFY(!symbolOf(QStringLiteral("real")).linkBadge);
    }

    // Each mark has a symbol the map draws and a colour of its own.
    void compareMarkSymbols()
    {
        const QList<ListCompare::Mark> marks{ListCompare::Mark::Only, ListCompare::Mark::Newer,
                                             ListCompare::Mark::Differs};
        QSet<QString> symbols;
        QSet<QRgb> colors;
        for (const ListCompare::Mark mark : marks) {
            QVERIFY(Symbols::known(CompareMark::symbol(mark)));
            QVERIFY(!CompareMark::icon(mark).isNull());
            symbols.insert(CompareMark::symbol(mark));
            colors.insert(CompareMark::color(mark).rgb());
        }
        QCOMPARE(symbols.size(), marks.size());
        QCOMPARE(colors.size(), marks.size());
    }

    // A name with a mark measures the mark's width more than without; the mark sits right
    // after the name, and its tooltip is the mark's text while the name's is the name.
    void markWidth()
    {
        makeFile(QStringLiteral("notes.txt"));
        showTable();
        const QModelIndex index = m_model->indexOf(QStringLiteral("notes.txt"));
        const int plain = delegate()->sizeHint(option(index), index).width();
        m_table->setMarks({{QStringLiteral("notes.txt"), ListCompare::Mark::Newer}});
        const int marked = delegate()->sizeHint(option(index), index).width();
        QCOMPARE(marked - plain, 18);
        QCOMPARE(CompareMark::Width, 18);

        const FileCellDelegate::NameLayout layout = delegate()->nameLayout(option(index), index);
        QCOMPARE(layout.text, QStringLiteral("notes.txt"));
        QCOMPARE(layout.mark.left(), layout.textRect.right() + 1 + CompareMark::Gap);
        QVERIFY(option(index).rect.contains(layout.mark));
        QCOMPARE(toolTipAt(layout.mark.center()), ListCompare::text(ListCompare::Mark::Newer));
        QCOMPARE(toolTipAt(layout.textRect.center()),
                 Text::literalToolTip(QStringLiteral("notes.txt")));

        // A row without an entry has no mark.
        m_table->setMarks({{QStringLiteral("other"), ListCompare::Mark::Only}});
        QCOMPARE(delegate()->sizeHint(option(index), index).width(), plain);
        QVERIFY(delegate()->nameLayout(option(index), index).mark.isEmpty());
    }

    // A name too long for its column is cut in the middle, keeping both ends; at the column
    // width its size hint asks for, it is shown whole. Line breaks show as marks on one line.
    void middleElision_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const QString longName = QStringLiteral("report-") + QString(60, QLatin1Char('x')) +
                                 QStringLiteral("-final.pdf");
        QTest::newRow("long") << longName << longName;
        QTest::newRow("line break")
            << "two\nlines-" + QString(60, QLatin1Char('y')) + "-end.txt"
            << "two\uFFFDlines-" + QString(60, QLatin1Char('y')) + "-end.txt";
    }
    void middleElision()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        makeFile(name);
        showTable();
        const QModelIndex index = m_model->indexOf(name);
        QVERIFY(index.isValid());
        QVERIFY(nameColumnWide(150));
        FileCellDelegate::NameLayout layout = delegate()->nameLayout(option(index), index);
        QVERIFY(layout.text.contains(QChar(0x2026)));
        QVERIFY(!layout.text.contains(QLatin1Char('\n')));
        QVERIFY(layout.text.startsWith(shown.left(4)));
        QVERIFY(layout.text.endsWith(shown.right(4)));
        QVERIFY(option(index).rect.contains(layout.textRect));

        const int wanted = delegate()->sizeHint(option(index), index).width();
        QVERIFY(nameColumnWide(wanted + m_table->indentation()));
        layout = delegate()->nameLayout(option(index), index);
        QCOMPARE(layout.text, shown);
    }

    // The cells of the other columns draw exactly as the style draws an item's text, whole and
    // cut short, selected or not: the delegate draws their text itself, from laid-out texts it
    // keeps.
    void otherColumnsDrawAsTheStyle_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("selected");
        for (const int column :
             {int(FileListModel::SizeColumn), int(FileListModel::ModifiedColumn),
              int(FileListModel::PermissionsColumn), int(FileListModel::OwnerColumn),
              int(FileListModel::GroupColumn)}) {
            for (const int width : {220, 24}) {
                for (const bool selected : {false, true}) {
                    const QByteArray name = QByteArray::number(column) + " at " +
                                            QByteArray::number(width) +
                                            (selected ? " selected" : "");
                    QTest::newRow(name.constData()) << column << width << selected;
                }
            }
        }
    }
    void otherColumnsDrawAsTheStyle()
    {
        QFETCH(int, column);
        QFETCH(int, width);
        QFETCH(bool, selected);
        {
            QFile file(m_dir->filePath(QStringLiteral("notes.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QByteArray(123456, 'x')) == 123456);
        }
        showTable();
        const QModelIndex name = m_model->indexOf(QStringLiteral("notes.txt"));
        const QModelIndex index = name.siblingAtColumn(column);
        QVERIFY(index.isValid());
        QVERIFY(!index.data(Qt::DisplayRole).toString().isEmpty());
        QStyleOptionViewItem cell = option(index);
        // A row's height, whether or not the column is shown.
        cell.rect = QRect(0, 0, width, m_table->visualRect(name).height());
        QVERIFY(!cell.rect.isEmpty());
        cell.state |= QStyle::State_Enabled | QStyle::State_Active;
        // As the table draws its cells: it selects whole rows.
        cell.showDecorationSelected = true;
        if (selected)
            cell.state |= QStyle::State_Selected;
        const auto drawn = [&](bool asStyle) {
            QImage image(cell.rect.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                if (asStyle)
                    delegate()->QStyledItemDelegate::paint(&painter, cell, index);
                else
                    delegate()->paint(&painter, cell, index);
            }
            return image;
        };
        // Twice: the second draws from what the first kept.
        QCOMPARE(drawn(false), drawn(true));
        QCOMPARE(drawn(false), drawn(true));
    }

    // Folders tell assistive tools what their disclosure button does.
    void disclosureLabel()
    {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("docs/inner")));
        makeFile(QStringLiteral("notes.txt"));
        showTable();
        const auto label = [this](const QString &id) {
            return m_model->indexOf(id).data(Qt::AccessibleDescriptionRole).toString();
        };
        QCOMPARE(label(QStringLiteral("docs")), QStringLiteral("Open Folder"));
        QCOMPARE(label(QStringLiteral("notes.txt")), QString());
        m_model->setExpanded(m_model->indexOf(QStringLiteral("docs")), true);
        QTRY_VERIFY(m_model->indexOf(QStringLiteral("docs/inner")).isValid());
        QCOMPARE(label(QStringLiteral("docs")), QStringLiteral("Close Folder"));
    }

    // An empty folder says so; a filter that hides every row says that nothing matches it,
    // with its text; while a listing is under way, or when rows are shown, nothing is drawn.
    void placeholder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty folder") << QStringList() << "" << false << "Empty Folder";
        QTest::newRow("empty folder, filter")
            << QStringList() << "zzz" << false << "No Results for “zzz”";
        QTest::newRow("filter matches nothing")
            << QStringList{"notes.txt"} << "zzz" << false << "No Results for “zzz”";
        QTest::newRow("filter matches") << QStringList{"notes.txt"} << "note" << false << "";
        QTest::newRow("rows") << QStringList{"notes.txt"} << "" << false << "";
        QTest::newRow("loading") << QStringList() << "" << true << "";
        QTest::newRow("loading, filter") << QStringList() << "zzz" << true << "";
    }
    void placeholder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, filter);
        QFETCH(bool, loading);
        QFETCH(QString, title);
        for (const QString &name : std::as_const(files))
            makeFile(name);
        showTable();
        m_table->setLoading(loading);
        m_model->setFilter(filter);
        EmptyPlaceholder *shown = overlay();
        QVERIFY(shown);
        QTRY_COMPARE(shown->isVisible(), !title.isEmpty());
        QCOMPARE(shown->title(), title);
        QCOMPARE(shown->kind() == EmptyPlaceholder::Kind::None, title.isEmpty());
        if (title.isEmpty())
            return;
        // Over the middle of the list, clicks still reach the table.
        const QPoint middle = m_table->viewport()->geometry().center();
        QVERIFY(shown->geometry().contains(middle));
        QCOMPARE(m_table->childAt(middle), m_table->viewport());
    }

    // The placeholder follows the list: it goes when a listing starts and when rows come, and
    // comes back with the right text when the filter changes over an empty list.
    void placeholderFollows()
    {
        showTable();
        EmptyPlaceholder *shown = overlay();
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->title(), QStringLiteral("Empty Folder"));
        m_table->setLoading(true);
        QVERIFY(!shown->isVisible());
        m_table->setLoading(false);
        QVERIFY(shown->isVisible());

        m_model->setFilter(QStringLiteral("a<b>"));
        QCOMPARE(shown->title(), QStringLiteral("No Results for “a<b>”"));
        m_model->setFilter(QString());
        QCOMPARE(shown->title(), QStringLiteral("Empty Folder"));

        makeFile(QStringLiteral("arrived.txt"));
        m_browser->reload();
        QTRY_COMPARE(m_model->rowCount(), 1);
        QVERIFY(!shown->isVisible());
    }

    // A long filter text is cut in the middle so that the title still fits the list.
    void placeholderLongFilter()
    {
        showTable();
        const QString filter =
            QStringLiteral("start") + QString(300, QLatin1Char('m')) + QStringLiteral("end");
        m_model->setFilter(filter);
        EmptyPlaceholder *shown = overlay();
        QTRY_VERIFY(shown->isVisible());
        const QString title = shown->title();
        QVERIFY(title.contains(QStringLiteral("start")));
        QVERIFY(title.contains(QStringLiteral("end”")));
        QVERIFY(title.contains(QChar(0x2026)));
        QVERIFY(title.size() < filter.size());
    }

    // The hint is invisible at first and fades in once its wait is over.
    void hintWaits()
    {
        SlowLoginHint hint;
        hint.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hint));
        QCoreApplication::processEvents();
        QVERIFY(!hint.shown());
        QCOMPARE(hint.opacity(), 0.0);
    }
    void hintFadesIn()
    {
        SlowLoginHint hint(nullptr, 20ms);
        QCOMPARE(hint.opacity(), 0.0);
        hint.show();
        QTRY_VERIFY(hint.shown());
        QTRY_COMPARE(hint.opacity(), 1.0);
    }
};

QTEST_MAIN(TestFileNameCell)
#include "tst_filenamecell.moc"
