#pragma once

// The About box: product name and version, the maker's web site and forum.

#include "ui/helpers/WindowTexts.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TAbout(QWidget *Owner);
    ~TAbout() override;

    // "Nimbrel 4.13.00" for version 4.13.0 (the 7-digit number without its
    // last two digits), with "p" appended for a portable installation.
    static QString ProgramNameText(const QString &Version, bool Portable);

    void lblWebsiteLinkClick();
    void lblForumLinkClick();

    QLabel *lblProgramName = nullptr;
    QLabel *lblWebsiteLink = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *lblMessage = nullptr;
    QLabel *lblForumText = nullptr;
    QLabel *lblForumLink = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    TWindowTexts FTexts;
};
