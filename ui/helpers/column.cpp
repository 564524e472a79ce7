/*
 * Turns batch items into cell text, one column at a time, and keeps the ordered column sets that
 * decide what is shown. Captions, cell text and sort keys all follow from a column's kind number.
 * A set owns its columns through raw pointers, so deleting from, clearing or reloading a set ends
 * the life of pointers handed out earlier by Get, Find or Items. LoadConfigColumns fills the two
 * program-wide sets from the settings, and StoreConfigColumns has to run before a save for later
 * changes to reach the file.
 */
#include "ui/helpers/column.h"

#include "core/BatchList.h"
#include "platform/Exceptions.h"
#include "core/RenInfo.h"
#include "core/Stuff.h"
#include "core/lang.h"
#include "core/uConfig.h"

#include <algorithm>

using nlohmann::ordered_json;

namespace {

QString Translated(const QString &English)
{
    if (English.isEmpty())
        return English;
    const QString T = TLang::TranslateText(English);
    // An empty translation falls back to English, so a gap in the language texts does not leave a
    // caption blank.
    return T.isEmpty() ? English : T;
}

} // namespace

// ---------------------------------------------------------------- TColumn

TColumn::TColumn(int Kind, const QString &Field) : FKind(Kind), FField(Field) {}

TColumn *TColumn::CreateCopy(const TColumn &Column)
{
    auto *C = new TColumn();
    C->Assign(Column);
    return C;
}

void TColumn::Assign(const TColumn &Column)
{
    FKind = Column.FKind;
    FField = Column.FField;
    FWidth = Column.FWidth;
    FAlignment = Column.FAlignment;
}

QString TColumn::KindCaption(int Kind)
{
    switch (Kind) {
    case ckError: return QStringLiteral("Error");
    case ckFilename: return QStringLiteral("Filename");
    case ckNewFilename: return QStringLiteral("New Filename");
    case ckPath: return QStringLiteral("Path");
    case ckNewPath: return QStringLiteral("New Path");
    case ckSize: return QStringLiteral("Size");
    case ckCreatedDate: return QStringLiteral("Created Date");
    case ckNewCreatedDate: return QStringLiteral("New Created Date");
    case ckModifiedDate: return QStringLiteral("Modified Date");
    case ckNewModifiedDate: return QStringLiteral("New Modified Date");
    case ckExtension: return QStringLiteral("Extension");
    case ckIndex: return QStringLiteral("Index");
    default: return QString();
    }
}

QString TColumn::Caption() const
{
    if (FKind == ckField)
        return FField;
    return Translated(KindCaption(FKind));
}

void TColumn::SetKind(int Kind) { FKind = Kind; }
void TColumn::SetField(const QString &Field) { FField = Field; }

bool TColumn::Sortable() const
{
    switch (FKind) {
    case 0: case ckField: case ckFilename: case ckPath: case ckSize: case ckCreatedDate:
    case ckModifiedDate: case ckExtension: case ckIndex:
        return true;
    default:
        return false;
    }
}

void TColumn::SetWidth(int Width) { FWidth = std::clamp(Width, ColumnMinWidth, ColumnMaxWidth); }

QString TColumn::GetText(const TRenInfo *Item) const
{
    if (!Item)
        return QString();
    switch (FKind) {
    case ckField: return Item->GetMetaValue(FField);
    case ckError: return Item->ErrorText();
    // A file's extension is kept apart from Name(), so the two are joined; any other item shows
    // Name() alone.
    case ckFilename: return Item->isFile() ? Item->Name() + Item->Extension() : Item->Name();
    // New names, paths and dates appear for checked items only; an unchecked row gets empty cells
    // there.
    case ckNewFilename: return Item->Checked() ? Item->NewName() : QString();
    case ckPath: return Item->Path();
    case ckNewPath: return Item->Checked() ? Item->NewPath() : QString();
    case ckSize: return Item->SizeText();
    case ckCreatedDate: return Item->CreatedDateText();
    case ckNewCreatedDate: return Item->Checked() ? Item->NewCreatedDateText() : QString();
    case ckModifiedDate: return Item->ModifiedDateText();
    case ckNewModifiedDate: return Item->Checked() ? Item->NewModifiedDateText() : QString();
    case ckExtension: return Item->Extension();
    // The stored index counts from zero, so index 0 shows as 1.
    case ckIndex: return QString::number(qint64(Item->FOriginalIndex) + 1);
    default: return QString();
    }
}

