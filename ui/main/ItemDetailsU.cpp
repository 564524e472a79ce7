/*
 * Shows one item's facts as filtered key and value rows and offers the tag that belongs to the
 * selected row. SetItem leads to Fill or Clear; Fill builds the group list and the combo box,
 * ShowGroup turns the chosen group into "key=value" lines, and ApplyFilter turns those lines into
 * rows. Selecting a row then passes through TagForRow into the tag field. The combo index is used
 * directly as an index into FGroups, so the two must be filled in the same order. The item is
 * borrowed and is used again on later clicks and group changes, so it must stay alive until
 * SetItem replaces it.
 */
#include "ui/main/ItemDetailsU.h"

#include "core/ExifToolItems.h"
#include "core/RenInfo.h"
#include "core/StuffDates.h"
#include "core/lang.h"
#include "engine/uTagParser.h"
#include "metadata/ExifToolUtil.h"
#include "metadata/metadata.h"
#include "platform/Exceptions.h"
#include "ui/helpers/GuiHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace {

// An empty translation falls back to the English text, so a caption does not go blank.
QString Text(const char *English)
{
    const QString E = QString::fromUtf8(English);
    const QString T = TLang::TranslateText(E);
    return T.isEmpty() ? E : T;
}

// The first "=" separates key and value, so a value may contain more of them: "Note=a=b" gives the
// key "Note" and, through ValueOf, the value "a=b". A line without "=" is all key and has an empty
// value.
QString KeyOf(const QString &Line)
{
    const qsizetype Eq = Line.indexOf(QLatin1Char('='));
    return Eq < 0 ? Line : Line.left(Eq);
}

QString ValueOf(const QString &Line)
{
    const qsizetype Eq = Line.indexOf(QLatin1Char('='));
    return Eq < 0 ? QString() : Line.mid(Eq + 1);
}

// Depth first, the reader itself not included.
void CollectChildren(const TMetaData &Reader, QList<TMetaData *> &Out)
{
    // A child is added before its own children. The merged group keeps the first line it meets for
    // a key, so this order decides which reader wins.
    for (const auto &Child : Reader.Children) {
        Out.append(Child.get());
        CollectChildren(*Child, Out);
    }
}

void OpenPath(const QString &Path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
}

// Parent does two jobs: it owns the label at first, and its eventFilter receives the label's
// clicks, so it must be the panel itself. Plain text format keeps a file name with angle brackets
// from being read as markup.
QLabel *LinkLabel(QWidget *Parent, const QString &Name)
{
    auto *L = new QLabel(Parent);
    L->setObjectName(Name);
    L->setCursor(Qt::PointingHandCursor);
    L->setTextFormat(Qt::PlainText);
    L->setTextInteractionFlags(Qt::NoTextInteraction);
    L->setWordWrap(true);
    QFont F = L->font();
    F.setUnderline(true);
    L->setFont(F);
    L->installEventFilter(Parent);
    return L;
}

}  // namespace

QString MetaReaderDisplayName(const TMetaData &Reader)
{
    // For a polymorphic class, typeid of a reference names the actual reader class, not the base
    // class.
    const char *Mangled = typeid(Reader).name();
    int Status = 0;
    char *Plain = abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status);
    QString Name = QString::fromLatin1(Status == 0 && Plain ? Plain : Mangled);
    // The demangler allocates its result with malloc, so it is released with free. On failure the
    // pointer is null, which free accepts.
    std::free(Plain);
    // Cuts off any namespace: "ns::TJpegMeta" becomes "TJpegMeta", then "JpegMeta", "JPEGMETA" and
    // finally "JPEG".
    const qsizetype Colon = Name.lastIndexOf(QLatin1Char(':'));
    if (Colon >= 0)
        Name = Name.mid(Colon + 1);
    if (Name.startsWith(QLatin1Char('T')))
        Name.remove(0, 1);
    Name = Name.toUpper();
    // The suffix is compared after upper-casing, so "Meta" matches as well. The size check keeps a
    // class called TMeta from ending up with an empty name.
    if (Name.endsWith(QLatin1String("META")) && Name.size() > 4)
        Name.chop(4);
    return Name;
}

