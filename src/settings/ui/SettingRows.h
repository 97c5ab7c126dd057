#pragma once

#include "kit/ui/SettingsSection.h"
#include "platform/Defaults.h"
#include "platform/Setting.h"
#include "settings/ui/SettingBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QString>
#include <utility>

// The rows the settings panes build alike: a picker or a switch bound to one setting, named
// after its key, and keys as a sentence shows them.
namespace SettingRows {

// A picker row of `setting`, named after its key.
template <typename T, typename Rows>
QComboBox *addPicker(SettingsSection *section, const QString &label, Defaults &settings,
                     const Setting<T> &setting, Rows rows)
{
    auto *box = new QComboBox;
    box->setObjectName(QString(setting));
    box->setAccessibleName(label);
    SettingBinding::picker<T>(box, settings, setting, std::move(rows));
    section->addRow(label, box);
    return box;
}

// A switch row of `setting`, named after its key: the title at the leading edge and the
// switch at the trailing one, as the other rows have their controls.
inline QCheckBox *addToggle(SettingsSection *section, const QString &label, Defaults &settings,
                            const Setting<bool> &setting)
{
    auto *box = new QCheckBox;
    box->setObjectName(QString(setting));
    box->setAccessibleName(label);
    SettingBinding::toggle(box, settings, setting);
    section->addRow(label, box);
    return box;
}

// A shortcut as the desktop writes it.
inline QString keys(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

} // namespace SettingRows
