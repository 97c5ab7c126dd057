#pragma once

#include "settings/ui/Stepper.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

// What a user does to the settings window's controls, for the tests that drive them.
namespace SettingActions {

// Opens the picker, moves to the row with `label` and takes it with Return, as the user does.
inline void choose(QComboBox *box, const QString &label)
{
    const int row = box->findText(label);
    QVERIFY2(row >= 0, qPrintable(label));
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    view->setCurrentIndex(box->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}

// A user's action on a control: "click" (a switch), "up" and "down" (a stepper), else the
// label of the picker row to choose.
inline void act(QWidget *control, const QString &action)
{
    if (action == QLatin1String("click")) {
        auto *box = qobject_cast<QCheckBox *>(control);
        QVERIFY(box);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    } else if (action == QLatin1String("up") || action == QLatin1String("down")) {
        auto *stepper = qobject_cast<Stepper *>(control);
        QVERIFY(stepper);
        QTest::mouseClick(action == QLatin1String("up") ? stepper->upButton()
                                                        : stepper->downButton(),
                          Qt::LeftButton);
    } else {
        auto *box = qobject_cast<QComboBox *>(control);
        QVERIFY(box);
        choose(box, action);
    }
}

} // namespace SettingActions