TfrmItemDetails::TfrmItemDetails(QWidget *Parent)
    : QWidget(Parent)
    , FParser(std::make_unique<TTagParser>())
{
    setObjectName(QStringLiteral("frmItemDetails"));
    auto *V = new QVBoxLayout(this);
    V->setContentsMargins(4, 4, 4, 4);

    auto *Top = new QWidget(this);
    Top->setObjectName(QStringLiteral("pnlTop"));
    auto *TopL = new QGridLayout(Top);
    TopL->setContentsMargins(0, 0, 0, 4);
    imgFileIcon = new QLabel(Top);
    imgFileIcon->setObjectName(QStringLiteral("imgFileIcon"));
    imgFileIcon->setFixedSize(40, 40);
    // Created with the panel as parent so that the panel becomes the event filter; adding the
    // label to the grid then moves it under pnlTop, and the filter stays in place.
    FileInfoFilename = LinkLabel(this, QStringLiteral("FileInfoFilename"));
    QFont Bold = FileInfoFilename->font();
    Bold.setBold(true);
    FileInfoFilename->setFont(Bold);
    FileInfoDirectory = LinkLabel(this, QStringLiteral("FileInfoDirectory"));
    FileInfoFiletype = new QLabel(Top);
    FileInfoFiletype->setObjectName(QStringLiteral("FileInfoFiletype"));
    FileInfoFiletype->setCursor(Qt::PointingHandCursor);
    FileInfoFiletype->installEventFilter(this);
    TopL->addWidget(imgFileIcon, 0, 0, 3, 1, Qt::AlignTop);
    TopL->addWidget(FileInfoFilename, 0, 1);
    TopL->addWidget(FileInfoDirectory, 1, 1);
    TopL->addWidget(FileInfoFiletype, 2, 1);
    TopL->setColumnStretch(1, 1);
    V->addWidget(Top);

    pnlGroup = new QWidget(this);
    pnlGroup->setObjectName(QStringLiteral("pnlGroup"));
    auto *G = new QGridLayout(pnlGroup);
    G->setContentsMargins(0, 0, 0, 0);
    lblGroup = new QLabel(pnlGroup);
    cbGroup = new QComboBox(pnlGroup);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbGroup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbGroup->setMinimumContentsLength(10);
    lblGroup->setBuddy(cbGroup);
    lblFilter = new QLabel(pnlGroup);
    edtFilter = new QLineEdit(pnlGroup);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setClearButtonEnabled(true);
    lblFilter->setBuddy(edtFilter);
    G->addWidget(lblGroup, 0, 0);
    G->addWidget(cbGroup, 0, 1);
    G->addWidget(lblFilter, 1, 0);
    G->addWidget(edtFilter, 1, 1);
    G->setColumnStretch(1, 1);
    V->addWidget(pnlGroup);

    lstMetadata = new QTreeWidget(this);
    lstMetadata->setObjectName(QStringLiteral("lstMetadata"));
    lstMetadata->setColumnCount(2);
    lstMetadata->setRootIsDecorated(false);
    lstMetadata->setUniformRowHeights(true);
    lstMetadata->setAlternatingRowColors(true);
    lstMetadata->setSelectionBehavior(QAbstractItemView::SelectItems);
    lstMetadata->setContextMenuPolicy(Qt::CustomContextMenu);
    lstMetadata->header()->setStretchLastSection(true);
    lstMetadata->setColumnWidth(0, 130);
    V->addWidget(lstMetadata, 1);

    pnlTag = new QWidget(this);
    pnlTag->setObjectName(QStringLiteral("pnlTag"));
    auto *TagRow = new QHBoxLayout(pnlTag);
    TagRow->setContentsMargins(0, 0, 0, 0);
    edtTag = new QLineEdit(pnlTag);
    edtTag->setObjectName(QStringLiteral("edtTag"));
    edtTag->setReadOnly(true);
    btnCopyTag = new QPushButton(pnlTag);
    btnCopyTag->setObjectName(QStringLiteral("btnCopyTag"));
    btnCopyTag->setEnabled(false);
    TagRow->addWidget(edtTag, 1);
    TagRow->addWidget(btnCopyTag);
    V->addWidget(pnlTag);

    pnlExifTool = new QWidget(this);
    pnlExifTool->setObjectName(QStringLiteral("pnlExifTool"));
    auto *ExifL = new QVBoxLayout(pnlExifTool);
    ExifL->setContentsMargins(0, 0, 0, 0);
    lblExifToolWebsite = new QLabel(pnlExifTool);
    lblExifToolWebsite->setObjectName(QStringLiteral("lblExifToolWebsite"));
    // With this off, the label emits linkActivated instead of trying to open the placeholder
    // target "#" from its text.
    lblExifToolWebsite->setOpenExternalLinks(false);
    lblExifToolInfo = new QLabel(pnlExifTool);
    lblExifToolInfo->setWordWrap(true);
    ExifL->addWidget(lblExifToolWebsite);
    ExifL->addWidget(lblExifToolInfo);
    pnlExifTool->hide();
    V->addWidget(pnlExifTool);

    FilterTimer = new QTimer(this);
    FilterTimer->setObjectName(QStringLiteral("FilterTimer"));
    FilterTimer->setSingleShot(true);
    FilterTimer->setInterval(200);
    connect(FilterTimer, &QTimer::timeout, this, &TfrmItemDetails::ApplyFilter);
    // Starting a running timer restarts it, so the list is rebuilt once per pause in typing:
    // changes at 0, 100 and 150 ms lead to one run at about 350 ms.
    connect(edtFilter, &QLineEdit::textChanged, FilterTimer, qOverload<>(&QTimer::start));
    // FFilling keeps a combo box that is still being filled from showing a group; Fill calls
    // ShowGroup itself when it is done.
    connect(cbGroup, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (!FFilling)
            ShowGroup();
    });
    connect(lstMetadata, &QTreeWidget::currentItemChanged, this, &TfrmItemDetails::RowSelected);
    connect(lstMetadata, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Row) {
        const QString Tag = Row ? TagForRow(Row->text(0), Row->text(1)) : QString();
        if (!Tag.isEmpty())
            emit TagDoubleClicked(Tag);
    });
    connect(lstMetadata, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        QTreeWidgetItem *Row = lstMetadata->itemAt(At);
        if (!Row)
            return;
        // The row comes from the mouse position, the column from the current cell. Without a
        // current cell the column is -1, which is raised to 0.
        const QString Cell = Row->text(qMax(0, lstMetadata->currentColumn())).trimmed();
        QMenu Menu(this);
        Menu.addAction(Text("Copy"), this, [Cell] { QApplication::clipboard()->setText(Cell); });
        Menu.exec(lstMetadata->viewport()->mapToGlobal(At));
    });
    connect(btnCopyTag, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(edtTag->text()); });
    connect(lblExifToolWebsite, &QLabel::linkActivated, this,
        [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://exiftool.org/"))); });

    // These three calls touch widgets from all parts of the panel, so they come after the last one
    // has been created.
    RetranslateTexts();
    ApplyColors();
    Clear();
}

// Defined here, where TTagParser is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TfrmItemDetails::~TfrmItemDetails() = default;

void TfrmItemDetails::RetranslateTexts()
{
    lblGroup->setText(Text("Group:"));
    lblFilter->setText(Text("Filter:"));
    lstMetadata->setHeaderLabels({LangText("txttag"), LangText("txtvalue")});
    btnCopyTag->setText(Text("Copy"));
    lblExifToolInfo->setText(Text("ExifTool is an external program with support for more file formats."));
    ApplyColors();
    // With an item shown, this label holds its folder and must not be overwritten by the notice.
    if (!FHasItem)
        FileInfoDirectory->setText(Text("Select a file to show details"));
}

// The link colour is part of the label's rich text, so a change of colours means building the text
// again. The translated caption is escaped because it is placed inside HTML.
void TfrmItemDetails::ApplyColors()
{
    const bool Dark = TAppGuiHelper::Colors().DarkMode;
    const QString Link = Text("ExifTool website");
    lblExifToolWebsite->setText(Dark
            ? QStringLiteral("<a href=\"#\">%1</a>").arg(Link.toHtmlEscaped())
            : QStringLiteral("<a href=\"#\" style=\"color:#0000ff\">%1</a>").arg(Link.toHtmlEscaped()));
}

void TfrmItemDetails::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        RetranslateTexts();
    QWidget::changeEvent(Event);
}

