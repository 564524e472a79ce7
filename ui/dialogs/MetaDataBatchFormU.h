#pragma once

// Writes one metadata field into the file of every item through ExifTool
// (form "Batch write metadata"), one row per item, and reads each written
// field back.
//
// Decisions:
// - ExifTool never runs on the window thread: the first read of the items'
//   values and every row's write and read-back run on a worker thread, the
//   window stays responsive and "Cancel" is checked before each row.
// - A failed write (ExifTool error, time limit, a value with a line break)
//   is shown on its row; ExifTool leaves the file as it was. The batch stops
//   there and the error is reported as the program reports errors, without
//   the summary.
// - The rows are TMetaDataBatchPanel; both classes live in this module.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QThread;
class QVBoxLayout;
class TMetaDataBatchForm;
class TRenInfo;

class TMetaDataBatchPanel : public QWidget
{
    Q_OBJECT
public:
    TMetaDataBatchPanel(TMetaDataBatchForm *Form, TRenInfo *Item, QWidget *Parent);

    TRenInfo *Item() const { return FItem; }
    QString FieldName;

    void LoadValue();
    void Lock();
    QString NewValue() const;
    void SetNewValue(const QString &Value);
    QString CurrentValue() const;
    QString Status() const;
    void SetStatus(const QString &Text);
    void SetOkStatus(const QString &Text);
    void SetErrorStatus(const QString &Text);
    // Raises ENimbrelException "Index not found for self" when not a row of the form.
    int IndexOfSelf() const;
    void CopyValueToAll();
    void CopyValueToAllAbove();
    void CopyValueToAllBelow();

    QLineEdit *edtName = nullptr, *edtCurrent = nullptr, *edtNew = nullptr;
    QPushButton *btnAction = nullptr;
    QMenu *mnuRow = nullptr;
    QLabel *lblRowStatus = nullptr;

private:
    TMetaDataBatchForm *FForm;
    TRenInfo *FItem;
};

class TMetaDataBatchForm : public QDialog
{
    Q_OBJECT
public:
    // Items: the list's items (not owned).
    TMetaDataBatchForm(const QList<TRenInfo *> &Items, QWidget *Parent = nullptr);
    ~TMetaDataBatchForm() override;

    const QList<TMetaDataBatchPanel *> &Rows() const { return FRows; }
    QString FieldName() const { return FFieldName; }
    // ExifTool runs on the worker (the values' read or a row's write).
    bool Busy() const { return FWorker != nullptr; }
    bool Running() const { return FRunning; }
    bool Done() const { return FDone; }

    void cbMetaDataFieldSelect(const QString &Text);
    void RunBatch();
    void btnCancelBatchClick() { FCancel = true; }

    QLabel *lblMetadataField = nullptr, *lblInfo = nullptr, *lblDesc = nullptr;
    QComboBox *cbMetaDataField = nullptr;
    QPushButton *btnStart = nullptr, *btnCancelBatch = nullptr, *btnClose = nullptr;
    QProgressBar *pbProgress = nullptr;
    QScrollArea *ScrollBox1 = nullptr;

    int Processed = 0, OkCount = 0, Unchanged = 0, Errors = 0;

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void reject() override;

private:
    void FormShow();
    void ValuesRead();
    void NextRow();
    void RowWritten();
    void FinishBatch(const QString &Error);
    void StartWorker(std::function<void()> Work, void (TMetaDataBatchForm::*Done)());

    QList<TRenInfo *> FItems;
    QList<TMetaDataBatchPanel *> FRows;
    QStringList FWritable;
    QString FFieldName;
    bool FCancel = false, FShown = false, FRunning = false, FDone = false;
    int FRow = 0;
    QThread *FWorker = nullptr;
    QVBoxLayout *FRowsLayout = nullptr;
    struct TWorkResult;
    TWorkResult *FResult = nullptr;
};
