#pragma once

// One method in the method container: a panel holding the title bar and,
// below it, the method's editor frame. The frame factory picks the frame by
// the method's id; the container lays the panels out in list order and
// passes their signals on to the main window.

#include "engine/MethodList.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QFrame;
class QVBoxLayout;
class TMethodFrame;
class TMethodHeaderFrame;

// "Unknown batch method: " + method id.
class EUnknownMethodError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

class TMethodUI : public QObject, public TMethodListEntry
{
    Q_OBJECT

public:
    // Parent: the container control the panel is placed on.
    TMethodUI(QWidget *Parent, std::unique_ptr<TBatchMethod> Method);
    ~TMethodUI() override;

    TMethodHeaderFrame *HeaderFrame = nullptr;
    TMethodFrame *MethodFrame = nullptr;
    QWidget *Parent = nullptr;
    QFrame *Panel = nullptr;

    // The frame factory: a frame of Method's kind bound to it, owned by
    // Owner. Raises EUnknownMethodError for a kind without a frame.
    static TMethodFrame *CreateMethodFrame(TBatchMethod *Method, QWidget *Owner);
    // The method ids the factory knows.
    static QStringList FrameMethodIds();
    // Those of them whose frame is an editor (not the note of a kind whose
    // editor is still to come).
    static QStringList EditorMethodIds();

    bool Expanded() const { return FExpanded; }
    bool IsCollapsed() const { return !FExpanded; }
    void SetExpanded(bool Value);
    void Expand() { SetExpanded(true); }

    // TMethodListEntry
    void SetIndex(int Index) override;
    bool IsExpanded() const override { return FExpanded; }
    void ResetKindCount() override;
    void AddKindCount() override;
    void UpdateTitle() override;
    void RefreshFrame() override;

signals:
    void TitleClicked(TMethodUI *Sender);
    void DeleteClicked(TMethodUI *Sender);
    // The method changed through its header or its frame.
    void MethodChanged(TMethodUI *Sender);
    // The header was right-clicked (GlobalPos: where the menu goes).
    void HeaderMenuRequested(TMethodUI *Sender, const QPoint &GlobalPos);

private:
    bool FExpanded = false;
    QPointer<QFrame> FPanel;  // gone when the container went first
};

// The control that holds the method panels, one above the other.
class TMethodContainer : public QWidget, public TMethodListContainer
{
    Q_OBJECT

public:
    explicit TMethodContainer(QWidget *Parent = nullptr);

    std::unique_ptr<TMethodListEntry> CreateEntry(std::unique_ptr<TBatchMethod> Method) override;
    void PlaceEntry(TMethodListEntry *Entry, int Index) override;
    void MoveEntry(int From, int To) override;
    // Widgets shown below the panels (such as a "no methods" note).
    void AddTrailingWidget(QWidget *Widget);
    // The panels in their layout order.
    QList<QWidget *> Panels() const;

signals:
    void TitleClicked(TMethodUI *Sender);
    void DeleteClicked(TMethodUI *Sender);
    void MethodChanged(TMethodUI *Sender);
    void HeaderMenuRequested(TMethodUI *Sender, const QPoint &GlobalPos);

private:
    QVBoxLayout *FLayout = nullptr;
};
