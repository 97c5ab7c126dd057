#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQueue>
#include <QTimer>
#include <functional>

// Answers the dialogs a person would answer, in the order they show: a test queues what to
// do with each next one, runs the code that shows them (their exec() runs while the test
// waits), then checks what was shown. A dialog nobody expected is rejected and recorded, so
// a test fails instead of waiting for ever.
class ModalAnswers : public QObject {
public:
    ModalAnswers()
    {
        qApp->installEventFilter(this);
        // A dialog left open by a fault would keep the test waiting for ever: after a long
        // while every one still open is recorded and closed, and the test fails.
        m_stuck.setSingleShot(true);
        m_stuck.setInterval(60000);
        connect(&m_stuck, &QTimer::timeout, this, [this] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget *window : windows) {
                auto *dialog = qobject_cast<QDialog *>(window);
                if (dialog && dialog->isVisible()) {
                    unexpected << QStringLiteral("still open: ") +
                                      QString::fromLatin1(dialog->metaObject()->className());
                    dialog->reject();
                }
            }
        });
        m_stuck.start();
    }
    ~ModalAnswers() override { qApp->removeEventFilter(this); }

    // A file dialog: records the offered file's name, then chooses path (none: Cancel).
    void chooseFile(const std::optional<QString> &path)
    {
        m_answers.enqueue([this, path](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            if (!files)
                return false;
            const QStringList offered = files->selectedFiles();
            offeredNames << (offered.isEmpty() ? QString() : QFileInfo(offered.first()).fileName());
            modalities << files->windowModality();
            if (!path) {
                files->reject();
            } else {
                files->selectFile(*path);
                static_cast<QDialog *>(files)->accept(); // public as a slot of QDialog
            }
            return true;
        });
    }

    // A message box: records its text and its buttons' texts, then clicks the button with
    // that text, mnemonic marks aside (empty: the default button).
    void answerMessage(const QString &button = QString())
    {
        m_answers.enqueue([this, button](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box)
                return false;
            messages << box->text();
            informative << box->informativeText();
            modalities << box->windowModality();
            QStringList texts;
            for (QAbstractButton *b : box->buttons())
                texts << b->text();
            buttons << texts;
            defaults << (box->defaultButton() ? box->defaultButton()->text() : QString());
            escapes << (box->escapeButton() ? box->escapeButton()->text() : QString());
            if (button.isEmpty()) {
                if (box->defaultButton())
                    box->defaultButton()->click();
                else
                    box->accept();
                return true;
            }
            for (QAbstractButton *b : box->buttons()) {
                if (QString(b->text()).remove(QLatin1Char('&')) == button) {
                    b->click();
                    return true;
                }
            }
            unexpected << QStringLiteral("no button ") + button;
            box->reject();
            return true;
        });
    }

    bool done() const { return m_answers.isEmpty() && m_pending.isEmpty(); }

    QStringList offeredNames;
    QStringList messages;
    QStringList informative;
    QList<QStringList> buttons;
    QStringList defaults;
    QStringList escapes;
    QList<Qt::WindowModality> modalities;
    QStringList unexpected;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isWindow() && !m_pending.contains(dialog)) {
                m_pending << dialog;
                // Once its exec() runs.
                QTimer::singleShot(0, this, [this, guarded = QPointer<QDialog>(dialog)] {
                    m_pending.removeAll(guarded);
                    m_pending.removeAll(nullptr);
                    if (guarded && guarded->isVisible())
                        answer(guarded);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void answer(QDialog *dialog)
    {
        // Taken off first: answering may show the next dialog at once (its exec() runs inside).
        if (!m_answers.isEmpty()) {
            const std::function<bool(QDialog *)> next = m_answers.dequeue();
            if (next(dialog))
                return;
            m_answers.prepend(next);
        }
        unexpected << dialog->metaObject()->className() +
                          (qobject_cast<QMessageBox *>(dialog)
                               ? QStringLiteral(": ") + static_cast<QMessageBox *>(dialog)->text()
                               : QString());
        dialog->reject();
    }

    QQueue<std::function<bool(QDialog *)>> m_answers;
    QList<QPointer<QDialog>> m_pending;
    QTimer m_stuck;
};
