#pragma once

// The method kinds: one row each (method id, the previous version's class
// name, the catalogue entry of its caption, how to make one), in the order of
// the "add method" menus. The method-set files, the method index and the
// method objects themselves (their id and display name) all read these rows,
// so a new method is one row in MethodRegistry.cpp.
//
// The window's frame factory keys its own table by the same ids
// (MethodKindById), so the engine holds no window code.

#include "platform/Exceptions.h"

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <typeindex>

class TBatchMethod;

// "Unknown method (%s)", "Invalid method-set file ...".
class EMethodSetError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

using TBatchMethodCreator = std::function<std::unique_ptr<TBatchMethod>()>;

// One method kind.
struct TMethodClassInfo
{
    QString MethodId;  // "newname"
    QString LegacyClassName;  // "TRenMethod_NewName"; empty for kinds added at run time
    const char *CaptionEntry = nullptr;  // catalogue entry of the display name, or null
    TBatchMethodCreator Create;  // empty while the kind has no class
    bool InMenu = false;  // listed by the method index
    bool SeparatorBefore = false;  // the menus put a separator in front of it
    std::type_index Type = typeid(void);  // the class Create makes; void when it is not known

    // The display name in the current language (empty without an entry).
    QString Caption() const;
};
// Stands for a method class reference: null for none.
using TMethodClass = const TMethodClassInfo *;

// Every kind, menu order first, then the kinds added at run time (stable addresses).
const std::deque<TMethodClassInfo> &MethodKinds();
// The kind with exactly this method id, or null.
TMethodClass MethodKindById(const QString &MethodId);
// The kind an identifier names: a method id, a previous-version class name
// or the display name in the current language, compared exactly; or null.
TMethodClass FindMethodKind(const QString &Identifier);
// The kind whose Create makes objects of Method's class, or null.
TMethodClass MethodKindOf(const TBatchMethod &Method);
// Sets how the kind MethodId is created; an unknown id is added as a new
// kind (no legacy name, no caption, not in the menus).
void RegisterMethodKind(const QString &MethodId, TBatchMethodCreator Creator);
// A new method of the kind Identifier names (as FindMethodKind); raises
// EMethodSetError("Unknown method (%s)") for anything else and for a kind
// without a class.
std::unique_ptr<TBatchMethod> CreateMethodOfKind(const QString &Identifier);
