/*
 * Holds the base of the method editors and the title bar above each one. TMethodFrame binds an
 * editor to a method: SetMethod loads the controls under a loading flag, and ControlChanged stores
 * them and then signals. TMethodHeaderFrame builds its title from the method, its index and the
 * editor's summary, and signals clicks to its owner. Its two panels and image buttons paint
 * themselves from the header's current state, so a state change needs a repaint, not a copy of the
 * colours.
 */
#include "ui/dialogs/MethodHeaderFrameU.h"

#include "core/uConfig.h"
#include "engine/BatchMethod.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// --- TMethodFrame

TMethodFrame::TMethodFrame(QWidget *Parent)
    : QFrame(Parent)
{
}

// Binds the frame to a method and shows its values. Null only unbinds: the controls keep their old
// contents, and ControlChanged ignores them from then on.
void TMethodFrame::SetMethod(TBatchMethod *Method)
{
    // Clears the loading flag on every way out, the early return and an exception included. A flag
    // left set would make ControlChanged drop all later edits.
    struct TLoadingGuard
    {
        bool &Flag;
        ~TLoadingGuard() { Flag = false; }
    } Guard {FLoading};
    FLoading = true;
    // Set before LoadControls, because the editors fetch their method through the bound pointer.
    FBoundMethod = Method;
    if (!Method)
        return;
    LoadControls();
    // Comes after the load, since an override may decide by what the controls now show, as the
    // timestamp editor does.
    UpdateDependents(true);
}

// Cuts the link without touching the controls, so a late change signal can no longer write through
// the old pointer.
void TMethodFrame::DetachMethod()
{
    FBoundMethod = nullptr;
}

void TMethodFrame::ControlChanged()
{
    // While loading, a signal from the first control set would otherwise store the remaining
    // controls, which still show older values, over the method being loaded.
    if (FLoading || !FBoundMethod)
        return;
    // Stored first, so that whoever handles OnChanged already finds the new values in the method.
    StoreControls();
    UpdateDependents(false);
    emit OnChanged(this);
}

void TMethodFrame::btnConditionClick(QToolButton *Button)
{
    // The condition belongs to the method and not to the editor's own controls, so StoreControls
    // is not involved. The button is refreshed below even when nothing was changed.
    if (FBoundMethod && !FLoading && EditBatchMethodCondition(this, FBoundMethod))
        emit OnChanged(this);
    UpdateConditionButton(Button, FBoundMethod);
}

// --- colours

THeaderColors HeaderColors(bool Active, bool Dark)
{
    // Greyish sets for a skipped method, blue ones for an active one, each in a dark and a light
    // form. The initialisers are positional and must follow the field order of THeaderColors.
    if (!Active)
        return Dark ? THeaderColors {{120, 112, 109}, {149, 149, 149}, {88, 80, 77}}
                    : THeaderColors {{197, 197, 197}, {117, 117, 117}, {221, 221, 221}};
    return Dark ? THeaderColors {{65, 88, 115}, {238, 239, 239}, {33, 56, 83}}
                : THeaderColors {{126, 175, 232}, {11, 34, 66}, {203, 236, 255}};
}

namespace {

// The delete, check and uncheck images, drawn in the bar's font colour.
class TImageButton : public QAbstractButton
{
public:
    enum TKind
    {
        Delete,
        Checked,
        Unchecked
    };
    TImageButton(TKind Kind, TMethodHeaderFrame *Header, QWidget *Parent)
        : QAbstractButton(Parent)
        , FKind(Kind)
        , FHeader(Header)
    {
        setCursor(Qt::PointingHandCursor);
        // A click on an image leaves the keyboard focus in the control being edited.
        setFocusPolicy(Qt::NoFocus);
        const int S = TAppGuiHelper::ScaleForDpi(20);
        setFixedSize(S, S);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.setRenderHint(QPainter::Antialiasing);
        const THeaderColors C = FHeader->CurrentColors();
        QColor Ink = C.Font;
        // Under the mouse the ink gains contrast: brighter on a dark bar, and darker on a light
        // one, because lighter() with a factor below 100 darkens.
        if (underMouse())
            Ink = Ink.lighter(FHeader->CurrentColors().Brush.lightness() < 128 ? 130 : 60);
        // On a 20 pixel button this leaves an 11 pixel square from 4.5 to 15.5; the half pixels
        // centre thin lines on whole pixels.
        const QRectF R = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
        QPen Pen(Ink, 1.6);
        P.setPen(Pen);
        if (FKind == Delete) {
            P.drawLine(R.topLeft() + QPointF(1, 1), R.bottomRight() - QPointF(1, 1));
            P.drawLine(R.topRight() + QPointF(-1, 1), R.bottomLeft() + QPointF(1, -1));
            return;
        }
        P.setBrush(FKind == Checked ? C.Pen : Qt::transparent);
        P.drawRoundedRect(R, 2, 2);
        if (FKind == Checked) {
            // The points are fractions of the box, so the tick grows with the button.
            QPainterPath Tick;
            Tick.moveTo(R.left() + R.width() * 0.22, R.top() + R.height() * 0.52);
            Tick.lineTo(R.left() + R.width() * 0.43, R.top() + R.height() * 0.74);
            Tick.lineTo(R.left() + R.width() * 0.80, R.top() + R.height() * 0.28);
            // The tick is an open path; with the box's brush still set, drawPath would fill the
            // area it spans.
            P.setBrush(Qt::NoBrush);
            P.setPen(QPen(Ink, 2.0));
            P.drawPath(Tick);
        }
    }
    // The ink depends on underMouse(), so entering and leaving must each cause a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    TKind FKind;
    TMethodHeaderFrame *FHeader;
};

// Leaves the painter with the frame pen set, which the callers use for their border lines.
void FillWithColors(QPainter &P, const QRect &R, const THeaderColors &C)
{
    P.fillRect(R, C.Brush);
    P.setPen(C.Pen);
}

}  // namespace

