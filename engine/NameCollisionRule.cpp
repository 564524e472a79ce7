/*
 * Resolves clashes between target names by changing the new name, new path or status code of
 * items. The manager translates between a rule's index, key, caption and class, and makes rule
 * objects that carry copies of its Separator and Pattern. Rules that reach later items find them
 * through ForEachSharing, while the two pattern rules change only the item passed in. No rule
 * tests whether the name it makes is free, so the caller has to check again after Resolve.
 */
#include "engine/NameCollisionRule.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffFileOps.h"
#include "core/StuffText.h"
#include "core/lang.h"
#include "engine/BatchMethod.h"
#include "engine/uTagParser.h"

#include <typeindex>

namespace {

// Targets compare folding only A to Z, as the runner's duplicate keys do.
QString FoldedTarget(const TRenInfo *Item)
{
    // In one folder A.txt and a.txt share a target, while Ä.txt and ä.txt do not.
    return LowerCaseAZ(Item->GetNewFullPath());
}

// Base, Separator, Suffix and the extension of the item's new name.
void AppendToName(TRenInfo *Item, const QString &Separator, const QString &Suffix)
{
    const QString &name = Item->NewName();
    Item->SetNewName(NameBase(name) + Separator + Suffix + NameExtension(name));
}

// The later items that share Item's target, starting with Item itself.
template <class F>
void ForEachSharing(const TNameCollisionRule &Rule, TRenInfo *Item, int Index, bool IncludeItem, F &&Visit)
{
    if (Rule.FindLaterSharers) {
        // Found before Item is renamed, as the walk below compares with its target from before.
        const QList<TRenInfo *> later = Rule.FindLaterSharers(Item, Index);
        if (IncludeItem)
            Visit(Item);
        for (TRenInfo *other : later)
            Visit(other);
        return;
    }
    TBatchList *Items = Rule.Items;
    // Taken before the first Visit, which may rename Item: compared with its target after that,
    // the later sharers would no longer match.
    const QString target = FoldedTarget(Item);
    if (!Items) {
        if (IncludeItem)
            Visit(Item);
        return;
    }
    for (int i = IncludeItem ? Index : Index + 1; i < Items->Count(); ++i) {
        TRenInfo *other = Items->GetItem(i);
        // Item is recognised by its address, as its target may have changed by now. The others are
        // compared before their own visit, so they still have their old target.
        if (other == Item ? IncludeItem : FoldedTarget(other) == target)
            Visit(other);
    }
}

// The normalised pattern when it validates, else empty with Ok false.
QString ValidPattern(const QString &Pattern, bool &Ok)
{
    TTagParser &parser = TagParser();
    const QString pattern = parser.Normalize(Pattern);
    // The normalised text is checked because that is the text the callers expand. They must test
    // Ok before using it.
    Ok = TTagParser::Validate(pattern) == scOk;
    return pattern;
}

// Each instance has the same function type whatever class it makes, so the manager's table can
// hold them as plain pointers.
template <class T> std::unique_ptr<TNameCollisionRule> MakeRule()
{
    return std::make_unique<T>();
}

} // namespace

void TNameCollisionRuleFail::Resolve(TRenInfo *Item, int Index)
{
    Q_UNUSED(Item);
    Q_UNUSED(Index);
}

void TNameCollisionRuleIgnore::Resolve(TRenInfo *Item, int Index)
{
    // Item itself is left out and keeps the contested target. If items 1, 2 and 3 share it and
    // item 1 is resolved, 2 and 3 go back to their current name and folder.
    ForEachSharing(*this, Item, Index, false, [](TRenInfo *other) {
        other->SetNewName(ExtractFileName(other->Filename()));
        other->SetNewPath(other->Path());
        other->SetErrorCode(127);
    });
}

void TNameCollisionRuleAppendNumber::Resolve(TRenInfo *Item, int Index)
{
    // Counts only the items that get a number. If three items share a.jpg and the second has
    // failed, the first and third become a_001.jpg and a_002.jpg. Three digits are the minimum
    // width: the thousandth item gets 1000.
    int n = 1;
    ForEachSharing(*this, Item, Index, true, [&](TRenInfo *other) {
        if (!IsSuccessCode(other->ErrorCode()))
            return;
        AppendToName(other, Separator, QStringLiteral("%1").arg(n++, 3, 10, QChar(u'0')));
        other->SetErrorCode(130);
    });
}

void TNameCollisionRuleAppendImgSubsec::Resolve(TRenInfo *Item, int Index)
{
    ForEachSharing(*this, Item, Index, true, [&](TRenInfo *other) {
        if (!IsSuccessCode(other->ErrorCode()))
            return;
        // Equal sub-seconds leave the items sharing a target: two items with 7 both get 07
        // appended.
        AppendToName(other, Separator, QStringLiteral("%1").arg(other->Subsecond(), 2, 10, QChar(u'0')));
        other->SetErrorCode(130);
    });
}

