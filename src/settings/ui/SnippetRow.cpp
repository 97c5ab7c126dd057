/*
 * Lays out two stacked fields with a button beside them and carries a snippet in and out of them.
 * The name and command live in the fields and the id in the row, so snippet() reads the fields
 * afresh at each call and setSnippet() brings all three up to date. User actions leave as signals
 * without arguments: a listener asks the row for snippet() or id().
 */
#include "settings/ui/SnippetRow.h"

#include "kit/ui/SymbolButton.h"
#include "settings/ui/CommandEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

SnippetRow::SnippetRow(const Snippet &snippet, QWidget *parent)
    : QWidget(parent), m_id(snippet.id), m_name(new QLineEdit(this)),
      m_command(new CommandEdit(this)), m_remove(new QToolButton(this))
{
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setAccessibleName(tr("Name"));
    m_name->setPlaceholderText(tr("Logs"));
    QFont semibold = m_name->font();
    semibold.setWeight(QFont::DemiBold);
    m_name->setFont(semibold);
    m_command->setObjectName(QStringLiteral("command"));
    m_command->setAccessibleName(tr("Command"));
    m_command->setPlaceholderText(tr("tail -f /var/log/syslog"));
    m_remove->setObjectName(QStringLiteral("remove"));
    SymbolButton::setUp(m_remove, QStringLiteral("minus.circle"), tr("Remove this snippet"));

    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(5);
    fields->addWidget(m_name);
    fields->addWidget(m_command);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->addLayout(fields, 1);
    line->addWidget(m_remove, 0, Qt::AlignTop);

    // Filled before the connections below exist, so building a row can't emit edited().
    setSnippet(snippet);
    connect(m_name, &QLineEdit::textEdited, this, &SnippetRow::edited);
    connect(m_command, &CommandEdit::commandEdited, this, &SnippetRow::edited);
    connect(m_remove, &QToolButton::clicked, this, &SnippetRow::removeClicked);
}

Snippet SnippetRow::snippet() const
{
    Snippet snippet;
    snippet.id = m_id;
    snippet.name = m_name->text();
    snippet.command = m_command->command();
    return snippet;
}

void SnippetRow::setSnippet(const Snippet &snippet)
{
    m_id = snippet.id;
    // setText() emits textChanged() but not textEdited(), so a name set from here is not reported
    // back as the user's edit.
    if (m_name->text() != snippet.name)
        m_name->setText(snippet.name);
    if (m_command->command() != snippet.command)
        m_command->setCommand(snippet.command);
}
