#pragma once

// The side panel that shows the focused item: its name, folder and type,
// and every value known about it, grouped by source (all readers, each
// reader, the imported CSV data, the file facts of the tags, ExifTool), with
// a filter and the tag to type for the selected value. The group chosen is
// kept by name from item to item. A double click on a row hands its tag to
// the main window, which inserts it into the pattern field that has the focus.

#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TMetaData;
class TRenInfo;
class TTagParser;

class TfrmItemDetails : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmItemDetails(QWidget *Parent = nullptr);
    ~TfrmItemDetails() override;

    // The item to show, or none. The item shown already is not rebuilt.
    void SetItem(TRenInfo *Item);
    TRenInfo *Item() const { return FItem; }

    // The group names of the item shown, in the order of cbGroup.
    QStringList GroupNames() const;
    QString CurrentGroup() const;
    // Shows the group of that name; false when the item has none.
    bool SelectGroup(const QString &Name);
    // The lines of the group shown, "key=value", before the filter.
    const QStringList &Lines() const { return FLines; }
    // The tag for a row of the group shown ("<Model>", "<ExifTool:Model>",
    // "<DateTimeOriginal:yyyy-mm-dd_hh-nn-ss>"); empty for an empty key.
    QString TagForRow(const QString &Key, const QString &Value) const;
    // Runs the filter now (FilterTimer does it 200 ms after typing stops).
    void ApplyFilter();
    // How often the panel was filled for an item (a repeat focus does not count).
    int FillCount() const { return FFillCount; }
    void ApplyColors();

    QLabel *FileInfoFilename = nullptr;
    QLabel *FileInfoDirectory = nullptr;
    QLabel *FileInfoFiletype = nullptr;
    QLabel *imgFileIcon = nullptr;
    QWidget *pnlGroup = nullptr;
    QLabel *lblGroup = nullptr;
    QComboBox *cbGroup = nullptr;
    QLabel *lblFilter = nullptr;
    QLineEdit *edtFilter = nullptr;
    QTreeWidget *lstMetadata = nullptr;
    QWidget *pnlTag = nullptr;
    QLineEdit *edtTag = nullptr;
    QPushButton *btnCopyTag = nullptr;
    QWidget *pnlExifTool = nullptr;
    QLabel *lblExifToolWebsite = nullptr;
    QLabel *lblExifToolInfo = nullptr;
    QTimer *FilterTimer = nullptr;  // 200 ms, one shot, restarted by every key in edtFilter

signals:
    // A row was double-clicked: the tag to insert into the focused pattern field.
    void TagDoubleClicked(const QString &Tag);

protected:
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    enum TGroupKind
    {
        gkMetadata,
        gkReader,
        gkCsv,
        gkFile,
        gkExifTool
    };
    struct TGroup
    {
        QString Name;
        TGroupKind Kind = gkMetadata;
        TMetaData *Reader = nullptr;
    };
    void Fill();
    void Clear();
    void ShowGroup();
    void FillFileGroup();
    bool LoadExifTool();
    void RowSelected();
    void RetranslateTexts();

    TRenInfo *FItem = nullptr;
    bool FHasItem = false;
    QList<TGroup> FGroups;
    QStringList FLines;
    std::unique_ptr<TTagParser> FParser;  // the "File" group's values only
    int FFillCount = 0;
    bool FFilling = false;
};

// A reader's name in the group list: the class name upper-cased, without
// the leading "T" and a trailing "META" (TExif -> "EXIF", TJpegMeta -> "JPEG").
QString MetaReaderDisplayName(const TMetaData &Reader);
