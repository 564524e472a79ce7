/*
 * Shows a modal box with the program's name and version, a welcome text and two links. The
 * constructor builds the widgets, restores the saved bounds and captures the texts last; a
 * language change then applies them again. Each link label keeps its plain text in a property,
 * from which showEvent rebuilds the markup to suit the colour scheme. The links point only to "#",
 * so a click does nothing but emit linkActivated, and the connected handlers open the site. The
 * bounds are saved on destruction.
 */
#include "ui/dialogs/AboutU.h"

#include "core/uConfig.h"
#include "ui/helpers/GuiHelper.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The "linkText" property holds the unescaped text, since text() returns the whole markup and
// could not be reused when showEvent writes the link anew.
QLabel *LinkLabel(QWidget *Parent, const char *Name, const QString &Text)
{
    auto *L = new QLabel(Parent);
    L->setObjectName(QString::fromLatin1(Name));
    L->setTextFormat(Qt::RichText);
    L->setProperty("linkText", Text);
    L->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(Text.toHtmlEscaped()));
    L->setCursor(Qt::PointingHandCursor);
    L->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return L;
}

}  // namespace

// Packs the three parts into one number and cuts it at fixed positions: 4.13.2 gives 4130200 and
// so "4.13.02". This holds for a first part of one digit and other parts below 100. A missing or
// non-numeric part counts as 0.
QString TAbout::ProgramNameText(const QString &Version, bool Portable)
{
    const QStringList P = Version.split(QLatin1Char('.'));
    const qint64 Number
        = P.value(0).toLongLong() * 1000000 + P.value(1).toLongLong() * 10000 + P.value(2).toLongLong() * 100;
    // The padding keeps the positions right when the first part is 0: 0.9.5 gives 90500, padded to
    // "0090500", and is shown as "0.09.05".
    const QString Digits = QString::number(Number).rightJustified(7, QLatin1Char('0'));
    QString Text = QStringLiteral("Nimbrel ") + Digits.left(1) + QLatin1Char('.') + Digits.mid(1, 2) + QLatin1Char('.')
        + Digits.mid(3, 2);
    if (Portable)
        Text += QLatin1Char('p');
    return Text;
}

TAbout::TAbout(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(tr("About"));
    setModal(true);
    auto *Layout = new QVBoxLayout(this);
    Layout->setSpacing(10);

    auto *Top = new QHBoxLayout;
    lblProgramName = new QLabel(this);
    lblProgramName->setObjectName(QStringLiteral("lblProgramName"));
    QFont Big = lblProgramName->font();
    Big.setPointSizeF(Big.pointSizeF() * 1.6);
    Big.setBold(true);
    lblProgramName->setFont(Big);
    lblWebsiteLink = LinkLabel(this, "lblWebsiteLink", QStringLiteral("www.plovance.com"));
    lblWebsiteLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Top->addWidget(lblProgramName);
    Top->addStretch(1);
    Top->addWidget(lblWebsiteLink);
    Layout->addLayout(Top);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // A hidden widget takes no room in the layout, so the line leaves no gap.
    Bevel1->hide();
    Layout->addWidget(Bevel1);

    lblMessage = new QLabel(tr("Comments, bugs, ways of improvements etc. are very welcome."), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    Layout->addWidget(lblMessage);

    auto *Forum = new QHBoxLayout;
    lblForumText = new QLabel(tr("Also check out the forum"), this);
    lblForumText->setObjectName(QStringLiteral("lblForumText"));
    lblForumLink = LinkLabel(this, "lblForumLink", QStringLiteral("www.plovance.com/forum_show"));
    Forum->addWidget(lblForumText);
    Forum->addWidget(lblForumLink);
    Forum->addStretch(1);
    Layout->addLayout(Forum);
    Layout->addStretch(1);

    auto *Buttons = new QHBoxLayout;
    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    Buttons->addStretch(1);
    Buttons->addWidget(btnClose);
    Layout->addLayout(Buttons);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // linkActivated carries the link's target, which is "#" for both labels; the handlers take no
    // argument, and the label clicked decides the page.
    connect(lblWebsiteLink, &QLabel::linkActivated, this, &TAbout::lblWebsiteLinkClick);
    connect(lblForumLink, &QLabel::linkActivated, this, &TAbout::lblForumLinkClick);

    // FormCreate
    TAppGuiHelper::RestoreFormBounds(this);
    lblProgramName->setText(ProgramNameText(QString::fromLatin1(NIMBREL_VERSION), Config().IsPortable()));
    setMinimumWidth(TAppGuiHelper::ScaleForDpi(420));
    // Must come after the last widget is created and given its text, because changeEvent relies on
    // what is captured here.
    FTexts.Capture(this);
}

// Saving here covers every way the box can go, also when its owner deletes it.
TAbout::~TAbout()
{
    TAppGuiHelper::SaveFormBounds(this);
}

void TAbout::lblWebsiteLinkClick()
{
    TAppGuiHelper::OpenWebsite(QStringLiteral("/"));
}

void TAbout::lblForumLinkClick()
{
    TAppGuiHelper::OpenWebsite(QStringLiteral("/forum_show"));
}

void TAbout::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::AdjustButtons(this);
    TAppGuiHelper::OrderFormButtons(btnClose);
    // In the dark scheme the links take the default text colour.
    for (QLabel *L : {lblWebsiteLink, lblForumLink}) {
        // Rich text draws links in the palette's link colour, so dark mode needs an inline style
        // to override it. Otherwise Style is empty and the plain tag remains. Doing this at each
        // show picks up a scheme changed since the last one.
        const QString Style = TAppGuiHelper::Colors().DarkMode
            ? QStringLiteral(" style=\"color:%1\"").arg(L->palette().color(QPalette::WindowText).name())
            : QString();
        L->setText(
            QStringLiteral("<a href=\"#\"%1>%2</a>").arg(Style, L->property("linkText").toString().toHtmlEscaped()));
    }
    QDialog::showEvent(Event);
}

void TAbout::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        FTexts.Apply();
    QDialog::changeEvent(Event);
}
