/*
 * Supplies the widgets and helpers from which method frames are put together: translated texts,
 * tag and condition buttons, the apply-to row, list fillers, label alignment and number arrows.
 * The buttons find their surroundings only when clicked: a tag button searches its parent for the
 * regular-expression box, and the condition button climbs to the frame that holds it. The arrows
 * keep no number of their own; each step reads the edit box and writes back to it.
 */
#include "ui/dialogs/MethodFrameCommon.h"

#include "core/lang.h"
#include "engine/BatchMethod.h"
#include "ui/dialogs/InsertTagWndU.h"
#include "ui/dialogs/BatchMethodConditionU.h"
#include "ui/dialogs/MethodHeaderFrameU.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

QString FrameText(const char *English)
{
    const QString E = QString::fromUtf8(English);
    const QString T = TLang::TranslateText(E);
    // An empty translation falls back to the English text, so the label is not left blank.
    return T.isEmpty() ? E : T;
}

void InsertTagText(QLineEdit *Edit, const QString &Tag)
{
    if (!Edit)
        return;
    // insert() replaces the selection and emits one textEdited.
    Edit->insert(Tag);
    // Gives the focus back to the edit box so that typing can go on after the tag.
    Edit->setFocus();
}

QToolButton *MakeTagButton(QWidget *Parent, const QString &Name, QLineEdit *Target, bool Numeric)
{
    auto *B = new QToolButton(Parent);
    B->setObjectName(Name);
    B->setAutoRaise(true);
    B->setText(QStringLiteral("<>"));
    B->setToolTip(FrameText("Insert tag"));
    // Target is the context object, so the connection ends with the edit box and the handler
    // cannot run on a deleted one.
    QObject::connect(B, &QToolButton::clicked, Target, [Parent, Target, Numeric] {
        // The frame's own check box, looked up when clicked: frames create it after their tag buttons.
        auto *RegularExpressions = Parent->findChild<QCheckBox *>(QStringLiteral("chkRegularExpressions"));
        TInsertTagWnd::Execute(Target, Numeric, RegularExpressions, Parent);
    });
    return B;
}

QToolButton *MakeConditionButton(QWidget *Parent)
{
    auto *B = new QToolButton(Parent);
    B->setObjectName(QStringLiteral("btnCondition"));
    B->setText(QStringLiteral("{if}"));
    B->setAutoRaise(true);
    // A click toggles a checkable button by itself, whatever the dialog's outcome;
    // UpdateConditionButton sets it to the condition's real state.
    B->setCheckable(true);
    B->setToolTip(FrameText("Condition"));
    return B;
}

void UpdateConditionButton(QToolButton *Button, const TBatchMethod *Method)
{
    if (!Button)
        return;
    // Without a method the button shows as not pressed.
    const bool Down = Method && Method->Condition.Active();
    // setChecked does not emit clicked, so this update does not open the condition dialog.
    Button->setChecked(Down);
    QFont F = Button->font();
    F.setBold(Down);
    Button->setFont(F);
}

bool EditBatchMethodCondition(QWidget *Parent, TBatchMethod *Method)
{
    return TfrmBatchMethodCondition::EditBatchMethodCondition(Method, Parent);
}

TApplyToPanel::TApplyToPanel(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnlApplyTo"));
    auto *L = new QHBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    lblApplyTo = new QLabel(FrameText("Apply to:"), this);
    cbApplyTo = new QComboBox(this);
    cbApplyTo->setObjectName(QStringLiteral("cbApplyTo"));
    lblApplyTo->setBuddy(cbApplyTo);
    btnCondition = MakeConditionButton(this);
    // The frame holding this row edits its method's condition.
    connect(btnCondition, &QToolButton::clicked, this, [this] {
        // The panel may sit several levels below its frame, so the search climbs to the nearest
        // TMethodFrame; without one the click does nothing.
        for (QWidget *W = parentWidget(); W; W = W->parentWidget())
            if (auto *F = qobject_cast<TMethodFrame *>(W)) {
                F->btnConditionClick(btnCondition);
                return;
            }
    });
    L->addWidget(lblApplyTo);
    L->addWidget(cbApplyTo, 1);
    L->addWidget(btnCondition);
}

void FillOccurrenceCombo(QComboBox *Combo, bool WithAll)
{
    // A filled list is left as it is, so a repeated call keeps the selection and adds no
    // duplicates.
    if (Combo->count() > 0)
        return;
    // WithAll shifts the indexes by one: index 3 is the third occurrence with "All" in front, but
    // the fourth without it.
    if (WithAll)
        Combo->addItem(LangText("txtall"));
    for (int I = 1; I <= 9; ++I)
        Combo->addItem(LangText(("nth" + std::to_string(I)).c_str()));
}

void FillChoiceCombo(QComboBox *Combo, std::initializer_list<const char *> Keys)
{
    if (Combo->count() > 0)
        return;
    for (const char *Key : Keys)
        Combo->addItem(LangText(Key));
}

void AlignLabelColumns(const QList<QGridLayout *> &Grids)
{
    // The widest label over all grids has to be known before a width is set: with labels of 60 and
    // 85 pixels, both first columns get 85.
    int W = 0;
    QList<QGridLayout *> Unlabelled;
    for (QGridLayout *G : Grids) {
        bool Labelled = false;
        for (int R = 0; R < G->rowCount(); ++R)
            if (QLayoutItem *I = G->itemAtPosition(R, 0))
                if (I->widget()) {
                    W = qMax(W, I->widget()->sizeHint().width());
                    Labelled = true;
                }
        if (!Labelled)
            Unlabelled.append(G);
    }
    // An empty column gets no spacing after it: a blank widget keeps it.
    for (QGridLayout *G : Unlabelled)
        G->addWidget(new QWidget(G->parentWidget()), 0, 0);
    for (QGridLayout *G : Grids)
        G->setColumnMinimumWidth(0, W);
}

TUpDown::TUpDown(QLineEdit *Edit, QWidget *Parent, int Min, int Max)
    : QWidget(Parent)
    , FEdit(Edit)
    , FMin(Min)
    , FMax(Max)
{
    auto *L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    btnUp = new QToolButton(this);
    btnUp->setArrowType(Qt::UpArrow);
    btnDown = new QToolButton(this);
    btnDown->setArrowType(Qt::DownArrow);
    const int H = TAppGuiHelper::ScaleForDpi(11);
    for (QToolButton *B : {btnUp, btnDown}) {
        B->setFixedSize(TAppGuiHelper::ScaleForDpi(16), H);
        // Holding an arrow down repeats clicked, and with it the step.
        B->setAutoRepeat(true);
        // The arrows take no focus, so the cursor stays in the edit box.
        B->setFocusPolicy(Qt::NoFocus);
        L->addWidget(B);
    }
    QObject::connect(btnUp, &QToolButton::clicked, this, [this] { Step(1); });
    QObject::connect(btnDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::Step(int Delta)
{
    bool Ok = false;
    const QString T = FEdit->text().trimmed();
    // An empty box starts at the minimum and is not stepped, so the first click on either arrow
    // shows FMin itself.
    int V = T.isEmpty() ? FMin : T.toInt(&Ok);
    if (!T.isEmpty() && !Ok)
        return;  // a tag or a text to find: not ours to change
    // With a range of 0 to 999, "5" steps up to 6, "999" stays 999, and a typed "1500" drops to
    // 999 on either arrow.
    V = qBound(FMin, V + (T.isEmpty() ? 0 : Delta), FMax);
    // setText emits textChanged, which the frame takes as an edit.
    FEdit->setText(QString::number(V));
}
