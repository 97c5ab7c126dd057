#pragma once

#include <QWidget>

class Defaults;
class SplitLine;
class SplitShare;
template <typename T> struct Setting;

// The terminal area with the file panel on its left or right, or the terminal alone. The
// file panel takes a share of the whole width, kept in a setting: at least minFiles, and
// leaving minTerminal for the terminal where it can; the terminal takes the rest, down to
// nothing. A line between them is dragged to change the share.
class BesideTerminal : public QWidget {
    Q_OBJECT
public:
    // The widget takes terminal and files as its children; the file panel is not shown until
    // setSides() asks for it. The share is kept in share in settings, fallback while the
    // setting is absent or not a number.
    BesideTerminal(QWidget *terminal, QWidget *files, int minFiles, int minTerminal,
                   Defaults &settings, const Setting<double> &share, double fallback,
                   QWidget *parent = nullptr);

    // Shows the file panel left or right of the terminal (left when both are asked), or
    // hides it when neither.
    void setSides(bool left, bool right);
    bool left() const { return m_left; }
    bool right() const { return m_right && !m_left; }

    QWidget *terminal() const { return m_terminal; }
    QWidget *files() const { return m_files; }
    SplitLine *line() const { return m_line; }
    SplitShare *share() const { return m_share; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void lay();

    QWidget *m_terminal;
    QWidget *m_files;
    int m_minFiles;
    int m_minTerminal;
    SplitShare *m_share;
    SplitLine *m_line;
    bool m_left = false;
    bool m_right = false;
};
