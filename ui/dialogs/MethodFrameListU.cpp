/*
 * Binds a text editor of names, one per line, to a list method, and moves its text between the
 * editor, text files and the program's item list. LoadControls copies the method into the controls
 * and StoreControls copies it back. LoadList and btnPopulateClick replace the whole text with the
 * editor's signals blocked and then report a single change through ControlChanged. All conversion
 * between text and lines goes through ListMethodTextLines and ListMethodLinesText, so the editor,
 * the method and saved files agree on what a line is.
 */
#include "ui/dialogs/MethodFrameListU.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/lang.h"
#include "engine/BatchMethod_List.h"
#include "platform/AtomicFile.h"
#include "platform/SafeRead.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

// One function for all frames of this class, empty until it is assigned. Calling an empty
// std::function throws, so btnPopulateClick tests it first.
std::function<const TBatchList *()> TMethodFrameList::CurrentItems;

namespace {

// Qt's file dialogs expect the filters in one string, separated by ";;". The *.txt filter stands
// first and is therefore the one preselected.
QString ListFilter()
{
    return LangText("txttextlist") + QStringLiteral(" (*.txt);;") + LangText("txtall") + QStringLiteral(" (*)");
}

// The name part of a line: what follows the last "\", "/" or ":".
QString NamePart(const QString &Line)
{
    // Starting at -1 makes a line without a separator come back whole, since the cut is then at 0.
    // For "C:\dir\a.txt" the last positions are 6, -1 and 1, so Cut is 6 and the text from 7 on,
    // "a.txt", is left. A line that ends in a separator gives an empty name.
    qsizetype Cut = -1;
    for (QChar C : {QChar(u'\\'), QChar(u'/'), QChar(u':')})
        Cut = qMax(Cut, Line.lastIndexOf(C));
    return Line.mid(Cut + 1);
}

}  // namespace

