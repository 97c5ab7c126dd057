#include "files/ui/ProblemLine.h"

#include "kit/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

ProblemLine::ProblemLine(QWidget *parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_text(new QLabel(this)),
      m_offer(new QToolButton(this)), m_dismiss(new QToolButton(this))
{
    setObjectName(QStringLiteral("problemBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 2, 2);
    // Names in it come from servers and disks: never markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_dismiss->setIcon(Symbols::icon(QStringLiteral("xmark")));
    m_dismiss->setToolTip(tr("Dismiss"));
    m_dismiss->setAccessibleName(tr("Dismiss"));
    m_dismiss->setAutoRaise(true);
    row->addWidget(m_symbol);
    m_offer->setObjectName(QStringLiteral("problemOffer"));
    m_offer->hide();
    row->addWidget(m_text, 1);
    row->addWidget(m_offer);
    row->addWidget(m_dismiss);
    connect(m_offer, &QToolButton::clicked, this, [this] {
        if (m_act)
            m_act();
    });
    connect(m_dismiss, &QToolButton::clicked, this, &ProblemLine::dismissed);
    hide();
}

void ProblemLine::setLine(const std::optional<QString> &text, const QString &symbol)
{
    m_text->setText(text.value_or(QString()));
    m_symbol->setPixmap(Symbols::icon(symbol).pixmap(16, 16));
    m_act = nullptr;
    m_offer->hide();
    setVisible(text.has_value());
}

void ProblemLine::setOffer(const QString &title, std::function<void()> act)
{
    m_offer->setText(title);
    m_offer->setAccessibleName(title);
    m_act = std::move(act);
    m_offer->show();
}

QString ProblemLine::text() const
{
    return m_text->text();
}