// The title area: sign, number, name and summary; left, top and bottom lines.
class THeaderTitlePanel : public QWidget
{
public:
    explicit THeaderTitlePanel(TMethodHeaderFrame *Header)
        : QWidget(Header)
        , FHeader(Header)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        const THeaderColors C = FHeader->CurrentColors();
        FillWithColors(P, rect(), C);
        // The right edge stays open, because the buttons panel beside it draws the rest of the
        // frame.
        P.drawLine(0, 0, width() - 1, 0);
        P.drawLine(0, 0, 0, height() - 1);
        P.drawLine(0, height() - 1, width() - 1, height() - 1);
        QFont F = font();
        F.setItalic(FHeader->TitleItalic());
        P.setFont(F);
        P.setPen(C.Font);
        const QFontMetrics M(F);
        // drawText takes the baseline: at height 24, with a font 16 high and an ascent of 13, Y is
        // 4 + 13 = 17.
        const int Y = (height() - M.height()) / 2 + M.ascent();
        const bool Exp = FHeader->Expanded();
        P.drawText(TAppGuiHelper::ScaleForDpi(Exp ? 7 : 6), Y, Exp ? QStringLiteral("-") : QStringLiteral("+"));
        const int X = TAppGuiHelper::ScaleForDpi(18);
        // A long title is cut with an ellipsis to the space after the sign: at X = 18 and width
        // 200 it gets 180 pixels.
        P.drawText(X, Y, M.elidedText(FHeader->Title(), Qt::ElideRight, width() - X - 2));
    }
    void mouseReleaseEvent(QMouseEvent *Event) override
    {
        // The release still arrives here when the mouse has left the panel, so the position check
        // lets the user drag off to cancel.
        if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
            FHeader->pnlTitleClick();
    }

private:
    TMethodHeaderFrame *FHeader;
};

// The image area: top, right and bottom lines, so both form one framed bar.
class THeaderButtonsPanel : public QWidget
{
public:
    explicit THeaderButtonsPanel(TMethodHeaderFrame *Header)
        : QWidget(Header)
        , FHeader(Header)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        FillWithColors(P, rect(), FHeader->CurrentColors());
        P.drawLine(0, 0, width() - 1, 0);
        P.drawLine(width() - 1, 0, width() - 1, height() - 1);
        P.drawLine(0, height() - 1, width() - 1, height() - 1);
    }

private:
    TMethodHeaderFrame *FHeader;
};

// --- TMethodHeaderFrame

