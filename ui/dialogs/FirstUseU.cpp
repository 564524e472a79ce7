/*
 * Builds a small modal window with a message, a link into the user guide and an OK button. The
 * link markup is made by UpdateLink, which runs at construction, at each show and after a language
 * change, so colour and wording follow the current state. Clicking the link opens the guide and
 * leaves the window open; OK closes it.
 */
#include "ui/dialogs/FirstUseU.h"

#include "ui/helpers/GuiHelper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFirstUse::TfrmFirstUse(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFirstUse"));
    setWindowTitle(tr("First use"));
    setModal(true);
    auto *Layout = new QVBoxLayout(this);
    Layout->setSpacing(12);
    lblMessage = new QLabel(tr("If this is your first use of Nimbrel you might want to checkout the \"Help getting "
                               "started\" page from the user guide. It will quickly help you learn the basic features "
                               "of the program."),
        this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    Layout->addWidget(lblMessage);
    lblHelpGettingStarted = new QLabel(this);
    lblHelpGettingStarted->setObjectName(QStringLiteral("lblHelpGettingStarted"));
    lblHelpGettingStarted->setTextFormat(Qt::RichText);
    lblHelpGettingStarted->setCursor(Qt::PointingHandCursor);
    lblHelpGettingStarted->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Layout->addWidget(lblHelpGettingStarted);
    Layout->addStretch(1);
    auto *Buttons = new QHBoxLayout;
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    Buttons->addStretch(1);
    Buttons->addWidget(btnOK);
    Layout->addLayout(Buttons);
    setMinimumWidth(TAppGuiHelper::ScaleForDpi(400));
    UpdateLink();
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(lblHelpGettingStarted, &QLabel::linkActivated, this, &TfrmFirstUse::lblHelpGettingStartedClick);
    // Captured last, when the widgets and their texts exist; changeEvent later calls Apply on the
    // same object.
    FTexts.Capture(this);
}

void TfrmFirstUse::lblHelpGettingStartedClick()
{
    TAppGuiHelper::OpenUserGuide(QStringLiteral("gettingstarted"));
}

void TfrmFirstUse::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::AdjustButtons(this);
    TAppGuiHelper::OrderFormButtons(btnOK);
    // The colour scheme may have changed since construction.
    UpdateLink();
    QDialog::showEvent(Event);
}

void TfrmFirstUse::UpdateLink()
{
    // The link is white in the dark scheme, in the palette's link colour otherwise.
    const QString Link = tr("Help getting started").toHtmlEscaped();
    const QString Style = TAppGuiHelper::Colors().DarkMode ? QStringLiteral(" style=\"color:#ffffff\"") : QString();
    // The href is only there to make the label emit linkActivated; the click handler picks the
    // guide page. Both values go into one arg call, so a percent sign in a translation is not
    // taken for a placeholder.
    lblHelpGettingStarted->setText(QStringLiteral("<a href=\"#\"%1>%2</a>").arg(Style, Link));
}

void TfrmFirstUse::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange) {
        FTexts.Apply();
        // Runs after Apply, so the link markup is rebuilt from the new translation whatever Apply
        // left in the label.
        UpdateLink();
    }
    QDialog::changeEvent(Event);
}
