#include "editor/ui/BoxAnswer.h"

#include <QAbstractButton>
#include <QCoroSignal>
#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <memory>

namespace {
// The one answer of a box: its click, or its end without one.
class Answer : public QObject {
    Q_OBJECT
public:
    void give(int index)
    {
        if (m_given)
            return;
        m_given = true;
        Q_EMIT given(index);
    }

Q_SIGNALS:
    void given(int index);

private:
    bool m_given = false;
};
} // namespace

namespace BoxAnswer {

QCoro::Task<int> ask(QMessageBox *box, QList<QAbstractButton *> buttons)
{
    auto answer = std::make_unique<Answer>();
    Answer *to = answer.get();
    QPointer<QMessageBox> shown(box);
    QObject::connect(box, &QMessageBox::finished, to,
                     [to, box, buttons] { to->give(int(buttons.indexOf(box->clickedButton()))); });
    QObject::connect(box, &QObject::destroyed, to, [to] { to->give(-1); });
    // open() would make the box window-modal; an application-modal one is shown as it is,
    // which returns at once all the same.
    if (box->windowModality() == Qt::ApplicationModal)
        box->show();
    else
        box->open();
    const int index = co_await qCoro(to, &Answer::given);
    if (shown)
        shown->deleteLater();
    co_return index;
}

} // namespace BoxAnswer

#include "BoxAnswer.moc"
