/*
 * Evaluates four JavaScript texts in order in one new QuickJS context: the prelude, the
 * pre-script, the wrapped item function and the loop over the items. Script code holds proxies
 * that carry an index, and each native function turns that index back into an item of the run kept
 * in State(). Execute therefore fills State() before the engine starts, because the natives, the
 * interrupt handler and the poll hook find the run only there. Time checks from both hooks end in
 * TimeIsUp, and engine exceptions become text in TakeException.
 */
#include "engine/BatchMethod_Script_QuickJS.h"

#include "core/RenInfo.h"
#include "core/StuffDates.h"
#include "engine/uTagParser.h"

#include <QDir>
#include <QElapsedTimer>
#include <cmath>
#include <exception>
#include <quickjs.h>

// Our hook in the engine's regular-expression matcher and indexed reads
// (added by the build): nonzero stops what runs there.
extern "C" int (*lre_poll_hook)(void *opaque);

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Shared by the whole process. Current is set from the start of Execute to its end and so doubles
// as the "running" flag. Execute resets the error, the log and the clock for each run but leaves
// Pump alone, so a pump set once serves later runs too.
struct TRunState
{
    TBatchMethod_Script_QuickJS *Current = nullptr;  // the run the native functions address
    QString LastError, LastStack;
    QStringList Log;
    bool LogFull = false;
    bool TimedOut = false;
    QElapsedTimer Clock;
    qint64 TimeLimit = 0;
    std::function<void()> Pump;
    // Clock reading of the last pump in milliseconds. It returns to 0 together with the clock, so
    // the first pump of a run is due after 50 ms.
    qint64 LastPump = 0;
    bool Pumping = false;
};

TRunState &State()
{
    // Built on the first call, so it does not depend on the order in which static objects of other
    // source files are set up.
    static TRunState state;
    return state;
}

void AddLogLine(const QString &Line)
{
    TRunState &s = State();
    if (s.Log.size() < TBatchMethod_Script_QuickJS::MaxLogLines) {
        s.Log.append(Line);
    } else if (!s.LogFull) {
        s.LogFull = true;
        s.Log.append(QStringLiteral("Script log full: %1 lines, later lines are left out")
                         .arg(TBatchMethod_Script_QuickJS::MaxLogLines));
    }
}

// The cap is tested before and after the append. With 99990 characters stored, a line of 50 is
// still added whole (100042 with its line break), the notice follows, and later calls return at
// the first test.
void AddItemLogLine(TRenInfo *Item, const QString &Line)
{
    QString &log = Item->FScriptLog;
    if (log.size() >= TBatchMethod_Script_QuickJS::MaxItemLogChars)
        return;
    log += Line + CRLF;
    if (log.size() >= TBatchMethod_Script_QuickJS::MaxItemLogChars)
        log += QStringLiteral("(item log full, later lines are left out)") + CRLF;
}

// Text of a value; false (with the engine's exception pending) when it
// cannot be converted, such as a symbol or a throwing toString.
// Only the first MaxBytes of UTF-8 are taken: the engine's memory limit
// does not cover our copies.
bool ToText(JSContext *Ctx, JSValueConst Value, QString &Text, size_t MaxBytes = size_t(1) << 20)
{
    size_t len = 0;
    const char *s = JS_ToCStringLen(Ctx, &len, Value);
    if (!s)
        return false;
    // The cut counts bytes, so it can split a multi-byte character, which then shows as a
    // replacement character. The text is copied here because the engine's buffer is given back on
    // the next line.
    Text = QString::fromUtf8(s, qsizetype(qMin(len, MaxBytes)));
    JS_FreeCString(Ctx, s);
    return true;
}

JSValue NewString(JSContext *Ctx, const QString &Text)
{
    const QByteArray utf8 = Text.toUtf8();
    // The length is passed along, so a NUL inside the text does not end the string early.
    return JS_NewStringLen(Ctx, utf8.constData(), size_t(utf8.size()));
}

// The index argument as a position in the current run's list, or -1.
qsizetype IndexArg(JSContext *Ctx, int Argc, JSValueConst *Argv)
{
    const TBatchMethod_Script_QuickJS *run = State().Current;
    // Only true numbers are taken. Converting an object would call its valueOf, which is script
    // code.
    if (!run || Argc < 1 || !JS_IsNumber(Argv[0]))
        return -1;
    double d = -1;
    // Written as !(d >= 0) so that NaN is refused along with negative numbers, and all tests come
    // before the cast to an integer. For a list of 3 items, 2 is accepted while 3, 2.5 and NaN
    // give -1.
    if (JS_ToFloat64(Ctx, &d, Argv[0]) != 0 || !(d >= 0) || d >= double(run->Items.size()) || std::floor(d) != d)
        return -1;
    return qsizetype(d);
}

