#pragma once

// Name-collision rules: what the batch runner does when an item's target
// exists on disk or is shared by several items. The runner hands the item to
// the current rule, which may change the new names of that item and of later
// items with the same target; the runner then checks the result again itself
// and reports 105 or 109 for what is still taken.
//
// A runner without a rule behaves as the "fail" rule: nothing is changed.
//
// Targets are compared folding only the letters A to Z. The rules that walk
// the later items (ignore, append number, append image sub second) visit
// marked and unmarked items alike. The two numbering rules leave an item
// that already failed (a status that is no success) as it is: giving it
// 130 would hide its error and let the batch rename it under a broken name.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <typeinfo>

class TBatchList;
class TRenInfo;

class TNameCollisionRule
{
public:
    TNameCollisionRule() = default;
    virtual ~TNameCollisionRule() = default;
    TNameCollisionRule(const TNameCollisionRule &) = delete;
    TNameCollisionRule &operator=(const TNameCollisionRule &) = delete;

    // Item is the item at position Index of Items.
    virtual void Resolve(TRenInfo *Item, int Index) = 0;

    // Which items Resolve may rename, so a caller that keeps items by target
    // updates only those: none, the item, the item and its later sharers
    // (as FindLaterSharers gives them), or any item of the list.
    enum TReach
    {
        rrNone,
        rrItem,
        rrSharers,
        rrAny
    };
    virtual TReach Reach() const { return rrAny; }

    // Set by a caller that can find them faster than a walk over Items: the
    // items after position Index whose target is Item's (A to Z folded), in
    // list order.
    std::function<QList<TRenInfo *>(TRenInfo *Item, int Index)> FindLaterSharers;

    TBatchList *Items = nullptr;                 // the run's list, not owned; set by the runner
    QString Separator = QStringLiteral("_");     // put between the name and what a rule appends
    QString Pattern;                             // tag pattern of the two pattern rules
};

// "fail": changes nothing; the runner reports 105 or 109.
class TNameCollisionRuleFail : public TNameCollisionRule
{
public:
    void Resolve(TRenInfo *Item, int Index) override;
    TReach Reach() const override { return rrNone; }
};

// "ignore": later items with the same target keep their current name and
// folder, with 127.
class TNameCollisionRuleIgnore : public TNameCollisionRule
{
public:
    void Resolve(TRenInfo *Item, int Index) override;
    TReach Reach() const override { return rrSharers; }
};

// "append_number": this and later items with the same target get
// Separator and 001, 002, ... before their extension, with 130.
class TNameCollisionRuleAppendNumber : public TNameCollisionRule
{
public:
    void Resolve(TRenInfo *Item, int Index) override;
    TReach Reach() const override { return rrSharers; }
};

// "append_imgsubsec": this and later items with the same target get
// Separator and their sub-second (two digits at least), with 130.
class TNameCollisionRuleAppendImgSubsec : public TNameCollisionRule
{
public:
    void Resolve(TRenInfo *Item, int Index) override;
    TReach Reach() const override { return rrSharers; }
};

// "append_pattern": this item gets Separator and the expanded Pattern
// before its extension, with 130. An invalid pattern changes nothing.
class TNameCollisionRuleAppendPattern : public TNameCollisionRule
{
public:
    void Resolve(TRenInfo *Item, int Index) override;
    TReach Reach() const override { return rrItem; }
};

// "newname": this item's base name becomes the expanded Pattern, with 130.
// An invalid pattern changes nothing.
class TNameCollisionRuleNewName : public TNameCollisionRule
{
public:
    void Resolve(TRenInfo *Item, int Index) override;
    TReach Reach() const override { return rrItem; }
};

// Makes a rule of one class.
using TNameCollisionRuleClass = std::unique_ptr<TNameCollisionRule> (*)();

struct TNameCollisionRuleEntry
{
    QString Caption;                           // current-language text when the manager was made
    QString Key;                               // "fail", "ignore", ...
    TNameCollisionRuleClass RuleClass = nullptr;
    const std::type_info *RuleType = nullptr;  // the class RuleClass makes
};

// The table of the six rules, in this order: fail, ignore, append_number,
// append_imgsubsec, append_pattern, newname. Every lookup that finds
// nothing, an index outside the table included, gives entry 0 ("fail").
class TNameCollisionRuleManager
{
public:
    static constexpr int RuleCount = 6;

    TNameCollisionRuleManager();   // reads the captions

    // A new rule of the entry's class with this manager's Separator and Pattern.
    std::unique_ptr<TNameCollisionRule> CreateRule(const TNameCollisionRuleEntry &Entry) const;
    // The entry whose key equals Key lower-cased.
    const TNameCollisionRuleEntry &GetEntryByKey(const QString &Key) const;
    const TNameCollisionRuleEntry &GetEntry(int Index) const;
    const TNameCollisionRuleEntry &GetEntryByRule(const TNameCollisionRule *Rule) const;
    int IndexOfRule(const TNameCollisionRule *Rule) const;
    int IndexOfKey(const QString &Key) const;
    QStringList GetCaptions() const;
    int Count() const { return RuleCount; }

    // What the window keeps for the current choice; empty at creation.
    QString Separator;
    QString Pattern;

private:
    TNameCollisionRuleEntry FEntries[RuleCount];
};
