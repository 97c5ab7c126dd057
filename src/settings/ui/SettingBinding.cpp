/*
 * Each binding shows the stored value first, then follows later changes; those of editable
 * controls also turn the user's action into a write. bindPicker knows no setting, so following
 * changes is left to its caller through the function it returns.
 */
#include "settings/ui/SettingBinding.h"

#include "settings/ui/Stepper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

namespace SettingBinding {

std::function<void()> bindPicker(QComboBox *box, Picker picker)
{
    // Shared, because the refresh function and the connection below both use the picker after this
    // call has returned.
    auto shared = std::make_shared<Picker>(std::move(picker));
    auto refresh = [box, shared] {
        const QSignalBlocker quiet(box);
        const QStringList labels = shared->labels();
        bool same = box->count() == labels.size();
        for (int i = 0; same && i < labels.size(); ++i)
            same = box->itemText(i) == labels.at(i);
        // Comparing labels is enough: the box holds no values, and choose() gets only a row
        // number.
        if (!same) {
            box->clear();
            box->addItems(labels);
        }
        // An index of -1 leaves the box without a selection.
        box->setCurrentIndex(shared->current());
    };
    // Only the user's choices: showing a value never stores it.
    QObject::connect(box, &QComboBox::activated, box, [shared](int row) { shared->choose(row); });
    refresh();
    return refresh;
}

void toggle(QCheckBox *box, Defaults &settings, const Setting<bool> &setting)
{
    box->setChecked(settings.get(setting));
    // clicked is not emitted by setChecked, so showing a value written elsewhere does not write it
    // again.
    QObject::connect(box, &QCheckBox::clicked, box,
                     [store = &settings, setting](bool on) { store->set(setting, on); });
    settings.onChange(setting, box, [box](bool on) { box->setChecked(on); });
}

void stepper(Stepper *stepper, Defaults &settings, const Setting<qint64> &setting)
{
    stepper->setValue(settings.get(setting));
    QObject::connect(stepper, &Stepper::stepped, stepper,
                     [store = &settings, setting](qint64 value) { store->set(setting, value); });
    settings.onChange(setting, stepper, [stepper](qint64 value) { stepper->setValue(value); });
}

void visibleWhile(QWidget *widget, const Defaults &settings, const Setting<bool> &setting)
{
    widget->setVisible(settings.get(setting));
    settings.onChange(setting, widget, [widget](bool on) { widget->setVisible(on); });
}

} // namespace SettingBinding