// The item the first argument addresses when at least MinArgs were given.
TRenInfo *ItemArg(JSContext *Ctx, int Argc, JSValueConst *Argv, int MinArgs)
{
    if (Argc < MinArgs)
        return nullptr;
    const qsizetype index = IndexArg(Ctx, Argc, Argv);
    // An index of 0 or more proves that Current is set, since IndexArg returns -1 without a run.
    return index < 0 ? nullptr : State().Current->Items.at(index);
}

// Native functions must not let a C++ exception run through the engine's C frames.
template <typename F> JSValue Guarded(JSContext *Ctx, F Body)
{
    // A C++ exception becomes a JavaScript one, which the script may catch or which ends the text
    // being evaluated. The message goes through "%s" so that percent signs in it are not read as
    // formatting.
    try {
        return Body();
    } catch (const std::exception &e) {
        return JS_ThrowInternalError(Ctx, "%s", e.what());
    } catch (...) {
        return JS_ThrowInternalError(Ctx, "%s", "unknown error");
    }
}

// The first argument is the item index, and the others are joined with ", " into one line. An
// index of -1, which the prelude passes while there is no current item, reaches the run's log but
// no item's log.
JSValue NativeAppLog(JSContext *Ctx, JSValueConst, int Argc, JSValueConst *Argv)
{
    return Guarded(Ctx, [&]() -> JSValue {
        if (Argc < 2 || !State().Current)
            return JS_UNDEFINED;
        QString line;
        for (int i = 1; i < Argc; ++i) {
            QString text;
            if (!ToText(Ctx, Argv[i], text))
                return JS_EXCEPTION;
            if (i > 1)
                line += QStringLiteral(", ");
            line += text;
            // Stops the joining as soon as the cap is passed, so a call with very many arguments
            // does not first build the whole text.
            if (line.size() > TBatchMethod_Script_QuickJS::MaxLogLineChars)
                break;
        }
        if (line.size() > TBatchMethod_Script_QuickJS::MaxLogLineChars)
            line = line.left(TBatchMethod_Script_QuickJS::MaxLogLineChars) + QStringLiteral(" (cut)");
        AddLogLine(line);
        if (TRenInfo *item = ItemArg(Ctx, Argc, Argv, 2))
            AddItemLogLine(item, line);
        return JS_UNDEFINED;
    });
}

JSValue NativeParseTags(JSContext *Ctx, JSValueConst, int Argc, JSValueConst *Argv)
{
    return Guarded(Ctx, [&]() -> JSValue {
        TRenInfo *item = ItemArg(Ctx, Argc, Argv, 2);
        if (!item)
            return JS_UNDEFINED;
        QString text;
        if (!ToText(Ctx, Argv[1], text))
            return JS_EXCEPTION;
        TTagParser &parser = TagParser();
        return NewString(Ctx, parser.Expand(parser.Normalize(text), qint32(IndexArg(Ctx, Argc, Argv)), *item));
    });
}

JSValue NativeExifToolValue(JSContext *Ctx, JSValueConst, int Argc, JSValueConst *Argv)
{
    return Guarded(Ctx, [&]() -> JSValue {
        TRenInfo *item = ItemArg(Ctx, Argc, Argv, 2);
        if (!item)
            return JS_UNDEFINED;
        QString tag;
        if (!ToText(Ctx, Argv[1], tag))
            return JS_EXCEPTION;
        return NewString(Ctx, item->ExifToolValue(tag));
    });
}

JSValue NativeMetadata(JSContext *Ctx, JSValueConst, int Argc, JSValueConst *Argv)
{
    return Guarded(Ctx, [&]() -> JSValue {
        TRenInfo *item = ItemArg(Ctx, Argc, Argv, 2);
        if (!item)
            return JS_UNDEFINED;
        QString field;
        if (!ToText(Ctx, Argv[1], field))
            return JS_EXCEPTION;
        return NewString(Ctx, item->GetMetaValue(field));
    });
}

// A date of 0 or below reaches the script as null, so a script can test for a missing date.
JSValue DateValue(JSContext *Ctx, TDateTime Value)
{
    return Value > 0 ? NewString(Ctx, FormatDateTimeISO(Value)) : JS_NULL;
}

