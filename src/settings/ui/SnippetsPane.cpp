#include "settings/ui/SnippetsPane.h"

#include "kit/ui/SettingsFooter.h"
#include "kit/ui/SettingsSection.h"
#include "model/HostStore.h"
#include "settings/ui/CommandEdit.h"
#include "settings/ui/SnippetRow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int RowSpacing = 12;

// The first of `rows` that stands for `id`, taken out of them; a list that holds an id twice
// keeps a row for each.
SnippetRow *takeRow(QList<SnippetRow *> &rows, const QUuid &id)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i)->id() == id)
            return rows.takeAt(i);
    }
    return nullptr;
}
} // namespace

SnippetsPane::SnippetsPane(HostStore &store, QWidget *parent)
    : SettingsForm(parent), m_store(store), m_content(new QWidget), m_rowLayout(new QVBoxLayout),
      m_add(new QPushButton(tr("Add Snippet"), m_content))
{
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(RowSpacing);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(RowSpacing);
    layout->addLayout(m_rowLayout);
    m_add->setObjectName(QStringLiteral("addSnippet"));
    auto *buttonLine = new QHBoxLayout;
    buttonLine->addWidget(m_add);
    buttonLine->addStretch();
    layout->addLayout(buttonLine);

    SettingsSection *section = addSection();
    section->addRow(m_content);
    // "</>" is not markup: the footer shows it as it stands.
    section->setFooter(new SettingsFooter(
        tr("The </> button in the terminal types the command. Whether Quillmere presses Return "
           "after it, you set in General. Alt+Return starts a new line in the command.")));

    connect(m_add, &QPushButton::clicked, this, &SnippetsPane::add);
    connect(&m_store, &HostStore::snippetsChanged, this, &SnippetsPane::showSnippets);
    showSnippets();
}

void SnippetsPane::showSnippets()
{
    QList<SnippetRow *> unused = m_rows;
    QList<SnippetRow *> rows;
    rows.reserve(m_store.snippets().size());
    for (const Snippet &snippet : m_store.snippets()) {
        SnippetRow *row = takeRow(unused, snippet.id);
        if (row)
            row->setSnippet(snippet);
        else
            row = makeRow(snippet);
        rows.append(row);
    }
    for (SnippetRow *row : std::as_const(unused)) {
        m_rowLayout->removeWidget(row);
        // Later: the click that removed it may still be on its way to its button.
        row->hide();
        row->deleteLater();
    }
    placeRows(rows);
    m_rows = rows;
}

SnippetRow *SnippetsPane::makeRow(const Snippet &snippet)
{
    auto *row = new SnippetRow(snippet, m_content);
    connect(row, &SnippetRow::edited, this, [this, row] { store(row); });
    connect(row, &SnippetRow::removeClicked, this, [this, row] { remove(row->id()); });
    return row;
}

// Puts the rows into the layout in list order; a row that stays where it is is not touched,
// and one that moves keeps its widgets, focus included.
void SnippetsPane::placeRows(const QList<SnippetRow *> &rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SnippetRow *row = rows.at(i);
        if (m_rowLayout->indexOf(row) == i)
            continue;
        m_rowLayout->removeWidget(row);
        m_rowLayout->insertWidget(int(i), row);
        row->show();
    }
    // Tab goes through the rows in list order, then to the button, wherever a row was made.
    QWidget *previous = nullptr;
    const auto chain = [&previous](QWidget *next) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    };
    for (SnippetRow *row : rows) {
        chain(row->nameField());
        chain(row->commandField());
        chain(row->removeButton());
    }
    chain(m_add);
}

void SnippetsPane::store(const SnippetRow *row)
{
    const qsizetype at = m_rows.indexOf(row);
    QList<Snippet> snippets = m_store.snippets();
    if (at < 0 || at >= snippets.size())
        return;
    snippets[at] = row->snippet();
    m_store.setSnippets(snippets);
}

void SnippetsPane::remove(const QUuid &id)
{
    QList<Snippet> snippets = m_store.snippets();
    snippets.removeIf([&id](const Snippet &snippet) { return snippet.id == id; });
    m_store.setSnippets(snippets);
}

void SnippetsPane::add()
{
    QList<Snippet> snippets = m_store.snippets();
    snippets.append(Snippet{}); // a new random id, empty name and command
    m_store.setSnippets(snippets);
}
