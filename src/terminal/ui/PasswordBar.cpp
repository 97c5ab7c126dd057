/*
 * Lays out a key symbol, a label and the choice buttons in a capsule centred in the bar, and turns
 * what the user picks into the bar's signals. The constructor builds it all once from the list it
 * is given: one password becomes a button, several become a menu, and none leaves just the paste
 * and dismiss buttons. Either form of choice runs through a PasswordRow action, whose callback
 * emits passwordChosen. On resize the bar is masked down to the capsule.
 */
#include "terminal/ui/PasswordBar.h"

#include "kit/ui/Symbols.h"
#include "terminal/ui/BarBackground.h"
#include "terminal/ui/PasswordRow.h"
#include "terminal/ui/Typing.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

namespace {
constexpr int OuterMargin = 16;
constexpr int InnerHorizontal = 16;
constexpr int InnerVertical = 10;
constexpr int Spacing = 12;
constexpr int SymbolSide = 16;

// The row's backdrop, hugging its contents.
class Capsule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { BarBackground::paint(this); }
};
} // namespace

PasswordBar::PasswordBar(const QList<Host::Password> &passwords, QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Centred in the bar's width, with a margin all round.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(OuterMargin, OuterMargin, OuterMargin, OuterMargin);
    m_capsule = new Capsule(this);
    m_capsule->setObjectName(QStringLiteral("capsule"));
    Typing::arrowCursor(m_capsule);
    outer->addStretch();
    outer->addWidget(m_capsule);
    outer->addStretch();

    auto *row = new QHBoxLayout(m_capsule);
    row->setContentsMargins(InnerHorizontal, InnerVertical, InnerHorizontal, InnerVertical);
    row->setSpacing(Spacing);

    // The pixmap is made for the screen's pixel ratio: at a ratio of 2, the 16 by 16 symbol is
    // asked for as 32 by 32 pixels.
    auto *symbol = new QLabel(m_capsule);
    symbol->setPixmap(Symbols::icon(QStringLiteral("key.fill"))
                          .pixmap(QSize(SymbolSide, SymbolSide), devicePixelRatioF()));
    auto *label = new QLabel(tr("Password requested"), m_capsule);
    label->setTextFormat(Qt::PlainText);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(symbol);
    heading->addWidget(label);
    row->addLayout(heading);

    // The actions keep a copy of this callback, which holds the bar's pointer. They are children
    // of the bar or of a menu inside it, so they go with it.
    const auto chosen = [this](const QString &reference) { Q_EMIT passwordChosen(reference); };
    if (passwords.size() == 1) {
        // This action is in no menu. It carries the title and the reference, and the button and
        // both shortcuts below trigger it, so a click and a key do the same.
        QAction *only = PasswordRow::action(passwords.first(), this, chosen);
        QPushButton *password = button(only->text(), QStringLiteral("password"));
        password->setDefault(true);
        connect(password, &QPushButton::clicked, only, &QAction::trigger);
        // Return chooses it while the bar holds the focus (the user tabbed or clicked into
        // it); in the terminal, Return stays the program's.
        auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, only, &QAction::trigger);
        // Qt reports the keypad's Enter as a key of its own, apart from Return, so it needs a
        // second shortcut.
        auto *keypad = new QShortcut(QKeySequence(Qt::Key_Enter), this);
        keypad->setContext(Qt::WidgetWithChildrenShortcut);
        connect(keypad, &QShortcut::activated, only, &QAction::trigger);
        row->addWidget(password);
    } else if (passwords.size() > 1) {
        QPushButton *choose = button(tr("Choose Password"), QStringLiteral("choosePassword"));
        // setMenu() does not take ownership, so the menu is made a child of its button.
        auto *menu = new QMenu(choose);
        for (const Host::Password &password : passwords)
            menu->addAction(PasswordRow::action(password, menu, chosen));
        choose->setMenu(menu);
        row->addWidget(choose);
    }

    QPushButton *paste = button(tr("Paste Password…"), QStringLiteral("autofill"));
    connect(paste, &QPushButton::clicked, this, &PasswordBar::autofillRequested);
    row->addWidget(paste);
    QPushButton *later = button(tr("Not Now"), QStringLiteral("notNow"));
    connect(later, &QPushButton::clicked, this, &PasswordBar::notNow);
    row->addWidget(later);
}

QPushButton *PasswordBar::button(const QString &title, const QString &name)
{
    // The parent is the capsule, so the constructor has to make that before its first call here.
    auto *button = new QPushButton(title, m_capsule);
    button->setObjectName(name);
    // Clicking keeps the focus where it was (normally the terminal).
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    Typing::arrowCursor(button);
    return button;
}

void PasswordBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the capsule is the bar's: the terminal around it keeps its clicks.
    if (isWindow())
        return;
    // Applies a pending layout change first, since the mask is taken from the capsule's geometry.
    layout()->activate();
    setMask(QRegion(m_capsule->geometry()));
}
