/*
 * Holds two lists in step, the passwords and the row widgets that show them, so that one index
 * fits both. Typing, adding and removing change the entry at that index, refresh the caption and
 * emit the whole list. setPasswords replaces the list from outside and emits nothing, so an owner
 * can pass a stored list back without starting a loop.
 */
#include "settings/ui/PasswordList.h"

#include "kit/ui/SchemePalette.h"
#include "kit/ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The same in every row, so that the reference fields start at one edge.
constexpr int NameWidth = 110;
} // namespace

PasswordList::PasswordList(QWidget *parent)
    : QWidget(parent), m_rowLayout(new QVBoxLayout),
      m_add(new QPushButton(tr("Add Password"), this)), m_caption(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_rowLayout);
    auto *buttonLine = new QHBoxLayout;
    m_add->setObjectName(QStringLiteral("addPassword"));
    buttonLine->addWidget(m_add);
    buttonLine->addStretch();
    layout->addLayout(buttonLine);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    QFont small = m_caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_caption->setFont(small);
    layout->addWidget(m_caption);
    connect(m_add, &QPushButton::clicked, this, &PasswordList::add);
    updateCaption();
}

void PasswordList::setPasswords(const QList<Host::Password> &passwords)
{
    // An owner may hand an edit straight back while the field that was typed in is still emitting.
    // Rebuilding then would delete that field during its own signal and lose the cursor.
    if (passwords == m_passwords)
        return;
    m_passwords = passwords;
    rebuild();
    updateCaption();
}

// One invalid entry is enough, whichever row it is in.
bool PasswordList::warns() const
{
    return !Host::Password::allValid(m_passwords);
}

QList<QWidget *> PasswordList::rows() const
{
    QList<QWidget *> result;
    for (const Row &row : m_rows)
        result.append(row.widget);
    return result;
}

void PasswordList::rebuild()
{
    // Deleting a row's widget deletes its fields too and takes it out of the layout. The pointers
    // in m_rows dangle until the clear below.
    for (const Row &row : std::as_const(m_rows))
        delete row.widget;
    m_rows.clear();
    for (const Host::Password &password : std::as_const(m_passwords))
        m_rows.append(makeRow(password));
}

PasswordList::Row PasswordList::makeRow(const Host::Password &password)
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLineEdit(password.name, row);
    name->setObjectName(QStringLiteral("name"));
    name->setAccessibleName(tr("Name"));
    name->setPlaceholderText(tr("root"));
    name->setFixedWidth(NameWidth);
    auto *reference = new QLineEdit(password.ref, row);
    reference->setObjectName(QStringLiteral("reference"));
    reference->setAccessibleName(tr("Reference"));
    reference->setPlaceholderText(tr("keychain://…, op://… or bw://…"));
    auto *remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("remove"));
    remove->setAutoRaise(true);
    remove->setIcon(Symbols::icon(QStringLiteral("minus.circle")));
    remove->setToolTip(tr("Remove this password"));
    remove->setAccessibleName(tr("Remove this password"));
    line->addWidget(name, 0, Qt::AlignVCenter);
    line->addWidget(reference, 1, Qt::AlignVCenter);
    line->addWidget(remove, 0, Qt::AlignVCenter);
    m_rowLayout->addWidget(row);

    // The connections capture the row's widget, not its index, because an index goes stale: once
    // row 0 of three is removed, the row made at 2 is at 1. textEdited comes only from the user's
    // typing, not from text set by code.
    connect(name, &QLineEdit::textEdited, this, [this, row] { edited(row); });
    connect(reference, &QLineEdit::textEdited, this, [this, row] { edited(row); });
    // The local button `remove` hides the method of that name, hence `this->`.
    connect(remove, &QToolButton::clicked, this, [this, row] { this->remove(row); });
    return {row, name, reference};
}

// The new entry goes out in passwordsChanged before the user has typed into it, so receivers must
// cope with an unfinished entry.
void PasswordList::add()
{
    Host::Password password;
    m_passwords.append(password);
    m_rows.append(makeRow(password));
    updateCaption();
    Q_EMIT passwordsChanged(m_passwords);
}

// Finds a row's present place by comparing pointers; -1 means that the row is no longer in the
// list.
qsizetype PasswordList::indexOf(const QWidget *row) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).widget == row)
            return i;
    }
    return -1;
}

void PasswordList::remove(const QWidget *row)
{
    const qsizetype at = indexOf(row);
    // A row taken out earlier lives on until its deferred deletion; a late signal from it must not
    // touch another entry.
    if (at < 0)
        return;
    // Both lists lose the same index before anything is emitted. Removing 1 of three moves the
    // entry at 2 to 1 in each, so they still match.
    QWidget *widget = m_rows.takeAt(at).widget;
    m_passwords.removeAt(at);
    m_rowLayout->removeWidget(widget);
    // Later: the click that asked for it is still being delivered to its button.
    widget->hide();
    widget->deleteLater();
    updateCaption();
    Q_EMIT passwordsChanged(m_passwords);
}

void PasswordList::edited(const QWidget *row)
{
    const qsizetype at = indexOf(row);
    if (at < 0)
        return;
    // Both fields are read, whichever was edited; anything else the entry holds stays as it was.
    m_passwords[at].name = m_rows.at(at).name->text();
    m_passwords[at].ref = m_rows.at(at).reference->text();
    updateCaption();
    Q_EMIT passwordsChanged(m_passwords);
}

void PasswordList::updateCaption()
{
    QPalette palette = m_caption->palette();
    if (warns()) {
        m_caption->setText(
            tr("Every reference starts with keychain://, op:// or bw://, followed by a name."));
        m_caption->setForegroundRole(QPalette::WindowText);
        // Light or dark is judged by this widget's palette, since the caption's own may still hold
        // the warning colour.
        palette.setColor(QPalette::WindowText,
                         Host::warningColor(SchemePalette::isDark(this->palette())));
    } else {
        m_caption->setText(tr("Keyring: keychain://NAME for an item stored with secret-tool store "
                              "--label=… service NAME\n"
                              "1Password: op://… (arrow next to the password field → Copy Secret "
                              "Reference)\n"
                              "Bitwarden: bw://name or ID of the item"));
        m_caption->setForegroundRole(QPalette::PlaceholderText);
        // The text is drawn in the placeholder role here, but the caption's palette keeps what was
        // set before, so WindowText is put back from the warning colour.
        palette.setColor(QPalette::WindowText, this->palette().color(QPalette::WindowText));
    }
    m_caption->setPalette(palette);
}

// The caption's colours are set explicitly and would not follow a switch between light and dark,
// so they are worked out again. Setting the caption's palette notifies the caption, not this
// widget, so this does not call itself.
void PasswordList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateCaption();
}
