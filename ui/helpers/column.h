#pragma once

// The grid's data columns and column sets. A column set is stored in the
// settings as a JSON array ("columns.files", "columns.folders"); the list
// exports, the column dialog and the CSV name import use the same sets.

#include <QAction>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>

class TBatchList;
class TRenInfo;

// What a column shows.
enum TColumnKind : quint8
{
    ckNone0 = 0,
    ckNone1 = 1,
    ckNone2 = 2,
    ckField = 3,             // a metadata or tag key
    ckError = 4,
    ckFilename = 5,
    ckNewFilename = 6,
    ckPath = 7,
    ckNewPath = 8,
    ckSize = 9,
    ckCreatedDate = 10,
    ckNewCreatedDate = 11,
    ckModifiedDate = 12,
    ckNewModifiedDate = 13,
    ckExtension = 14,
    ckIndex = 15,
};

enum TColumnAlignment : quint8 { caLeft = 0, caRight = 1 };

inline constexpr int ColumnMinWidth = 30;
inline constexpr int ColumnMaxWidth = 1000;

class TColumn
{
public:
    explicit TColumn(int Kind = ckFilename, const QString &Field = QString());
    static TColumn *CreateCopy(const TColumn &Column);
    void Assign(const TColumn &Column);

    // The caption in the current language; for kind 3 the field itself.
    QString Caption() const;
    int Kind() const { return FKind; }
    void SetKind(int Kind);
    const QString &Field() const { return FField; }
    void SetField(const QString &Field);
    // Columns whose values come from a run do not sort.
    bool Sortable() const;
    int Width() const { return FWidth; }
    void SetWidth(int Width);   // clamped to 30..1000
    TColumnAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TColumnAlignment Value) { FAlignment = Value; }

    QString GetText(const TRenInfo *Item) const;
    // The cell text, except Size, which sorts by the byte count.
    QString GetSortText(const TRenInfo *Item) const;

    // Raises ENimbrelException "Invalid column type: %d" for a kind outside 0..15.
    void LoadFromJSON(const nlohmann::ordered_json &Object);
    nlohmann::ordered_json ToJSON() const;

    // The English caption of a kind (empty for 0..3).
    static QString KindCaption(int Kind);

private:
    int FKind = ckFilename;
    QString FField;
    int FWidth = 150;
    TColumnAlignment FAlignment = caLeft;
};

// An ordered column set that owns its columns.
class TColumnList
{
public:
    TColumnList() = default;
    ~TColumnList();
    TColumnList(const TColumnList &) = delete;
    TColumnList &operator=(const TColumnList &) = delete;

    int Count() const { return int(FItems.size()); }
    TColumn *Get(int Index) const { return FItems.at(Index); }
    TColumn *operator[](int Index) const { return FItems.at(Index); }
    const QList<TColumn *> &Items() const { return FItems; }

    void Add(TColumn *Column);            // takes ownership
    void Insert(int Index, TColumn *Column);
    void Delete(int Index);               // frees the column
    void Move(int From, int To);
    void Clear();
    void Assign(const TColumnList &Source);   // deep copy

    // Clears, then one column per element. A null or non-array value leaves
    // the set unchanged. On an invalid column the set is left as it was and
    // the exception passes on.
    void LoadFromJSON(const nlohmann::ordered_json *Array);
    nlohmann::ordered_json ToJSON() const;

    // First column of that kind whose field equals Field (an empty Field
    // matches any); -1 when none.
    int IndexOfKind(int Kind, const QString &Field = QString()) const;
    TColumn *Find(int Kind, const QString &Field = QString()) const;

    void AddNewPathColumn();  // after "Path" (else "New Filename", else at the end), when there is none
    void RemoveNewPathColumn();   // the first one

    static TColumnList *CreateDefault(bool ForFolders);
    static TColumnList *CreateMinimal();
    void AssignMinimal();
    void AssignDefault(bool ForFolders);

private:
    QList<TColumn *> FItems;
};

// Sorts List by the column's sort text with the natural comparison; false
// (nothing done) when the column does not sort.
bool SortItemsByColumn(TBatchList &List, const TColumn &Column, bool Descending);

// The column sets of the two modes, held beside the settings object: read
// from its "columns.files" / "columns.folders" by LoadConfigColumns and
// written back by StoreConfigColumns, so every settings save holds them.
TColumnList &ConfigColumns(bool ForFolders);
// A stored set that cannot be read (an invalid column type) gives the
// minimal set; Error then holds the reason.
void LoadConfigColumns(QString *Error = nullptr);
void StoreConfigColumns();

// A menu entry that carries a column (column menus of the grid).
class TColumnMenuItem : public QAction
{
    Q_OBJECT
public:
    TColumnMenuItem(const TColumn &Column, QObject *Parent);
    TColumn &Column() { return FColumn; }

private:
    TColumn FColumn;
};
