#pragma once

// Editor of the list method: a text editor of new names, one per line,
// with commands that load a text list, save it, and fill it from the names
// of the items in the main window's list.

#include "ui/dialogs/MethodHeaderFrameU.h"

#include <functional>

class QPushButton;
class QsciScintilla;
class TApplyToPanel;
class TBatchList;
class TBatchMethodList;

class TMethodFrameList : public TMethodFrameKind<TMethodFrameList>
{
    Q_OBJECT

public:
    explicit TMethodFrameList(QWidget *Parent = nullptr);
    QString GetSummary() const override { return QString(); }
    TBatchMethodList *Method() const;
    void RefreshColors() override;

    // The main window's current item list, for "Populate list" (frames never
    // reach the main window themselves).
    static std::function<const TBatchList *()> CurrentItems;
    // A list file larger than this is refused, not read.
    static constexpr qint64 MaxListFileSize = qint64(16) << 20;

    QWidget *pnlEditor = nullptr;
    QsciScintilla *NewNames = nullptr;
    QWidget *pnlButtons = nullptr;
    QPushButton *btnLoad = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnPopulate = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

    void btnLoadClick();
    void btnSaveClick();
    void btnPopulateClick();
    // The editor's lines (a last line break adds no empty line).
    QStringList Lines() const;
    // Reads FileName into the editor: folder parts are dropped. False (with
    // a message box) when it cannot be read.
    bool LoadList(const QString &FileName);
    // Asks before replacing an existing file; false when nothing was written.
    bool SaveList(const QString &FileName);
    // The line Populate gives an item.
    static QString PopulateLine(const class TRenInfo &Item, int ApplyTo);

protected:
    void LoadControls() override;
    void StoreControls() override;
};
