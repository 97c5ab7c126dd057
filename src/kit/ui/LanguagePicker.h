#pragma once

#include "kit/AppLanguage.h"

#include <QWidget>

class Defaults;
class QComboBox;
class QLabel;
class QPushButton;

// The settings row for the application's language: a choice of AppLanguage, stored the
// moment it is picked, and "Restart Now" while the choice differs from the language the
// application started in (it takes effect at the next start).
class LanguagePicker : public QWidget {
    Q_OBJECT
public:
    LanguagePicker(const QString &appName, Defaults &settings, QWidget *parent = nullptr);

    AppLanguage language() const { return m_language; }
    AppLanguage startLanguage() const { return m_startLanguage; }

    QComboBox *picker() const { return m_picker; }
    QPushButton *restartButton() const { return m_restart; }
    QLabel *explanation() const { return m_explanation; }

private:
    void choose(int row);

    Defaults &m_settings;
    AppLanguage m_language;
    const AppLanguage m_startLanguage;
    QComboBox *m_picker;
    QLabel *m_explanation;
    QPushButton *m_restart;
};