JSValue NativeRenInfoProperty(JSContext *Ctx, JSValueConst, int Argc, JSValueConst *Argv)
{
    return Guarded(Ctx, [&]() -> JSValue {
        TRenInfo *item = ItemArg(Ctx, Argc, Argv, 2);
        // Symbols (Symbol.toPrimitive and the like) name no item property.
        if (!item || JS_IsSymbol(Argv[1]))
            return JS_UNDEFINED;
        QString name;
        if (!ToText(Ctx, Argv[1], name))
            return JS_EXCEPTION;
        // Lower case makes item.newName and item.NEWNAME the same property.
        name = name.toLower();
        if (name == u"name")
            return NewString(Ctx, item->Name());
        if (name == u"newname")
            return NewString(Ctx, item->NewName());
        if (name == u"path")
            return NewString(Ctx, item->Path());
        if (name == u"newpath")
            return NewString(Ctx, item->NewPath());
        if (name == u"ext" || name == u"extension")
            return NewString(Ctx, item->Extension());
        if (name == u"newext")
            return NewString(Ctx, item->NewExt());
        if (name == u"newbasename")
            return NewString(Ctx, item->NewBasename());
        if (name == u"filename")
            return NewString(Ctx, item->Filename());
        if (name == u"errormessage")
            return NewString(Ctx, item->ErrorMessage());
        if (name == u"errorcode")
            return JS_NewInt32(Ctx, item->ErrorCode());
        if (name == u"size")
            return JS_NewInt64(Ctx, item->Size());
        if (name == u"isimage")
            return JS_NewBool(Ctx, item->IsImage());
        if (name == u"isvideo")
            return JS_NewBool(Ctx, item->IsVideo());
        if (name == u"isaudio")
            return JS_NewBool(Ctx, item->IsAudio());
        if (name == u"isdocument")
            return JS_NewBool(Ctx, item->IsDocument());
        if (name == u"gpsexists")
            return JS_NewBool(Ctx, item->GpsExists());
        if (name == u"mediatype")
            return NewString(Ctx, item->MediaType());
        if (name == u"mediadate")
            return DateValue(Ctx, item->MediaDate());
        if (name == u"modifieddate")
            return DateValue(Ctx, item->ModifiedDate());
        if (name == u"createddate")
            return DateValue(Ctx, item->CreatedDate());
        // Any name not matched above is looked up as a metadata field, in lower case, so a
        // mistyped property gives that lookup's text and not undefined.
        return NewString(Ctx, item->GetMetaValue(name));
    });
}

// The result goes back to the proxy's set trap. True reports the write as done, so writes to
// properties other than newname and newpath are dropped without an error even in strict code.
// Undefined, for a bad index, counts as a refused write.
JSValue NativeSetRenInfoProperty(JSContext *Ctx, JSValueConst, int Argc, JSValueConst *Argv)
{
    return Guarded(Ctx, [&]() -> JSValue {
        TRenInfo *item = ItemArg(Ctx, Argc, Argv, 3);
        if (!item)
            return JS_UNDEFINED;
        if (JS_IsSymbol(Argv[1]))
            return JS_TRUE;
        QString name, value;
        if (!ToText(Ctx, Argv[1], name))
            return JS_EXCEPTION;
        name = name.toLower();
        if (name != u"newname" && name != u"newpath")
            return JS_TRUE;
        // The value is converted only once the name is accepted, so assigning a symbol to an
        // ignored property does not throw.
        if (!ToText(Ctx, Argv[2], value))
            return JS_EXCEPTION;
        if (name == u"newname")
            item->SetNewName(value);
        else
            item->SetNewPath(ScriptNewPath(value, item->Path()));
        return JS_TRUE;
    });
}

// TimedOut latches: after the first hit the answer stays true for the rest of the run, and the
// message is written and logged once. For 200 items the limit is 200 * 10 + 3000 = 5000 ms, and
// reaching exactly 5000 already counts as up.
bool TimeIsUp()
{
    TRunState &s = State();
    if (s.TimedOut)
        return true;
    const qint64 elapsed = s.Clock.elapsed();
    if (elapsed < s.TimeLimit)
        return false;
    s.TimedOut = true;
    s.LastError = QStringLiteral("Script timeout: Running time: %1ms").arg(elapsed);
    s.Log.append(s.LastError);  // also past the log's cap: it says why the run ended
    return true;
}