TMethodFrameList::TMethodFrameList(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameList"));
    setProperty("helpKeyword", QStringLiteral("method_list"));
    auto *L = new QVBoxLayout(this);
    pnlEditor = new QWidget(this);
    pnlEditor->setObjectName(QStringLiteral("pnlEditor"));
    auto *E = new QVBoxLayout(pnlEditor);
    E->setContentsMargins(0, 0, 0, 0);
    NewNames = new QsciScintilla(pnlEditor);
    NewNames->setObjectName(QStringLiteral("NewNames"));
    NewNames->setMinimumHeight(TAppGuiHelper::ScaleForDpi(160));
    TAppGuiHelper::SetupCodeEditor(NewNames);
    E->addWidget(NewNames);
    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto *B = new QHBoxLayout(pnlButtons);
    B->setContentsMargins(0, 0, 0, 0);
    btnLoad = new QPushButton(FrameText("Load list"), pnlButtons);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnSave = new QPushButton(FrameText("Save list"), pnlButtons);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnPopulate = new QPushButton(FrameText("Populate list"), pnlButtons);
    btnPopulate->setObjectName(QStringLiteral("btnPopulate"));
    for (QPushButton *P : {btnLoad, btnSave, btnPopulate})
        B->addWidget(P);
    B->addStretch(1);
    pnlApplyTo = new TApplyToPanel(this);
    // This method takes every item: no condition.
    pnlApplyTo->btnCondition->hide();
    L->addWidget(pnlEditor, 1);
    L->addWidget(pnlButtons);
    L->addWidget(pnlApplyTo);

    // Typing and the apply-to choice both report through ControlChanged; the buttons have handlers
    // that call it themselves once the text has been replaced.
    connect(NewNames, &QsciScintilla::textChanged, this, [this] { ControlChanged(); });
    connect(pnlApplyTo->cbApplyTo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
    connect(btnLoad, &QPushButton::clicked, this, &TMethodFrameList::btnLoadClick);
    connect(btnSave, &QPushButton::clicked, this, &TMethodFrameList::btnSaveClick);
    connect(btnPopulate, &QPushButton::clicked, this, &TMethodFrameList::btnPopulateClick);
}

// The cast is not checked at run time, so the frame must be bound to a TBatchMethodList before the
// result is used.
TBatchMethodList *TMethodFrameList::Method() const
{
    return static_cast<TBatchMethodList *>(BoundMethod());
}

void TMethodFrameList::RefreshColors()
{
    TAppGuiHelper::ApplyEditorColors(NewNames);
}

void TMethodFrameList::LoadControls()
{
    TBatchMethodList *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    // The index comes after the combo is filled, because only an entry that exists can be
    // selected.
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    NewNames->setText(ListMethodLinesText(M->NewNames, QStringLiteral("\n")));
}

void TMethodFrameList::StoreControls()
{
    TBatchMethodList *M = Method();
    M->NewNames = Lines();
    // A combo without a selection reports -1, which becomes 0 here, so the cast gets a value from
    // 0 to 2.
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
}

QStringList TMethodFrameList::Lines() const
{
    return ListMethodTextLines(NewNames->text());
}

// Every failure returns before the editor is touched, so the old names stay in place when a file
// is refused.
bool TMethodFrameList::LoadList(const QString &FileName)
{
    QFile F;
    QString Error;
    if (!OpenRegularFile(F, FileName, &Error)) {
        TAppGuiHelper::ShowError(this, Error);
        return false;
    }
    if (F.size() > MaxListFileSize) {
        TAppGuiHelper::ShowError(
            this, FrameText("The file is too large for a list of names.") + QStringLiteral("\n\n") + FileName);
        return false;
    }
    // The size tested above can be out of date if the file is growing. Reading one byte past the
    // limit (16777217 where 16777216 is allowed) shows this without reading the rest.
    const QByteArray Data = F.read(MaxListFileSize + 1);
    if (Data.size() > MaxListFileSize) {
        TAppGuiHelper::ShowError(
            this, FrameText("The file is too large for a list of names.") + QStringLiteral("\n\n") + FileName);
        return false;
    }
    QString Text = QString::fromUtf8(Data);
    // A byte order mark left at the front would become part of the first name.
    if (Text.startsWith(QChar(0xFEFF)))
        Text.remove(0, 1);
    QStringList Names = ListMethodTextLines(Text);
    // Lines are shortened in place, so their number and order stay as in the file.
    for (QString &N : Names)
        N = NamePart(N);
    {
        // With the signals blocked, setText does not reach ControlChanged through textChanged. The
        // blocker ends with this scope, before the one explicit call below.
        const QSignalBlocker Block(NewNames);
        NewNames->setText(ListMethodLinesText(Names, QStringLiteral("\n")));
    }
    ControlChanged();
    return true;
}

bool TMethodFrameList::SaveList(const QString &FileName)
{
    // The save dialog's own question is turned off in btnSaveClick, so the user is asked once,
    // here. No is the default button, and closing the box also counts as a refusal.
    if (QFileInfo::exists(FileName)) {
        const QString Ask = FormatText(LangText("msg_confirm_overwritefile"), {FileName});
        if (QMessageBox::question(
                this, QStringLiteral("Nimbrel"), Ask, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return false;
    }
    // A failed write arrives as an exception. It is turned into a message and a false result here,
    // so that it does not travel on into Qt's event handling, which does not support exceptions
    // thrown from slots.
    try {
        WriteFileAtomic(FileName, ListMethodLinesText(Lines(), QStringLiteral("\n")).toUtf8());
    } catch (const std::exception &E) {
        TAppGuiHelper::ShowError(this, QString::fromUtf8(E.what()));
        return false;
    }
    return true;
}

void TMethodFrameList::btnLoadClick()
{
    // The path is empty when the dialog is cancelled, and then nothing happens.
    const QString File = QFileDialog::getOpenFileName(this, LangText("txtloadlist"), QString(), ListFilter());
    if (!File.isEmpty())
        LoadList(File);
}

void TMethodFrameList::btnSaveClick()
{
    // The question about an existing file is ours.
    const QString File = QFileDialog::getSaveFileName(
        this, FrameText("Save list"), QString(), ListFilter(), nullptr, QFileDialog::DontConfirmOverwrite);
    if (!File.isEmpty())
        SaveList(File);
}

QString TMethodFrameList::PopulateLine(const TRenInfo &Item, int ApplyTo)
{
    // A folder's name is whole already.
    if (!Item.isFile())
        return Item.Name();
    // The two parts are joined without adding a dot, so Extension() has to bring its own. This
    // whole name is also the answer for an index that is neither Name nor Extension, including the
    // -1 of an empty selection.
    const QString Whole = Item.Name() + Item.Extension();
    if (ApplyTo == int(TApplyTo::Name))
        return Item.Name();
    if (ApplyTo == int(TApplyTo::Extension))
        return Item.Extension();
    return Whole;
}

void TMethodFrameList::btnPopulateClick()
{
    // Only text other than white space is worth a question; a blank editor is filled at once.
    if (!NewNames->text().trimmed().isEmpty()
        && QMessageBox::question(this, QStringLiteral("Nimbrel"), LangText("msg_confirm_populatelist"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        return;
    QStringList Out;
    const TBatchList *Items = CurrentItems ? CurrentItems() : nullptr;
    // The choice is read from the combo, not from the method, so the lines follow what the user
    // sees at this moment.
    const int ApplyTo = pnlApplyTo->cbApplyTo->currentIndex();
    // Without a list Out stays empty, and the text below is set from that empty list. Otherwise
    // each item gives one line, in the order of the list.
    if (Items)
        for (const TRenInfo *I : Items->Items())
            Out.append(PopulateLine(*I, ApplyTo));
    {
        const QSignalBlocker Block(NewNames);
        NewNames->setText(ListMethodLinesText(Out, QStringLiteral("\n")));
    }
    ControlChanged();
}
