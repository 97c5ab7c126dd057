#pragma once

#include "kit/ui/HeadElidedLabel.h"
#include "kit/ui/SettingsSection.h"
#include "settings/ui/DecimalStepper.h"
#include "settings/ui/Stepper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextDocument>

// A settings pane as the user reads it, for the tests of the panes: each section as its header
// ("# "), its shown rows with their controls joined by " | ", and its footnote ("-- ").
namespace PaneOutline {

// What a control shows, as one line: a picker's row ("<>" for none), a switch's state (with
// its own title before it), a field's text (its placeholder in parentheses while empty), a
// stepper's text, a slider's position, a button's title, a label's text.
inline QString shown(QWidget *widget)
{
    if (auto *box = qobject_cast<QComboBox *>(widget))
        return QLatin1Char('<') + (box->currentIndex() < 0 ? QString() : box->currentText()) +
               QLatin1Char('>');
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        const QString state = box->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        return box->text().isEmpty() ? state : box->text() + QStringLiteral(": ") + state;
    }
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        return field->text().isEmpty()
                   ? QLatin1Char('(') + field->placeholderText() + QLatin1Char(')')
                   : field->text();
    if (auto *stepper = qobject_cast<Stepper *>(widget))
        return stepper->label()->text();
    if (auto *stepper = qobject_cast<DecimalStepper *>(widget))
        return stepper->label()->text();
    if (auto *slider = qobject_cast<QSlider *>(widget))
        return QString::number(slider->value());
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return QLatin1Char('[') + button->text() + QLatin1Char(']');
    if (auto *path = qobject_cast<HeadElidedLabel *>(widget))
        return path->fullText();
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->textFormat() != Qt::RichText)
            return label->text();
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    }
    return {};
}

inline QString row(QWidget *row)
{
    QStringList parts;
    QList<QWidget *> widgets{row};
    widgets += row->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisibleTo(row) && widget != row)
            continue;
        if (qobject_cast<QComboBox *>(widget->parentWidget()) ||
            qobject_cast<Stepper *>(widget->parentWidget()) ||
            qobject_cast<DecimalStepper *>(widget->parentWidget()) ||
            qobject_cast<QLineEdit *>(widget->parentWidget()))
            continue;
        if (const QString text = shown(widget); !text.isEmpty())
            parts.append(text);
    }
    return parts.join(QStringLiteral(" | "));
}

inline QStringList outline(QWidget &pane)
{
    QStringList lines;
    for (auto *section : pane.findChildren<SettingsSection *>()) {
        for (QObject *child : section->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (!widget || !widget->isVisibleTo(section))
                continue;
            if (widget == section->footer()) {
                lines.append(QStringLiteral("-- ") + shown(widget));
            } else if (qobject_cast<QLabel *>(widget)) {
                lines.append(QStringLiteral("# ") + shown(widget));
            } else {
                for (QWidget *each : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                    auto *line = qobject_cast<QFrame *>(each);
                    if (each->isVisibleTo(section) &&
                        !(line && line->frameShape() == QFrame::HLine))
                        lines.append(row(each));
                }
            }
        }
    }
    return lines;
}

} // namespace PaneOutline