QString TColumn::GetSortText(const TRenInfo *Item) const
{
    if (Item && FKind == ckSize)
        return QString::number(Item->Size());
    return GetText(Item);
}

void TColumn::LoadFromJSON(const ordered_json &Object)
{
    // -1 stands for a non-object, a missing type or a non-integer type, so all three fail the
    // range check below. That check comes before any member is written: a rejected element leaves
    // the column as it was, and the lookups after it can rely on Object being an object.
    long long Kind = -1;
    if (Object.is_object()) {
        auto It = Object.find("type");
        if (It != Object.end() && It->is_number_integer())
            Kind = It->get<long long>();
    }
    if (Kind < 0 || Kind > 15)
        throw ENimbrelException(QStringLiteral("Invalid column type: %1").arg(Kind));
    FKind = int(Kind);
    FField.clear();
    if (auto It = Object.find("field"); It != Object.end() && It->is_string())
        FField = QString::fromStdString(It->get<std::string>());
    int W = 100;
    if (auto It = Object.find("width"); It != Object.end() && It->is_number()) {
        const double D = It->get<double>();
        // Converting a double beyond the int range is undefined, so the value is cut first and
        // SetWidth narrows it afterwards: 5e12 becomes 1000000000 and ends as 1000, while 12.7
        // becomes 12 and ends as 30.
        W = D < -1e9 ? -1000000000 : D > 1e9 ? 1000000000 : int(D);
    }
    SetWidth(W);
    FAlignment = caLeft;
    if (auto It = Object.find("align"); It != Object.end() && It->is_string() && It->get<std::string>() == "right")
        FAlignment = caRight;
}

ordered_json TColumn::ToJSON() const
{
    ordered_json O = ordered_json::object();
    O["type"] = FKind;
    // An empty field and left alignment are omitted because LoadFromJSON restores both when the
    // keys are absent. The width is always written, since a missing one would load as 100.
    if (!FField.isEmpty())
        O["field"] = FField.toStdString();
    O["width"] = FWidth;
    if (FAlignment == caRight)
        O["align"] = "right";
    return O;
}

// ------------------------------------------------------------ TColumnList

TColumnList::~TColumnList() { Clear(); }

void TColumnList::Add(TColumn *Column) { FItems.append(Column); }

void TColumnList::Insert(int Index, TColumn *Column)
{
    // Positions outside the set are pulled to the nearest end: with 4 columns, -1 inserts at 0 and
    // 9 appends.
    FItems.insert(std::clamp(Index, 0, Count()), Column);
}

void TColumnList::Delete(int Index)
{
    // RemoveNewPathColumn relies on this check, as it passes -1 when there is no such column.
    if (Index < 0 || Index >= Count())
        return;
    delete FItems.takeAt(Index);
}

void TColumnList::Move(int From, int To)
{
    if (From < 0 || From >= Count() || To < 0 || To >= Count() || From == To)
        return;
    // To is the column's final position: moving 0 to 2 in A, B, C gives B, C, A.
    FItems.move(From, To);
}

void TColumnList::Clear()
{
    // qDeleteAll frees the columns but leaves the dead pointers in the list, so it must be emptied
    // too.
    qDeleteAll(FItems);
    FItems.clear();
}

void TColumnList::Assign(const TColumnList &Source)
{
    // Without this test a self-assignment would free the very columns it is about to copy.
    if (&Source == this)
        return;
    Clear();
    for (const TColumn *C : Source.FItems)
        FItems.append(TColumn::CreateCopy(*C));
}

void TColumnList::LoadFromJSON(const ordered_json *Array)
{
    if (!Array || !Array->is_array())
        return;
    // The new set is built aside, and the old one is freed only after every element has loaded. A
    // column joins Loaded before it is parsed, so the cleanup also frees the one whose element
    // threw.
    QList<TColumn *> Loaded;
    try {
        for (const auto &Element : *Array) {
            auto *C = new TColumn();
            Loaded.append(C);
            C->LoadFromJSON(Element);
        }
    } catch (...) {
        qDeleteAll(Loaded);
        throw;
    }
    Clear();
    FItems = Loaded;
}

ordered_json TColumnList::ToJSON() const
{
    ordered_json A = ordered_json::array();
    for (const TColumn *C : FItems)
        A.push_back(C->ToJSON());
    return A;
}

int TColumnList::IndexOfKind(int Kind, const QString &Field) const
{
    for (int I = 0; I < Count(); ++I)
        if (FItems[I]->Kind() == Kind && (Field.isEmpty() || FItems[I]->Field() == Field))
            return I;
    return -1;
}

