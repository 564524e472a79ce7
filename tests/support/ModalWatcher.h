#pragma once

// Window tests only: answers the modal windows that open while a test waits
// in a modal loop. Message boxes are recorded and answered with Answer (the
// first button when the box has no such button, or when Answer is NoButton);
// other dialogs go to OnDialog.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class TModalWatcher
{
public:
    explicit TModalWatcher(QMessageBox::StandardButton Answer = QMessageBox::Ok) : FAnswer(Answer)
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start(10);
    }

    QStringList Messages;
    std::function<void(QWidget *)> OnDialog;

private:
    void Poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == FHandled)
            return;
        FHandled = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            Messages.append(box->text());
            QAbstractButton *button = box->button(FAnswer);
            if (!button)
                button = box->buttons().value(0);
            button->click();
        } else if (OnDialog) {
            OnDialog(modal);
        }
    }

    QMessageBox::StandardButton FAnswer;
    QTimer FTimer;
    QPointer<QWidget> FHandled;
};
