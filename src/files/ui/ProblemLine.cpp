#include "files/ui/ProblemLine.h"

#include "kit/ui/SymbolButton.h"
#include "kit/ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The symbol's colour: the desktop's warning orange.
const QColor Orange(0xff, 0x95, 0x00);

} // namespace

ProblemLine::ProblemLine(QWidget *parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_text(new QLabel(this)),
      m_offer(new QToolButton(this)), m_dismiss(new QToolButton(this))
{
    setObjectName(QStringLiteral("problemBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    column->addLayout(row);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);
    // Names in it come from servers and disks: never markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SymbolButton::setUp(m_dismiss, QStringLiteral("xmark"), tr("Dismiss"));
    m_offer->setObjectName(QStringLiteral("problemOffer"));
    m_offer->hide();
    // A long text wraps below; the symbol and the buttons stay level with its first line.
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1, Qt::AlignTop);
    row->addWidget(m_offer, 0, Qt::AlignTop);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(m_offer, &QToolButton::clicked, this, [this] {
        if (m_act)
            m_act();
    });
    connect(m_dismiss, &QToolButton::clicked, this, &ProblemLine::dismissed);
    hide();
}

void ProblemLine::setLine(const std::optional<QString> &text, const QString &symbol)
{
    QString shown = text.value_or(QString());
    if (shown.size() > MaxLength) {
        // Not between the halves of a surrogate pair.
        qsizetype cut = MaxLength;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QStringLiteral("…");
    }
    m_text->setText(shown);
    m_symbol->setPixmap(Symbols::icon(symbol, Orange).pixmap(16, 16));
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
