#pragma once

// The language chooser: one list of the installed languages. OK switches
// the language at once (every open window retranslates), stores the code in
// "language" and saves the settings file.
//
// Decision: English is built in, so it is always offered even without a
// catalogue file for it.

#include "ui/helpers/WindowTexts.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TSelectLanguage : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectLanguage(QWidget *Owner);

    void btnOKClick();

    // "code=name" per entry: the installed languages and English.
    static QStringList LanguageEntries();

    QLabel *lblLanguage = nullptr;
    QComboBox *cbLanguage = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    TWindowTexts FTexts;
};
