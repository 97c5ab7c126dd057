/*
 * Shows one entry of the transfer list as a row of child widgets. The constructor builds the
 * widgets once, and refresh() fills them from the entry's roles, so whoever owns the row calls
 * refresh() when the entry's data changes. The two buttons change nothing here: they hand the
 * entry's id to the drawer's state, and the result comes back through the list. The entry is a
 * persistent index, which follows its row when others come or go and turns invalid when its own is
 * removed.
 */
#include "transfers/ui/TransferRow.h"

#include "kit/ui/ClampedLabel.h"
#include "kit/ui/SymbolButton.h"
#include "kit/ui/Symbols.h"
#include "platform/Text.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransfersDrawerState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int SymbolSize = 16;

QFont captionFont(const QWidget *widget)
{
    // A 10 point font becomes 8.5 points, which the fractional setter keeps.
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// A label that shows its text on one line, cut in the middle to fit.
class MiddleElided : public QLabel {
public:
    using QLabel::QLabel;
    void setWhole(const QString &text)
    {
        // An unchanged text is not measured and cut again, as refresh() passes the name on every
        // report.
        if (text == m_whole)
            return;
        m_whole = text;
        fit();
    }
    // No minimum width, so that the layout may squeeze the label and fit() has something to cut;
    // QLabel's own hint would hold the row as wide as the text.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override
    {
        // Measured from the whole text, since QLabel holds the cut one: going by that, a label
        // once cut would never ask for its full width back.
        return {fontMetrics().horizontalAdvance(m_whole), QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit() { setText(fontMetrics().elidedText(m_whole, Qt::ElideMiddle, width())); }
    QString m_whole;
};

void setIfOther(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

TransferRow::TransferRow(const QModelIndex &entry, bool detail, TransfersDrawerState &state,
                         QWidget *parent)
    : QWidget(parent), m_entry(entry), m_detail(detail), m_state(state)
{
    // The row lies over a list view cell, so it has to paint its own background.
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);

    m_symbol = new QLabel(this);
    m_symbol->setFixedWidth(SymbolSize);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    // The members are plain QLabel pointers, but refresh() casts this one and m_to back to
    // MiddleElided, so both must be made as that class.
    m_name = new MiddleElided(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("transferName"));
    nameLine->addWidget(m_name, 1);
    m_to = new MiddleElided(this);
    m_to->setTextFormat(Qt::PlainText);
    m_to->setFont(captionFont(this));
    m_to->setForegroundRole(QPalette::PlaceholderText);
    nameLine->addWidget(m_to, 1);
    nameLine->addSpacing(6);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("transferStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(captionFont(this));
    m_status->setForegroundRole(QPalette::PlaceholderText);
    nameLine->addWidget(m_status);
    lines->addLayout(nameLine);
    m_progress = new QProgressBar(this);
    // A thousand steps, matching the factor that refresh() multiplies the fraction by.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    lines->addWidget(m_progress);
    // The open drawer shows a message whole, however many lines it takes; the closed
    // drawer's short list gives it two, cut in the middle so that its end (what went wrong)
    // stays, and the tooltip has all of it.
    m_error = new ClampedLabel(detail ? 0 : 2, this);
    m_error->setElideMode(Qt::ElideMiddle);
    m_error->setObjectName(QStringLiteral("transferError"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setFont(captionFont(this));
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, QColor(0xd7, 0x37, 0x2f));
    m_error->setPalette(red);
    lines->addWidget(m_error);
    row->addLayout(lines, 1);

    const auto button = [this](const QString &name) {
        auto *made = new QToolButton(this);
        made->setObjectName(name);
        made->setAutoRaise(true);
        return made;
    };
    m_resume = button(QStringLiteral("transferResume"));
    SymbolButton::setUp(m_resume, QStringLiteral("arrow.clockwise.circle.fill"), tr("Resume"));
    // The id is read at the click, so it is that of the entry shown now. An entry that has left
    // the list leaves an invalid index, and the click does nothing.
    connect(m_resume, &QToolButton::clicked, this, [this] {
        if (m_entry.isValid())
            m_state.resume(m_entry.data(TransferList::IdRole).toUuid());
    });
    row->addWidget(m_resume, 0, Qt::AlignVCenter);
    m_stop = button(QStringLiteral("transferStop"));
    // Stop and Dismiss are the same call; refresh() changes just the symbol and the text of the
    // button.
    connect(m_stop, &QToolButton::clicked, this, [this] {
        if (m_entry.isValid())
            m_state.stop(m_entry.data(TransferList::IdRole).toUuid());
    });
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    refresh();
}

int TransferRow::rowHeight(const QWidget *styled)
{
    const int name = styled->fontMetrics().height();
    const int caption = QFontMetrics(captionFont(styled)).lineSpacing();
    // Top margin, name, line spacing, two caption lines, bottom margin and 2 to spare: with a name
    // of 16 and captions of 14 that is 6 + 16 + 3 + 28 + 6 + 2 = 61. Keep it in step with the
    // margins and spacings set in the constructor.
    return 6 + name + 3 + 2 * caption + 6 + 2;
}

void TransferRow::setEntry(const QModelIndex &entry)
{
    m_entry = entry;
    refresh();
}

int TransferRow::heightFor(int width) const
{
    // heightForWidth() is -1 when nothing in the layout depends on the width; the common row
    // height wins then.
    return std::max(rowHeight(this), heightForWidth(width));
}

void TransferRow::refresh()
{
    // True for a measuring row before its first entry and for a row whose entry was removed; the
    // widgets keep what they showed.
    if (!m_entry.isValid())
        return;
    const QModelIndex &entry = m_entry;
    const bool done = entry.data(TransferList::DoneRole).toBool();
    const QVariant error = entry.data(TransferList::ErrorRole);
    const bool stopped = entry.data(TransferList::StoppedRole).toBool();
    const bool upload = entry.data(TransferList::UploadRole).toBool();
    const bool resumable = entry.data(TransferList::ResumableRole).toBool();
    // Done, failed and stopped each rule out running, and a transfer that has not started is
    // merely waiting: it gets the arrow symbol but no progress bar.
    const bool running =
        !done && !error.isValid() && !stopped && entry.data(TransferList::StartedRole).toBool();

    // The symbol's name, kept so that a progress report draws no icon again.
    QString symbol;
    QColor tint = palette().color(QPalette::PlaceholderText);
    if (done) {
        symbol = QStringLiteral("checkmark.circle.fill");
        tint = QColor(0x28, 0xa7, 0x45);
    } else if (error.isValid()) {
        symbol = QStringLiteral("exclamationmark.circle.fill");
        tint = QColor(0xd7, 0x37, 0x2f);
    } else if (stopped) {
        symbol = QStringLiteral("pause.circle");
    } else {
        symbol = upload ? QStringLiteral("arrow.up.circle") : QStringLiteral("arrow.down.circle");
    }
    // The name is enough to compare, as each symbol above goes with one tint.
    if (m_symbol->property("symbol").toString() != symbol) {
        m_symbol->setProperty("symbol", symbol);
        m_symbol->setPixmap(Symbols::icon(symbol, tint).pixmap(SymbolSize, SymbolSize));
    }

    const QString name = entry.data(TransferList::NameRole).toString();
    const QString detail = entry.data(TransferList::DetailRole).toString();
    static_cast<MiddleElided *>(m_name)->setWhole(name);
    const bool showTo = m_detail && !detail.isEmpty();
    m_to->setVisible(showTo);
    if (showTo) {
        static_cast<MiddleElided *>(m_to)->setWhole(tr("To %1").arg(detail));
        m_to->setToolTip(Text::literalToolTip(detail));
    }
    const QString tooltip = Text::literalToolTip(TransfersDrawerState::tooltip(entry));
    if (toolTip() != tooltip)
        setToolTip(tooltip);
    setIfOther(m_status, TransfersDrawerState::status(entry));

    m_progress->setVisible(running);
    // A fraction of 0.3337 sets the bar to 333: the rest is cut off, not rounded.
    if (running)
        m_progress->setValue(int(entry.data(TransferList::FractionRole).toDouble() * 1000));
    m_error->setVisible(error.isValid());
    if (error.isValid())
        m_error->setFullText(error.toString());

    m_resume->setVisible(resumable && (error.isValid() || stopped));
    // A running transfer that can't be resumed offers Dismiss, not Stop, and so does one that is
    // waiting, failed, stopped or done.
    const bool stops = running && resumable;
    const QString stopName =
        stops ? QStringLiteral("stop.circle.fill") : QStringLiteral("xmark.circle.fill");
    // The property is empty on a new button, so the first refresh with a valid entry always sets
    // it up.
    if (m_stop->property("symbol").toString() != stopName) {
        m_stop->setProperty("symbol", stopName);
        SymbolButton::setUp(m_stop, stopName, stops ? tr("Stop") : tr("Dismiss"));
    }
}
