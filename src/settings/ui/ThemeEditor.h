#pragma once

#include "model/Theme.h"
#include "settings/ThemeList.h"

#include <QList>
#include <QWidget>

class ColorWell;
class Defaults;
class HostStore;
class QLineEdit;
class QToolButton;

// The row of one of the user's colour themes: a header with the name field and a remove
// button, and, once expanded, a colour well for the background, the text and each of the 16
// ANSI colours. Every edit is stored at once (ThemeList). The row stands for the theme of its
// name: the Appearance pane updates it in place (setTheme) while the name stays, so an open
// colour dialog keeps working, and makes a new row, collapsed, under a new name. Main thread
// only.
class ThemeEditor : public QWidget {
    Q_OBJECT
public:
    ThemeEditor(const Theme &theme, Defaults &settings, HostStore &store,
                QWidget *parent = nullptr);

    const Theme &theme() const { return m_theme; }
    // Shows a newer stored version of the row's theme (of the same name).
    void setTheme(const Theme &theme);

    // Applies the text of the name field: a new free name renames the theme, in the setting of
    // the theme that is on and in the servers too; anything else puts the name back.
    void rename();
    // Removes the theme.
    void remove();

    bool isOpen() const { return m_open; }
    void setOpen(bool open);

    QLineEdit *nameField() const { return m_name; }
    QToolButton *disclosure() const { return m_disclosure; }
    QToolButton *removeButton() const { return m_remove; }
    // The wells in order: background, text, then ANSI 0 to 15.
    const QList<ColorWell *> &wells() const { return m_wells; }

private:
    ColorWell *addWell(const QString &title, ThemeList::ColorField field);
    void showColors();

    Theme m_theme;
    Defaults &m_settings;
    HostStore &m_store;
    bool m_open = false;
    QToolButton *m_disclosure;
    QLineEdit *m_name;
    QToolButton *m_remove;
    QWidget *m_body;
    QList<ColorWell *> m_wells;
    QList<ThemeList::ColorField> m_fields;
};
