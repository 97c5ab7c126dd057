/*
 * Builds the three intro pages when IntroSteps asks for them through a callback, and keeps the
 * parts that can change afterwards up to date. The picker, the hint, the import area and its row
 * are held by guarded pointers, which turn null when their page is deleted, so the two update
 * methods can run at any time and return early when there is nothing to fill. Each of them runs
 * once while its page is built and again when the settings or the store report a change. The
 * number of imported servers outlives the page, so a page built again still shows the result.
 */
#include "app/ui/IntroContent.h"

#include "app/IntroChoices.h"
#include "kit/ui/IntroParagraph.h"
#include "kit/ui/IntroRow.h"
#include "kit/ui/IntroSteps.h"
#include "kit/ui/IntroTitle.h"
#include "model/HostStore.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"
#include "platform/Shortcuts.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int IntroIconSize = 96;
constexpr int IconGap = 14;
constexpr int HintGap = 8;
// The warning colour of hints.
const QColor Orange(0xff, 0x95, 0x00);

// A column without margins or spacing: a page's own (of page), or one placed in a page.
QVBoxLayout *column(QWidget *page = nullptr)
{
    // Given a page, the layout installs itself on it. Given null, it belongs to nobody until the
    // caller adds it to another layout, as serversPage() does.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A page with its title and the paragraph under it; what it shows beyond them goes into the
// layout returned.
QVBoxLayout *titledPage(QWidget *page, const QString &name, const QString &title,
                        const QString &text)
{
    page->setObjectName(name);
    QVBoxLayout *layout = column(page);
    layout->addWidget(new IntroTitle(title, page), 0, Qt::AlignHCenter);
    layout->addWidget(new IntroParagraph(text, page));
    return layout;
}

QString shortcutText(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText);
}
} // namespace

IntroContent::IntroContent(HostStore &store, Defaults &settings, std::function<void()> close,
                           QWidget *parent)
    : QWidget(parent), m_store(&store), m_settings(&settings)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The guarded pointers to the store and the settings are set in the initialiser list, so even
    // a page requested during this call finds them.
    m_steps = new IntroSteps(
        3, 0, std::move(close), [this](int index) { return page(index); }, this);
    layout->addWidget(m_steps);

    // Another window may change the servers or the default key source meanwhile.
    connect(&store, &HostStore::hostsChanged, this, &IntroContent::updateImportRow);
    // The hint follows the picker this way too: the picker's handler only writes the setting, and
    // this callback then updates what is shown.
    settings.onChange(Settings::DefaultAgent, this, [this] { updateKeySource(); });
}

QComboBox *IntroContent::keySource() const
{
    return m_picker;
}

QLabel *IntroContent::keyHint() const
{
    return m_hint;
}

IntroRow *IntroContent::importRow() const
{
    return m_importRow;
}

QWidget *IntroContent::page(int index)
{
    // Every index except 0 and 1 gives the servers page; with three pages that is index 2.
    switch (index) {
    case 0:
        return welcomePage();
    case 1:
        return keysPage();
    default:
        return serversPage();
    }
}

QWidget *IntroContent::welcomePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("welcome"));
    QVBoxLayout *layout = column(page);
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/app.quillmere.png"));
    auto *picture = new QLabel(page);
    // On a screen with ratio 2 this asks for 192 x 192 pixels. The fixed size and the scaling
    // below keep the picture at 96 x 96 even when the icon has only a smaller pixmap to give.
    picture->setPixmap(icon.pixmap(QSize(IntroIconSize, IntroIconSize), devicePixelRatioF()));
    picture->setFixedSize(IntroIconSize, IntroIconSize);
    picture->setScaledContents(true);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(IconGap);
    layout->addWidget(new IntroTitle(tr("Quillmere"), page), 0, Qt::AlignHCenter);
    layout->addWidget(new IntroParagraph(
        tr("Your servers at hand: connect with one click, with the keys from the password "
           "manager you already use. Quillmere fills in passwords for su and sudo as soon as "
           "the server asks for them."),
        page));
    return page;
}

