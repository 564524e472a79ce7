#pragma once

// Pieces the method frames share: the apply-to row with the "{if}" condition
// button, tag buttons that insert into an edit box, up-down buttons on edit
// boxes that may hold tags, and the occurrence lists.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <initializer_list>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class TBatchMethod;

// A window text: the catalogue's translation of its English text.
QString FrameText(const char *English);

// Puts Tag into Edit at the cursor; a selection is replaced.
void InsertTagText(QLineEdit *Edit, const QString &Tag);

// A flat button that opens the tag window on Target (with the frame's
// "chkRegularExpressions" when it has one); Numeric offers a plain number.
QToolButton *MakeTagButton(QWidget *Parent, const QString &Name, QLineEdit *Target, bool Numeric);

// The condition button: pressed (and bold) exactly while the method's
// condition is active; a click opens the condition dialog.
QToolButton *MakeConditionButton(QWidget *Parent);
void UpdateConditionButton(QToolButton *Button, const TBatchMethod *Method);
// Shows the condition dialog for Method; true when the condition changed.
bool EditBatchMethodCondition(QWidget *Parent, TBatchMethod *Method);

// "Apply to:", its list and the condition button.
class TApplyToPanel : public QWidget
{
public:
    explicit TApplyToPanel(QWidget *Parent);
    QLabel *lblApplyTo = nullptr;
    QComboBox *cbApplyTo = nullptr;
    QToolButton *btnCondition = nullptr;
};

// Fills Combo with "All" (when WithAll) and "1st" to "9th".
void FillOccurrenceCombo(QComboBox *Combo, bool WithAll);

// Fills an empty Combo with the catalogue texts of Keys, in their order: the
// item index is the numeric value of the setting it selects.
void FillChoiceCombo(QComboBox *Combo, std::initializer_list<const char *> Keys);

// Panels stacked one above the other, each with its own grid: their first
// columns (the labels) get one width so the edit boxes line up.
void AlignLabelColumns(const QList<QGridLayout *> &Grids);

// Up and down arrows beside an edit box that holds a number or a tag text:
// they step a whole number within the range and leave any other text alone.
class TUpDown : public QWidget
{
public:
    TUpDown(QLineEdit *Edit, QWidget *Parent, int Min = 0, int Max = 100);
    void Step(int Delta);
    int Minimum() const { return FMin; }
    int Maximum() const { return FMax; }
    QToolButton *btnUp = nullptr;
    QToolButton *btnDown = nullptr;

private:
    QLineEdit *FEdit;
    int FMin, FMax;
};