void TNameCollisionRuleAppendPattern::Resolve(TRenInfo *Item, int Index)
{
    bool ok = false;
    const QString pattern = ValidPattern(Pattern, ok);
    if (!ok)
        return;
    // The pattern is expanded before the name changes, so its tags see the item as it was before
    // the append.
    AppendToName(Item, Separator, TagParser().Expand(pattern, Index, *Item));
    Item->SetErrorCode(130);
}

void TNameCollisionRuleNewName::Resolve(TRenInfo *Item, int Index)
{
    bool ok = false;
    const QString pattern = ValidPattern(Pattern, ok);
    if (!ok)
        return;
    // Must be read before SetNewName replaces the name, since the pattern supplies only the base.
    // Separator plays no part in this rule.
    const QString ext = NameExtension(Item->NewName());
    Item->SetNewName(TagParser().Expand(pattern, Index, *Item) + ext);
    Item->SetErrorCode(130);
}

// --- the manager

TNameCollisionRuleManager::TNameCollisionRuleManager()
    : FEntries{
        {LangText("txtnamecollisionrule_fail"), QStringLiteral("fail"), &MakeRule<TNameCollisionRuleFail>,
         &typeid(TNameCollisionRuleFail)},
        {LangText("txtnamecollisionrule_ignore"), QStringLiteral("ignore"), &MakeRule<TNameCollisionRuleIgnore>,
         &typeid(TNameCollisionRuleIgnore)},
        {LangText("txtnamecollisionrule_appendnumber"), QStringLiteral("append_number"),
         &MakeRule<TNameCollisionRuleAppendNumber>, &typeid(TNameCollisionRuleAppendNumber)},
        {LangText("txtnamecollisionrule_appendimgsubsec"), QStringLiteral("append_imgsubsec"),
         &MakeRule<TNameCollisionRuleAppendImgSubsec>, &typeid(TNameCollisionRuleAppendImgSubsec)},
        {LangText("txtnamecollisionrule_appendpattern"), QStringLiteral("append_pattern"),
         &MakeRule<TNameCollisionRuleAppendPattern>, &typeid(TNameCollisionRuleAppendPattern)},
        {LangText("txtnamecollisionrule_newname"), QStringLiteral("newname"), &MakeRule<TNameCollisionRuleNewName>,
         &typeid(TNameCollisionRuleNewName)},
    }
{
}

std::unique_ptr<TNameCollisionRule> TNameCollisionRuleManager::CreateRule(const TNameCollisionRuleEntry &Entry) const
{
    std::unique_ptr<TNameCollisionRule> rule = Entry.RuleClass ? Entry.RuleClass() : FEntries[0].RuleClass();
    // Overwrites the rule's own "_" default even when empty, which is how the manager starts.
    // Items and FindLaterSharers are left for the caller to set before Resolve.
    rule->Separator = Separator;
    rule->Pattern = Pattern;
    return rule;
}

int TNameCollisionRuleManager::IndexOfKey(const QString &Key) const
{
    const QString key = Key.toLower();
    for (int i = 0; i < RuleCount; ++i)
        if (FEntries[i].Key == key)
            return i;
    // The same result as for "fail", so callers cannot tell an unknown key from that one.
    return 0;
}

const TNameCollisionRuleEntry &TNameCollisionRuleManager::GetEntryByKey(const QString &Key) const
{
    return FEntries[IndexOfKey(Key)];
}

const TNameCollisionRuleEntry &TNameCollisionRuleManager::GetEntry(int Index) const
{
    return FEntries[Index >= 0 && Index < RuleCount ? Index : 0];
}

int TNameCollisionRuleManager::IndexOfRule(const TNameCollisionRule *Rule) const
{
    if (!Rule)
        return 0;
    // The object's own class counts: a class derived from one of the six rules is not recognised
    // and gives 0.
    const std::type_index type(typeid(*Rule));
    for (int i = 0; i < RuleCount; ++i)
        if (std::type_index(*FEntries[i].RuleType) == type)
            return i;
    return 0;
}

const TNameCollisionRuleEntry &TNameCollisionRuleManager::GetEntryByRule(const TNameCollisionRule *Rule) const
{
    return FEntries[IndexOfRule(Rule)];
}

QStringList TNameCollisionRuleManager::GetCaptions() const
{
    // In table order, so a position in this list is valid for GetEntry.
    QStringList captions;
    for (const TNameCollisionRuleEntry &entry : FEntries)
        captions.append(entry.Caption);
    return captions;
}