void PumpEvents()
{
    TRunState &s = State();
    if (!s.Pump || s.Pumping)
        return;
    const qint64 now = s.Clock.elapsed();
    if (now - s.LastPump < TBatchMethod_Script_QuickJS::PumpInterval)
        return;
    // Noted before the pump runs, so the pump's own duration counts towards the interval. A pump
    // that took 200 ms is due again at the next interrupt.
    s.LastPump = now;
    s.Pumping = true;
    try {
        s.Pump();
    } catch (...) {
        // Nothing may pass through the engine's C frames.
    }
    // Reached after a throwing pump as well; otherwise one exception would switch off pumping from
    // then on.
    s.Pumping = false;
}

int InterruptHandler(JSRuntime *, void *)
{
    // A nonzero result makes the engine abort the script. The time is asked again after the pump,
    // which runs on the same clock and may have used up what was left.
    if (TimeIsUp())
        return 1;
    PumpEvents();
    return TimeIsUp() ? 1 : 0;
}

// Called at every backtrack of a regular expression and every indexed read
// of the array built-ins: the clock is read only now and then.
int EnginePoll(void *)
{
    static unsigned calls = 0;
    // The mask lets every 4096th call read the clock. After a timeout each call goes straight to
    // TimeIsUp, so a matcher that keeps asking is stopped at once. Events are not pumped from
    // here.
    if ((++calls & 0xfff) != 0 && !State().TimedOut)
        return 0;
    return TimeIsUp() ? 1 : 0;
}

// The text of the pending exception; the engine's exception state is left clear.
void TakeException(JSContext *Ctx, QString &Error, QString &Stack)
{
    // JS_GetException hands over the value and clears the pending state, so the value must be
    // freed below. Error is never left empty, because Execute takes an empty LastError as success.
    JSValue exception = JS_GetException(Ctx);
    QString text;
    // Converting the value can run the script's own toString, which may throw again. That second
    // exception is fetched only to be freed.
    if (!ToText(Ctx, exception, text) || text.isEmpty()) {
        JS_FreeValue(Ctx, JS_GetException(Ctx));
        text = QStringLiteral("Script error (no message)");
    }
    // Out of memory, the engine cannot even make its error object.
    if (JS_IsNull(exception) || JS_IsUndefined(exception)) {
        JSMemoryUsage usage;
        JS_ComputeMemoryUsage(JS_GetRuntime(Ctx), &usage);
        // A script can also throw null itself, so memory use decides: the text is replaced only
        // when at least 15/16 of the limit is taken, which is 240 of 256 MiB.
        if (usage.malloc_limit > 0 && usage.malloc_size >= usage.malloc_limit - usage.malloc_limit / 16)
            text = QStringLiteral("InternalError: out of memory");
    }
    Stack.clear();
    // Only an object can carry a stack. Reading it may run a getter that throws; that exception is
    // discarded and Stack stays empty.
    if (JS_IsObject(exception)) {
        JSValue stack = JS_GetPropertyStr(Ctx, exception, "stack");
        if (JS_IsException(stack))
            JS_FreeValue(Ctx, JS_GetException(Ctx));
        else if (!JS_IsUndefined(stack) && !ToText(Ctx, stack, Stack))
            JS_FreeValue(Ctx, JS_GetException(Ctx));
        JS_FreeValue(Ctx, stack);
    }
    JS_FreeValue(Ctx, exception);
    Error = text;
}

// Gives JavaScript source for the loop of BuildMainLoop, where newName is the item function's
// result. For Extension with the base name "photo", both "jpg" and ".jpg" give "photo.jpg", and an
// empty result gives "photo.".
QString ApplyToExpression(TApplyTo ApplyTo)
{
    switch (ApplyTo) {
    case TApplyTo::Name: return QStringLiteral("newName+item.ext");
    case TApplyTo::Extension:
        return QStringLiteral("item.newBasename+((newName!='' && newName[0]=='.')?'':'.')+newName");
    case TApplyTo::NameAndExtension: return QStringLiteral("newName");
    }
    return QStringLiteral("newName");
}

}  // namespace

