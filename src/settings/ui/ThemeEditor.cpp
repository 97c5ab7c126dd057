/*
 * Shows a stored theme as an editable name and a grid of colour wells under a header that folds
 * them away. Edits do not touch the row's own copy of the theme: they go to ThemeList under the
 * copy's name, and the copy changes when setTheme() brings a newer one. showColors() then fills
 * the wells from it. Wells and colour fields are two lists matched by position.
 */
#include "settings/ui/ThemeEditor.h"

#include "settings/ui/ColorWell.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int CaptionWidth = 70;
constexpr int WellSpacing = 6;

QColor shown(const QString &hex)
{
    const Channels channels = Colors::rgb(hex);
    return QColor(channels.red, channels.green, channels.blue);
}
} // namespace

ThemeEditor::ThemeEditor(const Theme &theme, Defaults &settings, HostStore &store, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_settings(settings), m_store(store),
      m_disclosure(new QToolButton(this)), m_name(new QLineEdit(theme.name, this)),
      m_remove(new QToolButton(this)), m_body(new QWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    m_disclosure->setObjectName(QStringLiteral("disclosure"));
    m_disclosure->setAutoRaise(true);
    m_disclosure->setAccessibleName(tr("Show colors"));
    connect(m_disclosure, &QToolButton::clicked, this, [this] { setOpen(!m_open); });
    header->addWidget(m_disclosure);
    m_name->setObjectName(QStringLiteral("themeName"));
    m_name->setAccessibleName(tr("Name"));
    // Return, or leaving the field with a changed text: once for each edit.
    connect(m_name, &QLineEdit::editingFinished, this, &ThemeEditor::rename);
    header->addWidget(m_name, 1);
    header->addStretch();
    m_remove->setObjectName(QStringLiteral("removeTheme"));
    m_remove->setAutoRaise(true);
    m_remove->setIcon(QIcon::fromTheme(QStringLiteral("list-remove"),
                                       style()->standardIcon(QStyle::SP_DialogDiscardButton)));
    m_remove->setToolTip(tr("Remove this theme"));
    m_remove->setAccessibleName(tr("Remove this theme"));
    connect(m_remove, &QToolButton::clicked, this, &ThemeEditor::remove);
    header->addWidget(m_remove);
    layout->addLayout(header);

    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(24, 4, 0, 4);
    // Captures by reference, which is fine as it is called only within this constructor.
    const auto labelled = [&](const QString &title, ThemeList::ColorField field) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(title);
        label->setTextFormat(Qt::PlainText);
        row->addWidget(label);
        row->addStretch();
        row->addWidget(addWell(title, field));
        body->addLayout(row);
    };
    labelled(tr("Background"), {ThemeList::ColorField::Background, 0});
    labelled(tr("Text"), {ThemeList::ColorField::Foreground, 0});
    // The first pass makes the wells for colours 0 to 7, the second those for 8 to 15.
    for (const int start : {0, 8}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(WellSpacing);
        auto *caption = new QLabel(start == 0 ? tr("Colors") : tr("Bright"));
        caption->setTextFormat(Qt::PlainText);
        caption->setForegroundRole(QPalette::PlaceholderText);
        caption->setFixedWidth(CaptionWidth);
        row->addWidget(caption);
        for (int index = start; index < start + 8; ++index)
            row->addWidget(
                addWell(tr("Color %1").arg(index), {ThemeList::ColorField::Ansi, index}));
        row->addStretch();
        body->addLayout(row);
    }
    layout->addWidget(m_body);
    // Needs every well in place, as it goes through the list that addWell() has filled.
    showColors();
    setOpen(false);
}

// Appends to both lists at once, so that m_fields.at(i) names the colour of m_wells.at(i). The
// order of the calls fixes the positions: background 0, text 1, then ANSI colour n at n + 2, so
// colour 9 is at 11. The connection reads the theme's name when a colour changes, not when the
// well is made, and so follows a later setTheme().
ColorWell *ThemeEditor::addWell(const QString &title, ThemeList::ColorField field)
{
    auto *well = new ColorWell(title, m_body);
    connect(well, &ColorWell::changed, this, [this, field](const QColor &color) {
        ThemeList::setColor(m_settings, m_theme.name, field, color);
    });
    m_wells.append(well);
    m_fields.append(field);
    return well;
}

// The names are compared before the copy is replaced, since afterwards they would always be equal.
// The field is rewritten only for a different name, so a name half typed survives an update that
// brings just new colours.
void ThemeEditor::setTheme(const Theme &theme)
{
    const bool renamed = theme.name != m_theme.name;
    m_theme = theme;
    if (renamed)
        m_name->setText(theme.name);
    showColors();
}

void ThemeEditor::showColors()
{
    for (qsizetype i = 0; i < m_wells.size(); ++i)
        m_wells.at(i)->setColor(shown(ThemeList::color(m_theme, m_fields.at(i))));
}

void ThemeEditor::setOpen(bool open)
{
    m_open = open;
    m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_body->setVisible(open);
}

void ThemeEditor::rename()
{
    // The name the row shows afterwards; a renamed theme gets a new row from the pane.
    const QString name = ThemeList::rename(m_settings, m_store, m_theme.name, m_name->text());
    // Skipped when the text is already right, because setText() would move the cursor to the end.
    // It does not emit editingFinished(), so putting a name back does not start another rename.
    if (m_name->text() != name)
        m_name->setText(name);
}

void ThemeEditor::remove()
{
    ThemeList::remove(m_settings, m_theme.name);
}
