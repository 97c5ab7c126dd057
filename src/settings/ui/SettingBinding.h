#pragma once

#include "platform/Defaults.h"
#include "settings/Choice.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QCheckBox;
class QComboBox;
class QWidget;
class Stepper;

// Ties a control of a settings pane to a setting. The control shows the setting's value when
// it is made and again whenever the setting is written, here or elsewhere; what the user
// chooses is stored at once. Nothing else is ever written: a stored value that matches no row
// of a picker shows no row and stays stored until the user picks one. The bindings last as
// long as their controls; the settings must outlive them.
namespace SettingBinding {

// A picker in general: its rows, the row that holds the value now (-1 for none) and what
// choosing a row does.
struct Picker {
    // The rows' labels; read again each time the picker is shown again, before current().
    std::function<QStringList()> labels;
    std::function<int()> current;
    std::function<void(int row)> choose;
};

// Shows `picker` in `box` and calls picker.choose when the user chooses a row. Returns the
// function that shows it again; call it whenever the value or the rows change.
std::function<void()> bindPicker(QComboBox *box, Picker picker);

// A picker over rows of values of any type, read and written by the caller's functions; the
// value's row is the first row with an equal value.
template <typename T>
Picker makePicker(std::type_identity_t<std::function<QList<Choice<T>>()>> rows,
                  std::type_identity_t<std::function<std::optional<T>()>> read,
                  std::type_identity_t<std::function<void(const T &)>> write)
{
    auto shown = std::make_shared<QList<Choice<T>>>();
    Picker picker;
    picker.labels = [shown, rows = std::move(rows)] {
        *shown = rows();
        QStringList labels;
        for (const Choice<T> &row : std::as_const(*shown))
            labels.append(row.label);
        return labels;
    };
    picker.current = [shown, read = std::move(read)]() -> int {
        const std::optional<T> value = read();
        for (qsizetype i = 0; value && i < shown->size(); ++i) {
            if (shown->at(i).value == *value)
                return int(i);
        }
        return -1;
    };
    picker.choose = [shown, write = std::move(write)](int row) {
        if (row < 0 || row >= shown->size())
            return;
        // A copy: writing shows the rows again, which may make them anew.
        const T value = shown->at(row).value;
        write(value);
    };
    return picker;
}

// The value a control of `setting` shows: the stored value, or the registered one while none
// is stored. A stored text that is none of an enumeration's values is no value, rather than
// the value its readers fall back to, so that no row claims it.
template <typename T>
std::optional<T> shownValue(const Defaults &settings, const Setting<T> &setting)
{
    if constexpr (!std::is_arithmetic_v<T>) {
        if (settings.contains(setting))
            return settings.find(setting);
    }
    return settings.get(setting);
}

// A picker of `setting` over the rows `rows` gives, asked again whenever the setting changes
// (for rows that depend on the value held).
template <typename T>
void picker(QComboBox *box, Defaults &settings, const Setting<T> &setting,
            std::type_identity_t<std::function<QList<Choice<T>>()>> rows)
{
    Defaults *store = &settings;
    const std::function<void()> refresh = bindPicker(
        box, makePicker<T>(
                 std::move(rows), [store, setting] { return shownValue(*store, setting); },
                 [store, setting](const T &value) { store->set(setting, value); }));
    settings.onChange(setting, box, refresh);
}

template <typename T>
void picker(QComboBox *box, Defaults &settings, const Setting<T> &setting,
            const QList<Choice<T>> &rows)
{
    picker<T>(box, settings, setting, [rows] { return rows; });
}

// A switch: on and off store true and false. A stored value that is not a flag shows the
// default.
void toggle(QCheckBox *box, Defaults &settings, const Setting<bool> &setting);

// A stepper showing the stored number, in its range or not; each step stores the new value.
void stepper(Stepper *stepper, Defaults &settings, const Setting<qint64> &setting);

// Shows `widget` only while `setting` is on, for rows that depend on a switch.
void visibleWhile(QWidget *widget, const Defaults &settings, const Setting<bool> &setting);

} // namespace SettingBinding