// Handles mouse releases on the three header labels while an item is set, then passes the event
// on, so the labels still receive it. The folder label opens a path only above three characters,
// which leaves out "/" and "C:/"; the file type label opens the item's folder whatever its length.
bool TfrmItemDetails::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonRelease && FItem) {
        if (Watched == FileInfoFilename)
            OpenPath(FItem->Filename());
        else if (Watched == FileInfoDirectory || Watched == FileInfoFiletype) {
            // A root such as "/" is not opened.
            if (FItem->Path().size() > 3 || Watched == FileInfoFiletype)
                OpenPath(FItem->Path());
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TfrmItemDetails::SetItem(TRenInfo *Item)
{
    // The constructor shows the empty state, so none after none is a repeat too.
    if (Item == FItem)
        return;
    // Set before Fill, which reads the item through this member. Items are compared by address, so
    // handing in the same item after its contents changed does not refresh the panel.
    FItem = Item;
    FHasItem = Item != nullptr;
    if (Item)
        Fill();
    else
        Clear();
}

// Brings the panel to its empty state. Emptying the combo box also forgets the chosen group, so
// the next item starts with the first group again.
void TfrmItemDetails::Clear()
{
    FileInfoFilename->clear();
    FileInfoDirectory->setText(Text("Select a file to show details"));
    // A notice, not a link, while there is no item.
    QFont Plain = FileInfoDirectory->font();
    Plain.setUnderline(false);
    FileInfoDirectory->setFont(Plain);
    FileInfoDirectory->setCursor(Qt::ArrowCursor);
    FileInfoFiletype->clear();
    imgFileIcon->clear();
    FLines.clear();
    // The groups hold raw pointers to the metadata readers of the item, so they must not outlast
    // it.
    FGroups.clear();
    {
        // Without the blocker, emptying the combo box would run ShowGroup in the middle of the
        // clean-up.
        const QSignalBlocker Block(cbGroup);
        cbGroup->clear();
    }
    lstMetadata->clear();
    edtTag->clear();
    btnCopyTag->setEnabled(false);
    pnlGroup->hide();
    pnlTag->hide();
    pnlExifTool->hide();
}

void TfrmItemDetails::Fill()
{
    ++FFillCount;
    TRenInfo &I = *FItem;
    const QFileInfo Info(I.Filename());
    // A root such as "/" has no file name part, so its whole path is shown instead.
    FileInfoFilename->setText(Info.fileName().isEmpty() ? I.Filename() : Info.fileName());
    FileInfoDirectory->setText(I.Path());
    QFont Link = FileInfoDirectory->font();
    Link.setUnderline(true);
    FileInfoDirectory->setFont(Link);
    FileInfoDirectory->setCursor(Qt::PointingHandCursor);
    FileInfoFiletype->setText(I.FileTypeDescription());
    static QFileIconProvider Icons;
    static QMimeDatabase Mimes;
    const QIcon Fallback = Icons.icon(I.isFile() ? QFileIconProvider::File : QFileIconProvider::Folder);
    // The type is taken from the extension alone, so the file is not opened for its icon. The
    // plain file icon steps in when the icon theme has none for the type.
    const QIcon Icon = I.isFile()
        ? QIcon::fromTheme(Mimes.mimeTypeForFile(I.Filename(), QMimeDatabase::MatchExtension).iconName(), Fallback)
        : Fallback;
    imgFileIcon->setPixmap(Icon.pixmap(32, 32));

    // Must be read before FGroups is cleared: CurrentGroup finds the name through FGroups, so
    // afterwards it would be empty and the user's choice lost.
    const QString Before = CurrentGroup();
    FGroups.clear();
    // This group is added even when the item has no metadata; the reader is then null and
    // ShowGroup leaves the lines empty.
    FGroups.append({QStringLiteral("Metadata"), gkMetadata, I.MetaData()});
    // Separate reader groups are added only when there are nested readers, as a single reader
    // would just repeat the merged group. With a nested TExif the list gains "Metadata: EXIF", and
    // the outer reader gets its own entry if it has values.
    if (TMetaData *Reader = I.MetaData(); Reader && Reader->Children.Count() > 0) {
        if (!Reader->Values.IsEmpty())
            FGroups.append({QStringLiteral("Metadata: ") + I.FileTypeDescription(), gkReader, Reader});
        QList<TMetaData *> Children;
        CollectChildren(*Reader, Children);
        for (TMetaData *Child : Children)
            FGroups.append({QStringLiteral("Metadata: ") + MetaReaderDisplayName(*Child), gkReader, Child});
    }
    if (!I.FCsvValues.isEmpty())
        FGroups.append({QStringLiteral("CSV"), gkCsv, nullptr});
    FGroups.append({LangText("txtfile"), gkFile, nullptr});
    if (ExifToolCanRead(I))
        FGroups.append({QStringLiteral("ExifTool"), gkExifTool, nullptr});

    int Select = 0;
    {
        FFilling = true;
        const QSignalBlocker Block(cbGroup);
        cbGroup->clear();
        for (int i = 0; i < FGroups.size(); ++i) {
            cbGroup->addItem(FGroups.at(i).Name);
            // Readers of the same class give equal names; the test on Select keeps the first
            // match. If the new item lacks the earlier group, index 0 stays selected.
            if (!Before.isEmpty() && FGroups.at(i).Name == Before && Select == 0)
                Select = i;
        }
        cbGroup->setCurrentIndex(Select);
        FFilling = false;
    }
    pnlGroup->show();
    pnlTag->show();
    // The combo's signals were blocked above, so the group has to be shown by this direct call.
    ShowGroup();
}

QStringList TfrmItemDetails::GroupNames() const
{
    QStringList R;
    for (const TGroup &G : FGroups)
        R.append(G.Name);
    return R;
}

QString TfrmItemDetails::CurrentGroup() const
{
    const int I = cbGroup->currentIndex();
    return I >= 0 && I < FGroups.size() ? FGroups.at(I).Name : QString();
}

bool TfrmItemDetails::SelectGroup(const QString &Name)
{
    const int I = int(GroupNames().indexOf(Name));
    if (I < 0)
        return false;
    // Setting the index it already has makes the combo box emit nothing, so the group is shown
    // directly; otherwise the change signal does it.
    if (I == cbGroup->currentIndex())
        ShowGroup();
    else
        cbGroup->setCurrentIndex(I);
    return true;
}

void TfrmItemDetails::ShowGroup()
{
    const int Index = cbGroup->currentIndex();
    FLines.clear();
    // With no item or no valid index, the filter runs on empty lines, which clears the rows and
    // the tag.
    if (!FItem || Index < 0 || Index >= FGroups.size()) {
        ApplyFilter();
        return;
    }
    const TGroup &G = FGroups.at(Index);
    pnlExifTool->setVisible(G.Kind == gkExifTool);
    switch (G.Kind) {
    case gkExifTool:
        // ExifTool is read only when its group is shown, so moving through items in other groups
        // does not wait for it. After a failure the lines stay empty and the "no data" row
        // appears.
        if (LoadExifTool())
            FLines = MetaDataToStringList(FItem->ExifToolValues());
        break;
    case gkCsv:
        // The numbering starts at 1: the values "a" and "b" become "Csv:1=a" and "Csv:2=b".
        for (int i = 0; i < FItem->FCsvValues.size(); ++i)
            FLines.append(QStringLiteral("Csv:%1=").arg(i + 1) + FItem->FCsvValues.at(i));
        break;
    case gkFile: FillFileGroup(); break;
    case gkReader:
        if (G.Reader)
            FLines = MetaDataToStringList(G.Reader->Values);
        break;
    case gkMetadata:
        if (G.Reader) {
            // The list starts with the outer reader, since CollectChildren leaves out the one it
            // is given; its values therefore win over those of nested readers.
            QList<TMetaData *> Readers {G.Reader};
            CollectChildren(*G.Reader, Readers);
            QSet<QString> Keys;
            for (TMetaData *R : Readers)
                for (const QString &Line : MetaDataToStringList(R->Values)) {
                    // Keys are compared in lower case: after "Model=A" from the outer reader, a
                    // nested "model=B" is dropped.
                    const QString Key = MetaAsciiLower(KeyOf(Line));
                    if (Keys.contains(Key))
                        continue;
                    Keys.insert(Key);
                    FLines.append(Line);
                }
            // Sorted only after merging, because the reader order decides which duplicate is kept.
            FLines.sort(Qt::CaseInsensitive);
        }
        break;
    }
    ApplyFilter();
}

bool TfrmItemDetails::LoadExifTool()
{
    // An item already marked as loaded is not read again when its group is chosen once more.
    if (FItem->FExifToolLoaded)
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString Error;
    try {
        TExifToolUtil Util;
        ReadExifToolItems(Util, {FItem});
    } catch (const ENimbrelException &E) {
        Error = E.Message();
    } catch (const std::exception &E) {
        Error = QString::fromLocal8Bit(E.what());
    }
    // Undoes the single override set above, and does so before the error box opens, so the box
    // does not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!Error.isEmpty()) {
        // Shown like the application's handler shows errors; the panel stays usable.
        TAppGuiHelper::ShowError(this, QStringLiteral("ExifTool: ") + Error);
        return false;
    }
    return true;
}

void TfrmItemDetails::FillFileGroup()
{
    TRenInfo &I = *FItem;
    // Key is the text shown in the row, and the offered tag is built from it; Tag is what the
    // parser evaluates for the value. Rows marked FilesOnly are left out for folders, so a file
    // gets eleven rows and a folder seven.
    struct TRow
    {
        const char *Key;
        const char *Tag;
        bool FilesOnly;
    };
    static const TRow Rows[] = {
        {"FileType", "filetype", false},
        {"FolderName", "folder name", false},
        {"MediaType", "mediatype", false},
        {"Name", "name", false},
        {"Ext", "ext", false},
        {"DateCreated", "date created", false},
        {"TimeCreated", "time created", false},
        {"FileSize", "filesize", true},
        {"FileSize Text", "filesize text", true},
        {"DateModified", "date modified", true},
        {"TimeModified", "time modified", true},
    };
    for (const TRow &R : Rows) {
        if (R.FilesOnly && !I.isFile())
            continue;
        const QString Key = QString::fromLatin1(R.Key);
        QString Value;
        // Caught for each row, so one failing tag does not cost the others. Its row is still
        // added, with an empty value unless one of the two substitutes below applies.
        try {
            Value = FParser->EvaluateTag(QString::fromLatin1(R.Tag), {}, 0, I);
        } catch (...) {
            // A tag that cannot give its value here shows the item's own fact.
            if (Key == QLatin1String("FileType"))
                Value = I.FileTypeDescription();
            else if (Key == QLatin1String("MediaType"))
                Value = I.MediaType();
        }
        FLines.append(Key + QLatin1Char('=') + Value);
    }
}

void TfrmItemDetails::ApplyFilter()
{
    // A direct call makes a pending timer run pointless; if it fired later, it would rebuild the
    // list and lose the selection.
    FilterTimer->stop();
    lstMetadata->clear();
    edtTag->clear();
    btnCopyTag->setEnabled(false);
    if (FLines.isEmpty()) {
        // The "no data" row is for an item whose group has no lines. Without an item the list
        // stays empty, as it does when the filter matches nothing.
        if (FItem)
            lstMetadata->addTopLevelItem(new QTreeWidgetItem({LangText("txtnodata")}));
        return;
    }
    // The filter ignores case and outer spaces and is matched against the whole line, so "iso=1"
    // finds "ISO=100".
    const QString Filter = edtFilter->text().trimmed().toLower();
    QList<QTreeWidgetItem *> Rows;
    for (const QString &Line : FLines)
        if (Filter.isEmpty() || Line.toLower().contains(Filter))
            Rows.append(new QTreeWidgetItem({KeyOf(Line), ValueOf(Line)}));
    lstMetadata->addTopLevelItems(Rows);
}

QString TfrmItemDetails::TagForRow(const QString &Key, const QString &Value) const
{
    if (Key.isEmpty())
        return QString();
    if (CurrentGroup() == QLatin1String("ExifTool"))
        return QStringLiteral("<ExifTool:") + Key + QLatin1Char('>');
    // The date format is added only if the key mentions a date or time and the value also parses
    // as one. A key such as "ExposureTime" therefore gets the plain tag when its value is not a
    // date.
    const QString Lower = Key.toLower();
    if ((Lower.contains(QLatin1String("date")) || Lower.contains(QLatin1String("time")))
        && ParseDateTimeText(Value) > 0)
        return QLatin1Char('<') + Key + QStringLiteral(":yyyy-mm-dd_hh-nn-ss>");
    return QLatin1Char('<') + Key + QLatin1Char('>');
}

// Reads the current row from the list itself; with no current row, the tag field is emptied and
// the copy button disabled.
void TfrmItemDetails::RowSelected()
{
    QTreeWidgetItem *Row = lstMetadata->currentItem();
    // The "No data" line has no value column and gives no tag.
    const QString Tag = Row && FItem && !FLines.isEmpty() ? TagForRow(Row->text(0), Row->text(1)) : QString();
    edtTag->setText(Tag);
    btnCopyTag->setEnabled(!Tag.isEmpty());
}
