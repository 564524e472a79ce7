/*
 * Looks up method kinds by id, legacy name, caption or object class, and makes methods from them.
 * Lookups and registration share one table, built on first use and only ever added to, so a
 * creator set through RegisterMethodKind is what CreateMethodOfKind runs from then on. The table
 * has no lock: registration must not overlap with its use on another thread.
 */
#include "engine/MethodRegistry.h"

#include "core/lang.h"
#include "engine/BatchMethod_Add.h"
#include "engine/BatchMethod_List.h"
#include "engine/BatchMethod_ListReplace.h"
#include "engine/BatchMethod_Move.h"
#include "engine/BatchMethod_NewCase.h"
#include "engine/BatchMethod_NewName.h"
#include "engine/BatchMethod_Remove.h"
#include "engine/BatchMethod_Renumber.h"
#include "engine/BatchMethod_Script.h"
#include "engine/BatchMethod_Swap.h"
#include "engine/BatchMethod_Timestamp.h"
#include "engine/BatchMethod_Trim.h"
#include "engine/Batchmethod_RemovePattern.h"
#include "engine/Batchmethod_Replace.h"

namespace {

// With TMethod void the row has an empty Create and a void Type: the kind can be found and listed,
// but CreateMethodOfKind refuses it.
template <class TMethod>
TMethodClassInfo Row(const char *Id, const char *Legacy, const char *Caption, bool SeparatorBefore = false)
{
    TMethodClassInfo info;
    info.MethodId = QString::fromLatin1(Id);
    info.LegacyClassName = QString::fromLatin1(Legacy);
    info.CaptionEntry = Caption;
    info.InMenu = true;
    info.SeparatorBefore = SeparatorBefore;
    if constexpr (!std::is_void_v<TMethod>) {
        info.Create = [] { return std::unique_ptr<TBatchMethod>(new TMethod); };
        // MethodKindOf compares this with an object's own class, so Create must make exactly
        // TMethod and not a class derived from it.
        info.Type = typeid(TMethod);
    }
    return info;
}

// The rows are named here, not by registration objects in the methods'
// modules: a static library drops an object file nothing references, and its
// registration with it.
std::deque<TMethodClassInfo> &Kinds()
{
    // Adding at the back of a deque leaves the existing elements where they are, so TMethodClass
    // pointers handed out before a registration stay valid; a growing vector would move them.
    static std::deque<TMethodClassInfo> kinds {
        Row<TBatchMethodNewName>("newname", "TRenMethod_NewName", "methodname_newname"),
        Row<TBatchMethodNewCase>("newcase", "TRenMethod_NewCase", "methodname_newcase"),
        Row<TBatchMethodMove>("move", "TRenMethod_Move", "methodname_move"),
        Row<TBatchMethodRemove>("remove", "TRenMethod_Remove", "methodname_remove"),
        Row<TBatchMethodRemovePattern>("removepattern", "TRenMethod_RemovePattern", "methodname_removepattern"),
        Row<TBatchMethodRenumber>("renumber", "TRenMethod_Renumber", "methodname_renumber"),
        Row<TBatchMethodReplace>("replace", "TRenMethod_Replace", "methodname_replace"),
        Row<TBatchMethodAdd>("add", "TRenMethod_Add", "methodname_add"),
        Row<TBatchMethodList>("list", "TRenMethod_List", "methodname_list"),
        Row<TBatchMethodListReplace>("listreplace", "TRenMethod_ListReplace", "methodname_listreplace"),
        Row<TBatchMethodSwap>("swap", "TRenMethod_Swap", "methodname_swap"),
        Row<TBatchMethodTrim>("trim", "TRenMethod_Trim", "methodname_trim"),
        Row<TBatchMethodTimestamp>("timestamp", "TRenMethod_Timestamp", "methodname_timestamp", true),
        Row<TBatchMethodScript>("script", "TRenMethod_Script", "methodname_script", true),
    };
    return kinds;
}

TMethodClassInfo *KindById(const QString &MethodId)
{
    for (TMethodClassInfo &info : Kinds())
        if (info.MethodId == MethodId)
            return &info;
    return nullptr;
}

}  // namespace

QString TMethodClassInfo::Caption() const
{
    return CaptionEntry ? LangText(CaptionEntry) : QString();
}

const std::deque<TMethodClassInfo> &MethodKinds()
{
    return Kinds();
}

TMethodClass MethodKindById(const QString &MethodId)
{
    return KindById(MethodId);
}

TMethodClass FindMethodKind(const QString &Identifier)
{
    // Ids and legacy names are tried over the whole table first, so a caption that reads "move"
    // cannot hide the kind with that id. The isEmpty test keeps an empty Identifier from matching
    // a kind added at run time, whose legacy name is empty.
    for (const TMethodClassInfo &info : Kinds())
        if (info.MethodId == Identifier || (!info.LegacyClassName.isEmpty() && info.LegacyClassName == Identifier))
            return &info;
    // Display names last: they change with the language.
    for (const TMethodClassInfo &info : Kinds())
        if (info.CaptionEntry && info.Caption() == Identifier)
            return &info;
    return nullptr;
}

TMethodClass MethodKindOf(const TBatchMethod &Method)
{
    // A void Type never matches, as no object has that type, so a kind whose creator was set at
    // run time gives null here.
    const std::type_index type = typeid(Method);
    for (const TMethodClassInfo &info : Kinds())
        if (info.Type == type)
            return &info;
    return nullptr;
}

void RegisterMethodKind(const QString &MethodId, TBatchMethodCreator Creator)
{
    TMethodClassInfo *info = KindById(MethodId);
    if (!info) {
        Kinds().emplace_back();
        info = &Kinds().back();
        info->MethodId = MethodId;
    }
    // On a built-in kind this replaces the creator but keeps the caption, legacy name and menu
    // place.
    info->Create = std::move(Creator);
    // A class registered at run time names its own id.
    info->Type = typeid(void);
}

std::unique_ptr<TBatchMethod> CreateMethodOfKind(const QString &Identifier)
{
    const TMethodClass info = Identifier.isEmpty() ? nullptr : FindMethodKind(Identifier);
    std::unique_ptr<TBatchMethod> method;
    if (info && info->Create)
        method = info->Create();
    // Covers an unknown name, a kind without a creator and a creator that returned null, so the
    // caller gets an object or an exception.
    if (!method)
        throw EMethodSetError(QStringLiteral("Unknown method (%1)").arg(Identifier));
    return method;
}