TColumn *TColumnList::Find(int Kind, const QString &Field) const
{
    const int I = IndexOfKind(Kind, Field);
    return I < 0 ? nullptr : FItems[I];
}

void TColumnList::AddNewPathColumn()
{
    if (IndexOfKind(ckNewPath) >= 0)
        return;
    // Beside the path it changes, as in the default set: at the end of a wide
    // set it would lie off the right edge of the grid.
    int At = IndexOfKind(ckPath);
    if (At < 0)
        At = IndexOfKind(ckNewFilename);
    // In the minimal set Path is at 2, so New Path goes in at 3 and Error moves to 4.
    if (At < 0)
        Add(new TColumn(ckNewPath));
    else
        Insert(At + 1, new TColumn(ckNewPath));
}

void TColumnList::RemoveNewPathColumn() { Delete(IndexOfKind(ckNewPath)); }

void TColumnList::AssignDefault(bool ForFolders)
{
    Clear();
    for (int K : {ckFilename, ckNewFilename, ckPath, ckNewPath, ckError})
        Add(new TColumn(K));
    // Files end up with 12 columns, folders with 10, lacking Extension and Size.
    if (!ForFolders)
        Add(new TColumn(ckExtension));
    for (int K : {ckCreatedDate, ckNewCreatedDate, ckModifiedDate, ckNewModifiedDate, ckIndex})
        Add(new TColumn(K));
    if (!ForFolders) {
        auto *Size = new TColumn(ckSize);
        Size->SetAlignment(caRight);
        Add(Size);
    }
}

TColumnList *TColumnList::CreateDefault(bool ForFolders)
{
    auto *L = new TColumnList();
    L->AssignDefault(ForFolders);
    return L;
}

void TColumnList::AssignMinimal()
{
    Clear();
    for (int K : {ckFilename, ckNewFilename, ckPath, ckError})
        Add(new TColumn(K));
}

TColumnList *TColumnList::CreateMinimal()
{
    auto *L = new TColumnList();
    L->AssignMinimal();
    return L;
}

// ------------------------------------------------------------------ sorting

bool SortItemsByColumn(TBatchList &List, const TColumn &Column, bool Descending)
{
    if (!Column.Sortable())
        return false;
    // The texts are read once per item, not once per comparison.
    QHash<TRenInfo *, QString> Keys;
    Keys.reserve(List.Count());
    for (TRenInfo *Item : List.Items())
        Keys.insert(Item, Column.GetSortText(Item));
    List.Sort([&](TRenInfo *A, TRenInfo *B) {
        // Negating keeps a tie at 0, so descending order turns round unequal pairs only.
        const int R = NaturalCompare(Keys.value(A), Keys.value(B));
        return Descending ? -R : R;
    });
    return true;
}

// ------------------------------------------------------- the stored sets

TColumnList &ConfigColumns(bool ForFolders)
{
    static TColumnList Files, Folders;
    static bool Filled = false;
    // The first call gives both sets the minimal columns, so a caller gets a usable set even
    // before LoadConfigColumns has run.
    if (!Filled) {
        Filled = true;
        Files.AssignMinimal();
        Folders.AssignMinimal();
    }
    return ForFolders ? Folders : Files;
}

void LoadConfigColumns(QString *Error)
{
    TConfig &C = Config();
    const ordered_json *Sources[2] = {&C.ColumnsFiles, &C.ColumnsFolders};
    // Index 1 is the folder set, matching the order of Sources. Each set has its own try block, so
    // a bad file set does not keep the folder set from loading; if both fail, Error holds the
    // second message.
    for (int I = 0; I < 2; ++I) {
        TColumnList &Set = ConfigColumns(I == 1);
        try {
            Set.LoadFromJSON(Sources[I]);
        } catch (const std::exception &E) {
            // A failed load keeps the previous columns, so the minimal set has to be put in
            // explicitly.
            Set.AssignMinimal();
            if (Error)
                *Error = QString::fromUtf8(E.what());
        }
    }
}

void StoreConfigColumns()
{
    Config().ColumnsFiles = ConfigColumns(false).ToJSON();
    Config().ColumnsFolders = ConfigColumns(true).ToJSON();
}

// --------------------------------------------------------- menu entries

TColumnMenuItem::TColumnMenuItem(const TColumn &Column, QObject *Parent)
    : QAction(Column.Caption(), Parent)
{
    // The entry holds its own copy and does not depend on the set the column came from. Its text
    // was taken from Caption() once and does not follow changes made through Column().
    FColumn.Assign(Column);
}
