#include "files/ui/ProblemLine.h"

#include "kit/ui/SymbolButton.h"
#include "kit/ui/Symbols.h"
#include "platform/Text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The symbol's colour: the desktop's warning orange.
const QColor Orange(0xff, 0x95, 0x00);

// The text wrapped at its spaces, each word too wide for a line (a long name, a path) cut in
// its middle to the width, so that the line never runs past its column and still shows
// both ends of the name. The whole text is the tooltip.
class FittedText : public QLabel {
public:
    explicit FittedText(QWidget *parent) : QLabel(parent)
    {
        // Names in it come from servers and disks: never markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    void setWhole(const QString &text)
    {
        m_whole = text;
        setToolTip(Text::literalToolTip(text));
        fit();
        updateGeometry();
    }
    const QString &whole() const { return m_whole; }

    // However long a word, the label can be as narrow as its column.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Fitted again at each new width; the text it then shows asks the layout again for its
    // height.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }
    void showEvent(QShowEvent *event) override
    {
        QLabel::showEvent(event);
        fit();
    }

private:
    QString fitted(int room) const
    {
        if (room <= 0)
            return m_whole;
        const QFontMetrics metrics = fontMetrics();
        QStringList words = m_whole.split(QLatin1Char(' '));
        for (QString &word : words) {
            if (metrics.horizontalAdvance(word) > room)
                word = metrics.elidedText(word, Qt::ElideMiddle, room);
        }
        return words.join(QLatin1Char(' '));
    }
    void fit()
    {
        // Not laid out yet: nothing to fit to.
        const QString shown = isVisible() ? fitted(contentsRect().width()) : m_whole;
        if (text() != shown)
            setText(shown);
    }

    QString m_whole;
};

} // namespace

ProblemLine::ProblemLine(QWidget *parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_text(new FittedText(this)),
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
    static_cast<FittedText *>(m_text)->setWhole(shown);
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
    return static_cast<const FittedText *>(m_text)->whole();
}
