#pragma once

// The first-use dialog: points a new user to the user guide's "Help getting
// started" page. The program shows it once, at the first start (when no
// settings file existed yet).

#include "ui/helpers/WindowTexts.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmFirstUse : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFirstUse(QWidget *Owner);

    void lblHelpGettingStartedClick();

    QLabel *lblMessage = nullptr;
    QLabel *lblHelpGettingStarted = nullptr;
    QPushButton *btnOK = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void UpdateLink();
    TWindowTexts FTexts;
};
