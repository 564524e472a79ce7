#pragma once

// The base of every method editor frame, and the title bar above it: number,
// method name, summary, active check, delete image and expand sign.
//
// A frame fills its controls from its method under a loading flag, so control
// signals raised while filling never write back nor reach the main window;
// every user edit writes all controls back and emits OnChanged once.

#include <QColor>
#include <QFrame>
#include <QString>

class QAbstractButton;
class QToolButton;
class QWidget;
class TBatchMethod;

class TMethodFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TMethodFrame(QWidget *Parent = nullptr);

    // A short summary of the main setting, for the header title.
    virtual QString GetSummary() const = 0;
    // How many methods of this frame's kind the list holds (one count per
    // frame class, shared by its instances).
    virtual void SetKindCount(int Value) = 0;
    virtual int KindCount() const = 0;

    // Binds the frame to Method (not owned) and fills the controls.
    void SetMethod(TBatchMethod *Method);
    TBatchMethod *BoundMethod() const { return FBoundMethod; }
    // Forgets the method: later control signals do nothing.
    void DetachMethod();
    bool Loading() const { return FLoading; }

    // The change handler of every editable control.
    void ControlChanged();
    // The "{if}" button: the condition dialog for the bound method; a
    // confirmed edit is a change like any other.
    void btnConditionClick(QToolButton *Button);
    // After a colour-scheme change.
    virtual void RefreshColors() { }

signals:
    void OnChanged(TMethodFrame *Sender);

protected:
    // The frame's binding, in one place: method fields into controls
    // (under the loading flag) and controls into method fields.
    virtual void LoadControls() = 0;
    virtual void StoreControls() = 0;
    // Visibility and enablement that follow the settings.
    virtual void UpdateDependents(bool Loading) { (void)Loading; }

private:
    TBatchMethod *FBoundMethod = nullptr;
    bool FLoading = false;
};

// Keeps one kind count per frame class.
template <typename T> class TMethodFrameKind : public TMethodFrame
{
public:
    using TMethodFrame::TMethodFrame;
    void SetKindCount(int Value) override { FKindCount = Value; }
    int KindCount() const override { return FKindCount; }
    static int ClassKindCount() { return FKindCount; }

private:
    static inline int FKindCount = 0;
};

// Pen, font and brush of the title bar.
struct THeaderColors
{
    QColor Pen, Font, Brush;
};
THeaderColors HeaderColors(bool Active, bool Dark);

class TMethodHeaderFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TMethodHeaderFrame(QWidget *Parent = nullptr);

    bool Expanded() const { return FExpanded; }
    TBatchMethod *Method() const { return FMethod; }
    TMethodFrame *MethodFrame = nullptr;  // not owned; may be absent
    int Index() const { return FIndex; }
    const QString &Title() const { return FTitle; }
    QString Hint() const;

    void SetMethod(TBatchMethod *Method);
    void SetIndex(int Index);
    void SetExpanded(bool Value);
    void UpdateTitle();
    void ControlChanged();
    // The colours the bar is painted in now.
    THeaderColors CurrentColors() const;
    bool TitleItalic() const;

    QWidget *pnlTitle = nullptr;
    QWidget *pnlButtons = nullptr;
    QAbstractButton *btnDelete = nullptr;
    QAbstractButton *btnChecked = nullptr;
    QAbstractButton *btnUnchecked = nullptr;

    void pnlTitleClick();
    void btnDeleteClick();
    void btnCheckedClick();
    void btnUncheckedClick();

signals:
    void OnTitleClick(TMethodHeaderFrame *Sender);
    void OnDelete(TMethodHeaderFrame *Sender);
    void OnChanged(TMethodHeaderFrame *Sender);

private:
    friend class THeaderTitlePanel;
    friend class THeaderButtonsPanel;
    bool FExpanded = false;
    TBatchMethod *FMethod = nullptr;
    int FIndex = 0;
    QString FTitle;
};