QWidget *IntroContent::keysPage()
{
    auto *page = new QWidget;
    QVBoxLayout *layout = titledPage(page, QStringLiteral("keys"), tr("Where are your SSH keys?"),
                                     tr("Quillmere uses the system's ssh. Choose where it gets "
                                        "its keys from; you can still change this per server "
                                        "later."));
    auto *picker = new QComboBox;
    picker->setObjectName(QStringLiteral("keySource"));
    picker->setAccessibleName(tr("SSH keys"));
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated is sent for the user's choice only, so a selection made by updateKeySource() is
    // not written back. What is stored is the item's data, the agent's key, not its visible title.
    connect(picker, &QComboBox::activated, this, [this](int index) {
        if (m_settings && m_picker && index >= 0)
            m_settings->set(Settings::DefaultAgent, m_picker->itemData(index).toString());
    });
    m_picker = picker;
    layout->addWidget(new IntroRow(
        tr("SSH keys"), std::nullopt, false, [picker] { return picker; }, page));
    auto *hint = new QLabel(page);
    hint->setObjectName(QStringLiteral("keyHint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    // The gap is the label's own margin rather than layout spacing, so it disappears together with
    // a hidden hint.
    hint->setContentsMargins(0, HintGap, 0, 0);
    QFont caption = hint->font();
    caption.setPointSizeF(10);
    hint->setFont(caption);
    m_hint = hint;
    layout->addWidget(hint);
    // Must come after both m_picker and m_hint are set: with either one null it returns at once,
    // and the picker would stay empty.
    updateKeySource();
    return page;
}

QWidget *IntroContent::serversPage()
{
    auto *page = new QWidget;
    QVBoxLayout *layout = titledPage(page, QStringLiteral("servers"), tr("Your servers"),
                                     tr("Add a server with + in the server list, or type "
                                        "user@server in the search field to connect right "
                                        "away."));
    // An empty layout that keeps the place above the two shortcut rows. Import rows come and go
    // inside it later; added to the page's layout instead, they would end up at the bottom.
    QVBoxLayout *importArea = column();
    layout->addLayout(importArea);
    m_importArea = importArea;
    layout->addWidget(new IntroRow(
        shortcutText(Shortcuts::QuickOpen),
        std::optional<QString>(tr("Quickly open a server, from any window")), false, page));
    layout->addWidget(new IntroRow(
        shortcutText(Shortcuts::Settings),
        std::optional<QString>(tr("Settings: themes, passwords, snippets")), false, page));
    // Counted now and when the servers change, not on every paint.
    updateImportRow();
    return page;
}

void IntroContent::updateKeySource()
{
    if (!m_picker || !m_hint || !m_settings)
        return;
    const QString current = m_settings->get(Settings::DefaultAgent);
    const QList<Host::Agent> offered = IntroChoices::keySources(current);
    QStringList keys;
    for (const Host::Agent &agent : offered)
        keys << agent.key;
    // The items are rebuilt only when the offered keys differ from those in the picker. Otherwise
    // just the selection moves.
    QStringList shown;
    for (int i = 0; i < m_picker->count(); ++i)
        shown << m_picker->itemData(i).toString();
    {
        // Clearing and refilling change the current index several times; listeners must not hear
        // of these steps.
        const QSignalBlocker quiet(m_picker);
        if (keys != shown) {
            m_picker->clear();
            for (const Host::Agent &agent : offered)
                m_picker->addItem(agent.title(), agent.key);
        }
        // A source not offered (the custom agent, an unknown one) leaves nothing selected.
        m_picker->setCurrentIndex(int(keys.indexOf(current)));
    }

    const std::optional<Host::AgentHint> hint = IntroChoices::keyHint(current);
    m_hint->setVisible(hint.has_value());
    if (!hint)
        return;
    m_hint->setText(hint->text);
    // The colour is set in both cases, because a label left orange by the previous source has to
    // turn back for a plain hint.
    QPalette colors = m_hint->palette();
    colors.setColor(QPalette::WindowText,
                    hint->warning ? Orange : palette().color(QPalette::PlaceholderText));
    m_hint->setPalette(colors);
}

void IntroContent::updateImportRow()
{
    if (!m_importArea)
        return;
    if (m_importRow) {
        // Possibly the row whose button is being clicked: it goes once that is done.
        m_importRow->hide();
        m_importRow->deleteLater();
        // The guarded pointer clears itself only on the real deletion, which is still to come.
        // Without this, importRow() would return the old row when no new one follows.
        m_importRow = nullptr;
    }
    IntroRow *row = nullptr;
    // Tests whether an import took place, not its count: after an import that added 0 servers the
    // result row still shows. Before one, a count of 0 gives no row.
    if (m_imported) {
        row = new IntroRow(
            tr("Imported"),
            std::optional<QString>(tr("%n server(s) from ~/.ssh/config", nullptr, *m_imported)),
            false);
    } else {
        // With the store gone the count is 0, so no import is offered.
        const int count =
            m_store ? IntroChoices::importable(m_store->hosts(), IntroChoices::configHosts()) : 0;
        if (count > 0) {
            row = new IntroRow(
                QStringLiteral("~/.ssh/config"),
                std::optional<QString>(tr("%n server(s) found", nullptr, count)), true, [this] {
                    auto *button = new QPushButton(tr("Import"));
                    button->setObjectName(QStringLiteral("import"));
                    // Keeps Return from pressing the button when the intro is shown in a dialog.
                    button->setAutoDefault(false);
                    connect(button, &QPushButton::clicked, this, &IntroContent::import);
                    return button;
                });
        }
    }
    if (!row)
        return;
    row->setObjectName(QStringLiteral("importRow"));
    // The row was created without a parent. Adding it here makes the page its parent, which needs
    // the area to be part of the page's layout already.
    m_importArea->addWidget(row);
    m_importRow = row;
}

void IntroContent::import()
{
    if (!m_store)
        return;
    // Read again: the file may have changed since the row was counted.
    const QList<Host> parsed = IntroChoices::configHosts();
    const int added = m_store->importSSHConfig(parsed);
    m_imported = added;
    // A hostsChanged during the import may have rebuilt the row before the count was known. This
    // call puts the result in its place, also when nothing was added.
    updateImportRow();
}