TMethodHeaderFrame::TMethodHeaderFrame(QWidget *Parent)
    : QFrame(Parent)
{
    setObjectName(QStringLiteral("MethodHeaderFrame"));
    setFixedHeight(TAppGuiHelper::ScaleForDpi(24));
    auto *L = new QHBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    pnlTitle = new THeaderTitlePanel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlButtons = new THeaderButtonsPanel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    // Room for two images at a time: 4 + 20 + 2 + 20 + 4 = 50 before scaling, as a hidden button
    // takes no space in the layout.
    pnlButtons->setFixedWidth(TAppGuiHelper::ScaleForDpi(50));
    L->addWidget(pnlTitle, 1);
    L->addWidget(pnlButtons);
    auto *B = new QHBoxLayout(pnlButtons);
    B->setContentsMargins(TAppGuiHelper::ScaleForDpi(4), 0, TAppGuiHelper::ScaleForDpi(4), 0);
    B->setSpacing(TAppGuiHelper::ScaleForDpi(2));
    btnChecked = new TImageButton(TImageButton::Checked, this, pnlButtons);
    btnChecked->setObjectName(QStringLiteral("btnChecked"));
    btnChecked->setToolTip(FrameText("Active: click to skip this method"));
    btnUnchecked = new TImageButton(TImageButton::Unchecked, this, pnlButtons);
    btnUnchecked->setObjectName(QStringLiteral("btnUnchecked"));
    btnUnchecked->setToolTip(FrameText("Skipped: click to use this method"));
    btnDelete = new TImageButton(TImageButton::Delete, this, pnlButtons);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setToolTip(FrameText("Remove method"));
    // The two check images share one place; only one is visible.
    B->addWidget(btnChecked);
    B->addWidget(btnUnchecked);
    B->addWidget(btnDelete);
    connect(btnDelete, &QAbstractButton::clicked, this, &TMethodHeaderFrame::btnDeleteClick);
    connect(btnChecked, &QAbstractButton::clicked, this, &TMethodHeaderFrame::btnCheckedClick);
    connect(btnUnchecked, &QAbstractButton::clicked, this, &TMethodHeaderFrame::btnUncheckedClick);
    btnUnchecked->hide();
}

QString TMethodHeaderFrame::Hint() const
{
    return pnlTitle->toolTip();
}

void TMethodHeaderFrame::SetMethod(TBatchMethod *Method)
{
    FMethod = Method;
    UpdateTitle();
}

// The index counts from 0, while the title shows it from 1.
void TMethodHeaderFrame::SetIndex(int Index)
{
    FIndex = Index;
    UpdateTitle();
}

// Changes only the sign in the title; showing or hiding the editor is not done here.
void TMethodHeaderFrame::SetExpanded(bool Value)
{
    FExpanded = Value;
    update();
    pnlTitle->update();
    pnlButtons->update();
}

void TMethodHeaderFrame::UpdateTitle()
{
    if (!FMethod) {
        FTitle.clear();
        pnlTitle->setToolTip(QString());
        return;
    }
    // Exactly one of the two images shows, and it tells the current state, not what a click will
    // do.
    btnChecked->setVisible(FMethod->Active);
    btnUnchecked->setVisible(!FMethod->Active);
    QString T = QString::number(FIndex + 1) + QStringLiteral(": ") + FMethod->GetDisplayName();
    QString Hint;
    const TMethodDescriptionMode Mode = Config().MainMethodDescription;
    // A description given to the method wins over any summary, whatever the mode.
    if (!FMethod->Description.isEmpty()) {
        T += QStringLiteral(": ") + FMethod->Description;
        Hint = FMethod->Description;
    } else if (Mode != mdNever) {
        QString Summary;
        // Unless the mode is mdAlways, a summary is used only when KindCount() reaches 2, where it
        // helps tell like methods apart. Index 1, the name "Swap" and the summary "-" give "2:
        // Swap: -".
        if (MethodFrame && (MethodFrame->KindCount() >= 2 || Mode == mdAlways))
            Summary = MethodFrame->GetSummary();
        if (!Summary.isEmpty()) {
            T += QStringLiteral(": ") + Summary;
            Hint = Summary;
        }
    }
    FTitle = T;
    // The tooltip carries the description or summary uncut, and is empty when there is neither.
    pnlTitle->setToolTip(Hint);
    pnlTitle->update();
    pnlButtons->update();
}

void TMethodHeaderFrame::ControlChanged()
{
    UpdateTitle();
    emit OnChanged(this);
}

// Worked out anew at each paint, so a switch of Active or of dark mode needs no stored colours
// updated. Without a method the skipped colours apply.
THeaderColors TMethodHeaderFrame::CurrentColors() const
{
    return HeaderColors(FMethod && FMethod->Active, TAppGuiHelper::Colors().DarkMode);
}

bool TMethodHeaderFrame::TitleItalic() const
{
    return FMethod && FMethod->Condition.Active();
}

void TMethodHeaderFrame::pnlTitleClick()
{
    emit OnTitleClick(this);
}

void TMethodHeaderFrame::btnDeleteClick()
{
    // Only asks for the removal; the method and this header are left untouched here.
    emit OnDelete(this);
}

void TMethodHeaderFrame::btnCheckedClick()
{
    if (!FMethod)
        return;
    // Written straight to the method; ControlChanged then swaps the images, repaints the panels in
    // the new colours and signals the change.
    FMethod->Active = false;
    update();
    ControlChanged();
}

void TMethodHeaderFrame::btnUncheckedClick()
{
    if (!FMethod)
        return;
    FMethod->Active = true;
    update();
    ControlChanged();
}
