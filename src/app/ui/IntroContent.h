#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class Defaults;
class HostStore;
class IntroRow;
class IntroSteps;
class QComboBox;
class QLabel;
class QVBoxLayout;

// The pages of the first-run intro: a greeting; where new servers get their SSH keys (the
// choice is written to "defaultAgent" at once, with what it means under it); and how to add
// servers, with a one-click import of the servers of ~/.ssh/config that are not stored yet.
// The store and the settings may go before it: the pages then offer nothing more to change.
class IntroContent : public QWidget {
    Q_OBJECT
public:
    // close is called by "Start" on the last page.
    IntroContent(HostStore &store, Defaults &settings, std::function<void()> close,
                 QWidget *parent = nullptr);

    IntroSteps *steps() const { return m_steps; }
    // The page "keys" while it shows: the key source picker and the hint under it (hidden
    // when there is nothing to say).
    QComboBox *keySource() const;
    QLabel *keyHint() const;
    // The page "servers" while it shows: the import row, null when there is none.
    IntroRow *importRow() const;
    // How many servers the import added; none until the user imports.
    std::optional<int> imported() const { return m_imported; }

private:
    QWidget *page(int index);
    QWidget *welcomePage();
    QWidget *keysPage();
    QWidget *serversPage();
    void updateKeySource();
    void updateImportRow();
    void import();

    QPointer<HostStore> m_store;
    QPointer<Defaults> m_settings;
    IntroSteps *m_steps = nullptr;
    QPointer<QComboBox> m_picker;
    QPointer<QLabel> m_hint;
    QPointer<QVBoxLayout> m_importArea;
    QPointer<IntroRow> m_importRow;
    std::optional<int> m_imported;
};
