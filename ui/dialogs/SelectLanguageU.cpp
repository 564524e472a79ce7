/*
 * Offers the installed languages in a combo box and applies the one picked. LanguageEntries
 * supplies "code=name" strings, the constructor splits each into a shown name and a code kept as
 * item data, and btnOKClick reads that code back to switch and store the language. Texts captured
 * at the end of construction are reapplied by changeEvent when Qt reports a language change.
 */
#include "ui/dialogs/SelectLanguageU.h"

#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/helpers/GuiHelper.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The code is the part before the first "=", so "de=Deutsch" gives "de". If no entry has the code
// "en", one is put in front, so callers can count on finding English.
QStringList TSelectLanguage::LanguageEntries()
{
    QStringList Entries = TLang::Languages();
    for (const QString &E : Entries)
        if (E.section(QLatin1Char('='), 0, 0) == QLatin1String("en"))
            return Entries;
    Entries.prepend(QStringLiteral("en=") + TLang::BuildLanguageNames().value(QStringLiteral("en")));
    return Entries;
}

TSelectLanguage::TSelectLanguage(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SelectLanguage"));
    setWindowTitle(tr("Select Language"));
    setModal(true);
    auto *Layout = new QVBoxLayout(this);
    auto *Row = new QHBoxLayout;
    cbLanguage = new QComboBox(this);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->setMinimumWidth(TAppGuiHelper::ScaleForDpi(200));
    lblLanguage = new QLabel(tr("Language:"), this);
    lblLanguage->setObjectName(QStringLiteral("lblLanguage"));
    lblLanguage->setBuddy(cbLanguage);
    Row->addWidget(lblLanguage);
    Row->addWidget(cbLanguage, 1);
    Layout->addLayout(Row);
    Layout->addStretch(1);
    auto *Buttons = new QHBoxLayout;
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    Buttons->addStretch(1);
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Layout->addLayout(Buttons);
    connect(btnOK, &QPushButton::clicked, this, &TSelectLanguage::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate: the entry of "language", else English.
    int Selected = -1, English = -1;
    for (const QString &E : LanguageEntries()) {
        const QString Code = E.section(QLatin1Char('='), 0, 0);
        // Section 1 runs to the end of the string, so a name that itself contains "=" stays whole.
        cbLanguage->addItem(E.section(QLatin1Char('='), 1), Code);
        if (Code == Config().Language)
            Selected = cbLanguage->count() - 1;
        if (Code == QLatin1String("en"))
            English = cbLanguage->count() - 1;
    }
    // A stored code that is not in the list leaves Selected at -1, and English is chosen instead.
    cbLanguage->setCurrentIndex(Selected >= 0 ? Selected : English);
    // Comes last, when all labels and buttons exist.
    FTexts.Capture(this);
}

void TSelectLanguage::btnOKClick()
{
    // Without a selection the code is empty; OK then closes the dialog and changes nothing.
    const QString Code = cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData().toString() : QString();
    if (!Code.isEmpty()) {
        TLang::SetLanguage(Code);
        Config().Language = Code;
        TAppGuiHelper::SaveConfig(this);
    }
    accept();
}

void TSelectLanguage::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::AdjustButtons(this);
    TAppGuiHelper::OrderButtons(btnOK, btnCancel);
    QDialog::showEvent(Event);
}

void TSelectLanguage::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        FTexts.Apply();
    QDialog::changeEvent(Event);
}
