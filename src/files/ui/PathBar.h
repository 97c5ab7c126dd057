#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class HeadElidedLabel;
class QLabel;
class QLineEdit;
class QToolButton;

// The bar above a file list: the list's title with its symbol and, under it, a row of
// controls: the enclosing-folder button, the caller's leading controls, the current folder as
// a path the user can edit and open with Return, and the caller's trailing buttons. It holds
// no file state: the panel gives it the folder and acts on up() and go(). Main thread only.
class PathBar : public QWidget {
    Q_OBJECT
public:
    // Builds the controls of one of the caller's two places in the row. The bar puts them
    // there and owns them; they are disabled with the row.
    using Controls = std::function<QList<QWidget *>()>;

    // title and symbol (a name of the symbol map) head the bar; lead goes right after the
    // enclosing-folder button, buttons after the path field.
    PathBar(const QString &title, const QString &symbol, const Controls &lead = {},
            const Controls &buttons = {}, QWidget *parent = nullptr);

    // The folder the list shows. A folder other than the one shown before replaces what is
    // typed in the path field and was not opened; the same folder again leaves it.
    void setPath(const QString &path);
    QString path() const { return m_path; }
    // Enables or disables the row of controls, the caller's with it; the title stays readable.
    void setControlsEnabled(bool enabled);
    // The title over the path, as given when the bar was made until changed.
    void setTitle(const QString &title);
    bool controlsEnabled() const;

    HeadElidedLabel *titleLabel() const { return m_title; }
    QLabel *symbolLabel() const { return m_symbol; }
    QWidget *controlRow() const { return m_row; }
    QToolButton *upButton() const { return m_up; }
    QLineEdit *pathField() const { return m_field; }

Q_SIGNALS:
    // The enclosing folder is asked for.
    void up();
    // Return in the path field, with the field's text exactly as it stands.
    void go(const QString &typed);

protected:
    // Return in the path field.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showSymbol();

    QString m_symbolName;
    QString m_path;
    QLabel *m_symbol;
    HeadElidedLabel *m_title;
    QWidget *m_row;
    QToolButton *m_up;
    QLineEdit *m_field;
};