// With Base "/a/b", the value "../new" becomes "/a/b/../new", then "/a/new" and finally "/a/new/".
// An empty value gives the base folder itself, "/a/b/".
QString ScriptNewPath(const QString &Value, const QString &Base)
{
    // A NUL would cut the path short at the system call; no folder name
    // holds control characters.
    QString path;
    path.reserve(Value.size());
    for (const QChar c : Value)
        if (c.unicode() >= 32)
            path += c;
    if (!path.startsWith(u'/'))
        path = Base + u'/' + path;
    // In the loop below, "/../../x" loses three characters per round and ends as "/x". The test of
    // the fourth character leaves a folder such as "/..name" alone.
    path = QDir::cleanPath(path);
    // cleanPath keeps ".." that climb above the root: the root has no parent.
    while (path.startsWith(QStringLiteral("/..")) && (path.size() == 3 || path.at(3) == u'/'))
        path = path.mid(3);
    // A path of just "/.." is empty after the loop and becomes the root here.
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// The reference points into the shared state, which the next Execute clears, so a caller that
// needs the text longer must copy it. The same holds for LastStack and ScriptLog.
const QString &TBatchMethod_Script_QuickJS::LastError()
{
    return State().LastError;
}

const QString &TBatchMethod_Script_QuickJS::LastStack()
{
    return State().LastStack;
}

void TBatchMethod_Script_QuickJS::SetEventPump(std::function<void()> Pump)
{
    State().Pump = std::move(Pump);
}

const QStringList &TBatchMethod_Script_QuickJS::ScriptLog()
{
    return State().Log;
}

QString TBatchMethod_Script_QuickJS::BuildPrelude(qsizetype ItemCount)
{
    // The same array as a literal of one proxy per item, built by a loop:
    // the engine parses a literal of 100,000 elements for seconds.
    const QString items = QStringLiteral("var items = (function(count) { var list = new Array(count); for (var i = 0; "
                                         "i < count; i++) { list[i] = new Proxy(new RenInfo(i), renInfoHandler); } "
                                         "return list; })(%1);")
                              .arg(ItemCount);
    // The order matters: the items loop uses renInfoHandler, and app reads items.length. An
    // assignment to item.index goes through the set trap and is dropped, so it does not point the
    // proxy at another item. Before the main loop currentIndex is 0 and currentItem is null, so
    // app.parseTags in the pre-script works on the first item, while log passes -1.
    const QStringList lines = {
        QStringLiteral("var log = function(val) { var valType = typeof val; appLog(app.currentItem == null ? -1 : "
                       "app.currentIndex, valType == \"object\" ? JSON.stringify(val, null, 2) : String(val)) };"),
        QStringLiteral("function RenInfo(index) { this.index = index; this.metadata = function(field) { return "
                       "metadata(index, field); } };"),
        QStringLiteral("var renInfoHandler = {get: function(target, prop, receiver) { if (prop == 'index') { return "
                       "target.index; } if (prop == 'metadata') { return target[prop].bind(target); } return "
                       "RenInfoProperty(target.index, prop); }, set: function(target, prop, value) { return "
                       "SetRenInfoProperty(target.index, prop, value); }};"),
        items,
        QStringLiteral("var app = {parseTags: function(tags) { return parseTags(app.currentIndex, tags); }, "
                       "exifToolValue: function(tags) { return exifToolValue(app.currentIndex, tags); }, log: log, "
                       "currentIndex: 0, currentItem: null, itemCount: items.length, prevItem: null, getItem: "
                       "function(index) { return items[index]; }, metadata: function(field) { return "
                       "metadata(app.currentIndex, field); } };"),
        QStringLiteral("var console = {log: log};"),
        QStringLiteral("var document = app;"),
        QStringLiteral("var window = app;"),
    };
    return lines.join(CRLF);
}

// The function is a global variable so that the loop, evaluated as a separate text, finds it. A
// script without a return statement yields undefined, which the loop takes as "keep the name".
QString TBatchMethod_Script_QuickJS::BuildItemFunction(const QString &Script)
{
    // The line break keeps a last line comment from hiding the closing brace.
    return QStringLiteral("var _itemFunc = function(index, item) { ") + Script + CRLF + u'}';
}

QString TBatchMethod_Script_QuickJS::BuildMainLoop(TApplyTo ApplyTo)
{
    // The item is passed both as "this" and as an argument. The test == undefined also matches
    // null, and then newName is written back unchanged, so a name the script set through
    // item.newName survives; any other result replaces it. prevItem is set after the call, so
    // during the call it still holds the item before, or null for the first.
    const QStringList lines = {
        QStringLiteral("for (var index=0; index<app.itemCount; index++ ) {"),
        QStringLiteral("var item = items[index];"),
        QStringLiteral("app.currentIndex = index;"),
        QStringLiteral("app.currentItem = item;"),
        QStringLiteral("var newName = _itemFunc.call(item, index, item);"),
        QStringLiteral("item.newName = (newName == undefined) ? item.newName : ") + ApplyToExpression(ApplyTo) + u';',
        QStringLiteral("app.prevItem = item;"),
        QStringLiteral("}"),
    };
    return lines.join(CRLF);
}

bool TBatchMethod_Script_QuickJS::Running()
{
    return State().Current != nullptr;
}

void TBatchMethod_Script_QuickJS::Execute()
{
    TRunState &s = State();
    if (s.Current)
        return;  // called from inside a run (an event pump): never nested
    s.Current = this;
    s.LastError.clear();
    s.LastStack.clear();
    s.Log.clear();
    s.LogFull = false;
    s.TimedOut = false;
    // Started before the texts are built and the engine is set up, so that work counts against the
    // time limit too.
    s.Clock.start();
    s.LastPump = 0;
    s.TimeLimit = TimeLimitFor(Items.size());

    // Evaluated in this order, since each text uses globals that the earlier ones define.
    const QByteArray texts[] = {BuildPrelude(Items.size()).toUtf8(), PreScript.toUtf8(),
        BuildItemFunction(Script).toUtf8(), BuildMainLoop(ApplyTo).toUtf8()};

    JSRuntime *rt = JS_NewRuntime();
    if (!rt) {
        s.LastError = QStringLiteral("The script engine could not start");
        // Each early return has to clear Current, or Running() would stay true and no later run
        // could start.
        s.Current = nullptr;
        return;
    }
    // The stack limit counts from here.
    JS_UpdateStackTop(rt);
    JS_SetMaxStackSize(rt, StackLimit);
    // Set before the context is made, so the context's own objects count too. For 100000 items the
    // limit is 256 MiB plus about 97 MiB.
    JS_SetMemoryLimit(rt, MemoryLimitFor(Items.size()));
    JSContext *ctx = JS_NewContext(rt);
    if (!ctx) {
        JS_FreeRuntime(rt);
        s.LastError = QStringLiteral("The script engine could not start");
        s.Current = nullptr;
        return;
    }
    JS_SetInterruptHandler(rt, InterruptHandler, nullptr);
    // A process-wide pointer, set only after both early returns, so those need not reset it.
    lre_poll_hook = EnginePoll;

    const struct
    {
        const char *Name;
        JSCFunction *Function;
    } natives[] = {
        {"appLog", NativeAppLog},
        {"parseTags", NativeParseTags},
        {"exifToolValue", NativeExifToolValue},
        {"metadata", NativeMetadata},
        {"RenInfoProperty", NativeRenInfoProperty},
        {"SetRenInfoProperty", NativeSetRenInfoProperty},
    };
    JSValue global = JS_GetGlobalObject(ctx);
    // JS_SetPropertyStr takes over each function value, so only the global object is freed
    // afterwards. The 1 is the length that scripts see; the natives check Argc themselves.
    for (const auto &n : natives)
        JS_SetPropertyStr(ctx, global, n.Name, JS_NewCFunction(ctx, n.Function, n.Name, 1));
    JS_FreeValue(ctx, global);

    for (const QByteArray &text : texts) {
        // A failed text stops the later ones, which build on it. LastError may also have been set
        // by TimeIsUp.
        if (!s.LastError.isEmpty())
            break;
        // The engine wants a NUL after the text, which a QByteArray from toUtf8 has, even an empty
        // one. Global evaluation keeps the variables for the next text.
        JSValue result = JS_Eval(ctx, text.constData(), size_t(text.size()), "main", JS_EVAL_TYPE_GLOBAL);
        if (JS_IsException(result)) {
            QString error, stack;
            TakeException(ctx, error, stack);
            // The engine's own word for an interruption says less than ours.
            if (s.TimedOut) {
                s.LastError += QStringLiteral(" (") + error + u')';
            } else {
                s.LastError = error;
                if (error.contains(QStringLiteral("out of memory")))
                    s.LastError
                        += QStringLiteral(" (the script may use %1 MiB)").arg(MemoryLimitFor(Items.size()) >> 20);
            }
            s.LastStack = stack;
        }
        JS_FreeValue(ctx, result);
    }

    // The context goes before its runtime, and every value taken above has been freed by now, as
    // the runtime requires.
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
    lre_poll_hook = nullptr;
    s.Current = nullptr;
}
