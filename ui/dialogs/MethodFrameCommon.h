#pragma once

// Pieces the method frames share: the apply-to row with the "{if}" condition
// button, tag buttons that insert into an edit box, up-down buttons on edit
// boxes that may hold tags, and the occurrence lists.

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TBatchMethod;

// A window text: the catalogue's translation of its English text.
QString FrameText(const char *English);

// Puts Tag into Edit at the cursor; a selection is replaced.
void InsertTagText(QLineEdit *Edit, const QString &Tag);

// The tags the tag buttons offer, as "<name>" texts with their captions;
// Numeric adds the counters.
struct TTagChoice
{
    QString Caption;
    QString Tag;
};
QList<TTagChoice> TagChoices(bool Numeric);

// A flat button whose menu inserts a tag into Target.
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
