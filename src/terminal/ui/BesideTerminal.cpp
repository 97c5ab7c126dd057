/*
 * Places the terminal, the file panel and the line between them by hand, without a Qt layout.
 * Resizes, a change of sides and a changed share all end in lay(), which computes the geometry
 * afresh from the current width and SplitShare, so no earlier size is carried over.
 */
#include "terminal/ui/BesideTerminal.h"

#include "terminal/SplitShare.h"
#include "terminal/SplitSizes.h"
#include "terminal/ui/SplitLine.h"

#include <cmath>

BesideTerminal::BesideTerminal(QWidget *terminal, QWidget *files, int minFiles, int minTerminal,
                               Defaults &settings, const Setting<double> &share, double fallback,
                               QWidget *parent)
    : QWidget(parent), m_terminal(terminal), m_files(files), m_minFiles(minFiles),
      m_minTerminal(minTerminal), m_share(new SplitShare(settings, share, fallback, this))
{
    m_terminal->setParent(this);
    m_files->setParent(this);
    // Made after m_share, which it is given, and before the first lay(), which uses the line.
    m_line = new SplitLine(false, false, m_share, this);
    connect(m_share, &SplitShare::changed, this, &BesideTerminal::lay);
    lay();
}

void BesideTerminal::setSides(bool left, bool right)
{
    if (left == m_left && right == m_right)
        return;
    m_left = left;
    m_right = right;
    lay();
}

void BesideTerminal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    lay();
}

void BesideTerminal::lay()
{
    const bool shown = m_left || m_right;
    const int width = this->width();
    const int height = this->height();
    const int files = int(std::lround(
        SplitSizes::filesWidth(width, shown, m_share->current(), m_minFiles, m_minTerminal)));
    // Worked out from the file width already rounded, so that the two roundings don't leave a gap
    // or an overlap.
    const int terminal = int(std::lround(SplitSizes::terminalWidth(width, shown, files)));
    const int line = int(SplitSizes::Line);
    m_files->setVisible(shown);
    m_line->setVisible(shown);
    // The share is left as it is, so the panel comes back at the same proportion.
    if (!shown) {
        m_terminal->setGeometry(0, 0, width, height);
        return;
    }
    // The share belongs to the file panel, the part after the line when it is on the right.
    m_line->setReversed(!m_left);
    m_line->setTotal(width);
    // Left is tested first and so wins when both are set. With files at 300, the line is placed at
    // 300 and the terminal starts at 300 plus the line's width.
    if (m_left) {
        m_files->setGeometry(0, 0, files, height);
        m_terminal->setGeometry(files + line, 0, terminal, height);
        m_line->place(files, height);
    } else {
        m_terminal->setGeometry(0, 0, terminal, height);
        m_files->setGeometry(terminal + line, 0, files, height);
        m_line->place(terminal, height);
    }
}
