#pragma once

// Small rename methods and a collision rule for the runner's tests and
// benchmark. The methods are inline so the benchmark can use them without
// the test-support library.

#include "core/RenInfo.h"
#include "engine/BatchMethod.h"
#include "engine/NameCollisionRule.h"

#include <QHash>
#include <QString>
#include <stdexcept>

// What the stand-ins below leave out: no tag text, nothing stored.
class TStubMethod : public TBatchMethod
{
public:
    QString GetTagText() const override { return QString(); }
    void LoadFromStrings(const QStringList &) override {}
    void SaveToStrings(QStringList &) const override {}
};

// Sets NewName from a map keyed by the item's current file name (name with
// extension); items not in the map keep their name.
class TMapNameMethod : public TStubMethod
{
public:
    TMapNameMethod() = default;
    explicit TMapNameMethod(QHash<QString, QString> Map) : NewNames(std::move(Map)) {}

    QHash<QString, QString> NewNames;
    int AppliedCount = 0;   // how often Apply ran

    QString GetDisplayName() const override { return QStringLiteral("Map"); }
    QString GetMethodId() const override { return QStringLiteral("testmap"); }
    QString GetTagText() const override { return TagText; }
    void Apply(const TRenInfoList &Items, bool) override
    {
        ++AppliedCount;
        for (TRenInfo *item : Items) {
            if (!Condition.IsMatch(item))
                continue;
            const QString name = item->Filename().mid(item->Filename().lastIndexOf(u'/') + 1);
            const auto it = NewNames.constFind(name);
            if (it != NewNames.constEnd())
                item->SetNewName(it.value());
        }
    }

    QString TagText;
};

// The base name becomes Prefix + the item's 1-based position, zero-padded
// to five digits; the extension stays (a stand-in for a tag pattern).
class TNumberPatternMethod : public TStubMethod
{
public:
    QString Prefix = QStringLiteral("img_");

    QString GetDisplayName() const override { return QStringLiteral("Pattern"); }
    QString GetMethodId() const override { return QStringLiteral("testpattern"); }
    QString GetTagText() const override { return Prefix; }
    void Apply(const TRenInfoList &Items, bool) override
    {
        for (qsizetype i = 0; i < Items.size(); ++i) {
            TRenInfo *item = Items.at(i);
            if (Condition.IsMatch(item))
                SetApplyToText(item, TApplyTo::Name, Prefix + QStringLiteral("%1").arg(i + 1, 5, 10, QChar(u'0')));
        }
    }
};

// Replaces every occurrence of Search (any letter case) in the whole NewName.
class TReplaceTextMethod : public TStubMethod
{
public:
    QString Search, ReplaceWith;

    QString GetDisplayName() const override { return QStringLiteral("Replace"); }
    QString GetMethodId() const override { return QStringLiteral("testreplace"); }
    QString GetTagText() const override { return ReplaceWith; }
    void Apply(const TRenInfoList &Items, bool) override
    {
        for (TRenInfo *item : Items) {
            if (!Condition.IsMatch(item))
                continue;
            QString name = item->NewName();
            name.replace(Search, ReplaceWith, Qt::CaseInsensitive);
            item->SetNewName(name);
        }
    }
};

// Upper- or lower-cases the base name.
class TCaseMethod : public TStubMethod
{
public:
    bool Upper = true;

    QString GetDisplayName() const override { return QStringLiteral("Case"); }
    QString GetMethodId() const override { return QStringLiteral("testcase"); }
    void Apply(const TRenInfoList &Items, bool) override
    {
        for (TRenInfo *item : Items) {
            if (!Condition.IsMatch(item))
                continue;
            const QString base = GetApplyToText(item, TApplyTo::Name);
            SetApplyToText(item, TApplyTo::Name, Upper ? base.toUpper() : base.toLower());
        }
    }
};

// Gives the items named in Names (file name with extension) the status Code,
// first error winning.
class TCodeMethod : public TStubMethod
{
public:
    QStringList Names;
    qint32 Code = 116;

    QString GetDisplayName() const override { return QStringLiteral("Code"); }
    QString GetMethodId() const override { return QStringLiteral("testcode"); }
    void Apply(const TRenInfoList &Items, bool) override
    {
        for (TRenInfo *item : Items) {
            const QString name = item->Filename().mid(item->Filename().lastIndexOf(u'/') + 1);
            if (Names.contains(name) && item->ErrorCode() < 101)
                item->SetErrorCode(Code);
        }
    }
};

// Sets the new modification (and optionally creation) date of every item.
class TDateMethod : public TStubMethod
{
public:
    TDateTime Modified = 0;
    TDateTime Created = 0;

    QString GetDisplayName() const override { return QStringLiteral("Date"); }
    QString GetMethodId() const override { return QStringLiteral("testdate"); }
    void Apply(const TRenInfoList &Items, bool) override
    {
        for (TRenInfo *item : Items) {
            if (Modified != 0)
                item->SetNewModifiedDate(Modified);
            if (Created != 0)
                item->SetNewCreatedDate(Created);
        }
    }
};

// Sets NewPath of every item to Folder (a stand-in for the output-folder method).
class TFolderMethod : public TStubMethod
{
public:
    QString Folder;

    QString GetDisplayName() const override { return QString(); }
    QString GetMethodId() const override { return QStringLiteral("outputfolder"); }
    QString GetTagText() const override { return Folder; }
    void Apply(const TRenInfoList &Items, bool) override
    {
        for (TRenInfo *item : Items)
            item->SetNewPath(Folder);
    }
};

// Raises from Apply, as a method with a bad stored value does.
class TThrowingMethod : public TStubMethod
{
public:
    QString GetDisplayName() const override { return QStringLiteral("Throw"); }
    QString GetMethodId() const override { return QStringLiteral("testthrow"); }
    void Apply(const TRenInfoList &, bool) override { throw std::runtime_error("Unknown ApplyTo (7)"); }
};

// Appends Separator and a three-digit number to this and every later item of
// the list that shares the item's target (letters A to Z folded), status 130.
class TAppendNumberTestRule : public TNameCollisionRule
{
public:
    int ResolveCount = 0;
    void Resolve(TRenInfo *Item, int Index) override;
};
