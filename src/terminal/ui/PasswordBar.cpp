#include "terminal/ui/PasswordBar.h"

#include "kit/ui/Symbols.h"
#include "terminal/ui/PasswordRow.h"
#include "terminal/ui/Typing.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>

namespace {
constexpr int OuterMargin = 16;
constexpr int InnerHorizontal = 16;
constexpr int InnerVertical = 10;
constexpr int Spacing = 12;
constexpr int SymbolSide = 16;
constexpr qreal Opacity = 0.9;
} // namespace

PasswordBar::PasswordBar(const QList<Host::Password> &passwords, QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    Typing::arrowCursor(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(OuterMargin + InnerHorizontal, OuterMargin + InnerVertical,
                            OuterMargin + InnerHorizontal, OuterMargin + InnerVertical);
    row->setSpacing(Spacing);
    row->addStretch();

    auto *symbol = new QLabel(this);
    symbol->setPixmap(Symbols::icon(QStringLiteral("key.fill"))
                          .pixmap(QSize(SymbolSide, SymbolSide), devicePixelRatioF()));
    auto *label = new QLabel(tr("Password requested"), this);
    label->setTextFormat(Qt::PlainText);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(symbol);
    heading->addWidget(label);
    row->addLayout(heading);

    const auto chosen = [this](const QString &reference) { Q_EMIT passwordChosen(reference); };
    if (passwords.size() == 1) {
        QAction *only = PasswordRow::action(passwords.first(), this, chosen);
        QPushButton *password = button(only->text(), QStringLiteral("password"));
        password->setDefault(true);
        connect(password, &QPushButton::clicked, only, &QAction::trigger);
        // Return chooses it while the bar holds the focus (the user tabbed or clicked into
        // it); in the terminal, Return stays the program's.
        auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, only, &QAction::trigger);
        auto *keypad = new QShortcut(QKeySequence(Qt::Key_Enter), this);
        keypad->setContext(Qt::WidgetWithChildrenShortcut);
        connect(keypad, &QShortcut::activated, only, &QAction::trigger);
        row->addWidget(password);
    } else if (passwords.size() > 1) {
        QPushButton *choose = button(tr("Choose Password"), QStringLiteral("choosePassword"));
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
    row->addStretch();
}

QPushButton *PasswordBar::button(const QString &title, const QString &name)
{
    auto *button = new QPushButton(title, this);
    button->setObjectName(name);
    // Clicking keeps the focus where it was (normally the terminal).
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    Typing::arrowCursor(button);
    return button;
}

void PasswordBar::paintEvent(QPaintEvent *)
{
    // A capsule in the window colour, slightly see-through, inside the outer margin.
    const QRectF capsule =
        QRectF(rect()).adjusted(OuterMargin, OuterMargin, -OuterMargin, -OuterMargin);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(Opacity);
    const qreal radius = capsule.height() / 2;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, palette().window());
}
