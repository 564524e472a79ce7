// Covers: BatchMethod_Script, BatchMethod_Script_QuickJS
#include "core/RenInfo.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/BatchMethod_Script.h"
#include "engine/BatchMethod_Script_QuickJS.h"
#include "engine/BatchRunner.h"
#include "engine/MethodIndex.h"
#include "support/EngineFixtures.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Q = TBatchMethod_Script_QuickJS;

// Holds the items and the method of one script run. A test sets the scripts on Method, calls Apply
// and then reads the items; error text and log come from the static functions of Q, which the next
// run overwrites.
struct TRun
{
    MethodItems Items;
    TBatchMethodScript Method;

    // The order of the paths is the order of the items, and so the index that the script sees,
    // counted from 0.
    explicit TRun(const QStringList &Paths)
    {
        for (const QString &p : Paths)
            Items.Add(p);
    }
    void Apply(bool Test = true) { Method.Apply(Items.List, Test); }
    TRenInfo *At(int I) const { return Items.List.at(I); }
};

struct TNameCase
{
    const char *What;
    const char *Script;
    TApplyTo ApplyTo;
    QStringList Expected;  // new names of /d/a.txt and /d/My File.jpg
    // Stands last and has a default, so that rows without a pre-script can leave it out.
    const char *PreScript = "";
};

TEST(BatchMethodScript, NamesFromScripts)
{
    const TApplyTo N = TApplyTo::Name, E = TApplyTo::Extension, B = TApplyTo::NameAndExtension;
    // The rows also fix what a result means. An extension may come with or without its dot, and an
    // empty one leaves "a." with the dot. The counter n reaches 1 and then 2, so the pre-script
    // runs once per run and its variables last from item to item. A newName that the script sets
    // itself stands as a whole, ".md" included, when nothing is returned.
    const std::vector<TNameCase> cases = {
        {"default script", "return item.newBasename;", N, {"a.txt", "My File.jpg"}},
        {"capitals of the name", "return item.name.toUpperCase();", N, {"A.txt", "MY FILE.jpg"}},
        {"capitals through this", "return this.name.toUpperCase();", N, {"A.txt", "MY FILE.jpg"}},
        {"extension png", "return 'png';", E, {"a.png", "My File.png"}},
        {"extension .png", "return '.png';", E, {"a.png", "My File.png"}},
        {"empty extension", "return '';", E, {"a.", "My File."}},
        {"name and extension", "return 'x' + index + '.md';", B, {"x0.md", "x1.md"}},
        {"undefined keeps the name", "return;", N, {"a.txt", "My File.jpg"}},
        {"null keeps the name", "return null;", N, {"a.txt", "My File.jpg"}},
        {"a number", "return 42 + index;", N, {"42.txt", "43.jpg"}},
        {"last line a comment", "return 'c';\n// the end", N, {"c.txt", "c.jpg"}},
        {"last line a comment, no break", "return 'c'; // the end", N, {"c.txt", "c.jpg"}},
        {"any letter case", "return item.NewName + '|' + item.newname + '|' + item.NEWNAME;", B,
            {"a.txt|a.txt|a.txt", "My File.jpg|My File.jpg|My File.jpg"}},
        {"item facts",
            "return [item.ext, item.extension, item.newExt, item.path, item.filename, item.errorCode, "
            "item.isImage, item.mediaType, String(item.modifiedDate), typeof item.gpsCity].join(';');",
            B,
            {".txt;.txt;.txt;/d/;/d/a.txt;100;false;document;null;string",
                ".jpg;.jpg;.jpg;/d/;/d/My File.jpg;100;true;image;null;string"}},
        {"pre-script function and state", "n++; return tag(item.name) + n;", N, {"p-a1.txt", "p-My File2.jpg"},
            "function tag(s) { return 'p-' + s; } var n = 0;"},
        {"app and items",
            "return app.itemCount + '-' + app.currentIndex + '-' + (app.prevItem ? "
            "app.prevItem.name : 'none') + '-' + items[index].name + '-' + app.getItem(0).name;",
            N, {"2-0-none-a-a.txt", "2-1-a-My File-a.jpg"}},
        {"setting newName directly", "item.newName = 'set' + index + '.md';", N, {"set0.md", "set1.md"}},
        {"other properties ignored", "item.name = 'zzz'; item.ext = '.x'; return item.name;", N,
            {"a.txt", "My File.jpg"}},
        {"metadata without a reader", "return 'm' + item.metadata('title') + app.metadata('x');", N,
            {"m.txt", "m.jpg"}},
        {"unicode", "return item.name + '\u00e4\u4e2d\U0001F600';", N,
            {"a\u00e4\u4e2d\U0001F600.txt", "My File\u00e4\u4e2d\U0001F600.jpg"}},
    };
    for (const TNameCase &c : cases) {
        // Two files are needed to show the index, the previous item and state kept between items.
        // The second one has a blank in its name and is an image, which the row on item facts
        // relies on.
        TRun run({QStringLiteral("/d/a.txt"), QStringLiteral("/d/My File.jpg")});
        run.Method.Script = U(c.Script);
        run.Method.PreScript = U(c.PreScript);
        run.Method.ApplyTo = c.ApplyTo;
        run.Apply();
        // This is static, so it has to be read before the next run. It is checked ahead of the
        // names because a failed script would explain a wrong name.
        EXPECT_EQ(Q::LastError(), QString()) << c.What;
        EXPECT_EQ(run.Items.NewNames(), c.Expected) << c.What;
        EXPECT_EQ(run.At(0)->ErrorCode(), scOk) << c.What;
    }
}

TEST(BatchMethodScript, DefaultScriptRestoresTheCurrentExtension)
{
    TRun run({QStringLiteral("/d/a.txt")});
    // The new name now differs from the file in both parts. The script returns "b", and since just
    // the name part is replaced, the file's own ".txt" comes back in place of ".jpg".
    run.At(0)->SetNewName(QStringLiteral("b.jpg"));
    EXPECT_EQ(run.Method.Script, QStringLiteral("return item.newBasename;"));
    run.Apply();
    EXPECT_EQ(run.At(0)->NewName(), QStringLiteral("b.txt"));
}

TEST(BatchMethodScript, NewPathIsAbsoluteAndClean)
{
    const struct
    {
        // A relative value starts from the item's folder, so "sub/../other/./x//" drops "sub", the
        // single dot and the extra slash and gives "/d/e/other/x/". Steps above the root stay at
        // the root, an empty value means the item's own folder, and each result ends with a slash.
        // Null characters and line breaks are removed.
        const char *Value, *Expected;
    } cases[] = {
        {"sub", "/d/e/sub/"},
        {"sub/../other/./x//", "/d/e/other/x/"},
        {"../../../../..", "/"},
        {"/abs//y/./", "/abs/y/"},
        {"/../../etc", "/etc/"},
        {"", "/d/e/"},
        {"/x\\u0000/etc\\n", "/x/etc/"},
    };
    for (const auto &c : cases) {
        TRun run({QStringLiteral("/d/e/a.txt")});
        // The value is pasted into a JavaScript string, so the doubled backslashes in the table
        // reach the script as escapes and become a real null character and a real line break
        // there.
        run.Method.Script = QStringLiteral("item.newPath = '%1';").arg(U(c.Value));
        run.Apply();
        EXPECT_EQ(run.At(0)->NewPath(), U(c.Expected)) << c.Value;
        if (!U(c.Value).contains(u'\\')) {  // JavaScript escapes
            // The same rule is checked without a script. Rows with a backslash are left out,
            // because here no JavaScript turns the escape into a character.
            EXPECT_EQ(ScriptNewPath(U(c.Value), QStringLiteral("/d/e/")), U(c.Expected)) << c.Value;
        }
    }
}

struct TErrorCase
{
    const char *What;
    const char *Script;
    const char *Message;  // part of every item's error message
    const char *PreScript = "";
};

// A failure counts for the whole run and not just for the item it happened on: in the row that
// throws at index 1, item 0 has already returned its name and is marked as well.
TEST(BatchMethodScript, FailuresMarkEveryItem)
{
    // Turning the result into text is part of the run: a symbol and an object whose toString
    // throws both fail there, after the script itself has returned. Endless allocation and endless
    // recursion end with errors of their own, not with the time limit.
    const std::vector<TErrorCase> cases = {
        {"syntax error", "return (;", "SyntaxError"},
        {"thrown error", "if (index == 1) throw new Error('boom'); return 'x';", "boom"},
        {"thrown null", "throw null;", "null"},
        {"pre-script error", "return 'x';", "ReferenceError", "nosuchthing();"},
        {"symbol name", "return Symbol('s');", "TypeError"},
        {"throwing toString", "return {toString: function() { throw new Error('ts'); }};", "ts"},
        {"allocation loop", "var a = []; for (;;) a.push(new Array(100000).fill(index));", "out of memory"},
        {"deep recursion", "function f(n) { return f(n + 1) + 1; } return f(0);", "stack"},
        {"recursion in a pre-script", "return 'x';", "stack", "(function g() { g(); })();"},
    };
    for (const TErrorCase &c : cases) {
        TRun run({QStringLiteral("/d/a.txt"), QStringLiteral("/d/b.txt")});
        // The earlier error on the second item must give way to the script error.
        run.At(1)->SetErrorCode(scFileExists);
        run.Method.Script = U(c.Script);
        run.Method.PreScript = U(c.PreScript);
        run.Apply();
        EXPECT_TRUE(Q::LastError().contains(U(c.Message))) << c.What << ": " << Q::LastError().toStdString();
        for (const TRenInfo *item : run.Items.List) {
            EXPECT_EQ(item->ErrorCode(), scInvalidScript) << c.What;
            // Each item carries the full error text, so it can be shown for an item without asking
            // for the last error.
            EXPECT_EQ(item->ErrorMessage(), Q::LastError()) << c.What;
        }
    }
    // The next run starts clean.
    TRun ok({QStringLiteral("/d/a.txt")});
    // The failed runs above include exhausted memory and stack, and nothing of them may reach this
    // one.
    ok.Apply();
    EXPECT_EQ(Q::LastError(), QString());
    EXPECT_EQ(ok.At(0)->ErrorCode(), scOk);
}

TEST(BatchMethodScript, EndlessLoopStopsAtTheTimeLimit)
{
    // The limit grows with the number of items: 3000 for an empty list, 4000 for a hundred.
    EXPECT_EQ(Q::TimeLimitFor(100), 4000);
    EXPECT_EQ(Q::TimeLimitFor(0), 3000);
    // Catching the interruption does not keep the script going.
    TRun run({QStringLiteral("/d/a.txt")});
    // The outer loop would start the inner one again if the interruption could be caught like an
    // ordinary exception, and the run would never end.
    run.Method.Script = QStringLiteral("for (;;) { try { while (true) {} } catch (e) {} }");
    run.Apply();
    EXPECT_TRUE(Q::LastError().startsWith(QStringLiteral("Script timeout: Running time: ")))
        << Q::LastError().toStdString();
    EXPECT_EQ(run.At(0)->ErrorCode(), scInvalidScript);
    // Stops the test here if the log is empty, since last() needs at least one line.
    ASSERT_FALSE(Q::ScriptLog().isEmpty());
    const QString line = Q::ScriptLog().last();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Script timeout: Running time: "))) << line.toStdString();
    // The prefix checked above is 30 characters long, and the last two characters are the unit.
    // What is left is the running time; text that is not a number would read as 0 and fail the
    // next check.
    const qint64 ms = line.mid(30).chopped(2).toLongLong();
    EXPECT_GE(ms, Q::TimeLimitFor(1));
}

TEST(BatchMethodScript, RunawayBuiltInsStopAtTheTimeLimit)
{
    // Built-ins the engine itself would never stop: an exponentially
    // backtracking pattern, array methods over an endless length.
    for (const char *script : {"for (;;) { try { /(a+)+b/.test('a'.repeat(40)); } catch (e) {} }",
             "return Array.prototype.indexOf.call({length: 2 ** 53}, 1);",
             "var a = []; a.length = 2 ** 32 - 1; return a.join('');"}) {
        // Each script spends its time inside a single built-in call: the pattern tries the many
        // ways to divide forty letters before it finds no "b", and the other two walk through
        // billions of empty positions. The time limit has to work within such a call and not just
        // between statements.
        TRun run({QStringLiteral("/d/a.txt")});
        run.Method.Script = U(script);
        run.Apply();
        EXPECT_TRUE(Q::LastError().startsWith(QStringLiteral("Script timeout: Running time: ")))
            << script << ": " << Q::LastError().toStdString();
        EXPECT_EQ(run.At(0)->ErrorCode(), scInvalidScript);
    }

    // An ordinary pattern still matches.
    TRun plain({QStringLiteral("/d/IMG_0042.jpg")});
    // The script receives a single backslash, so the digits are captured and put back by "$1" with
    // their leading zeros. The extension is not part of item.name and stays.
    plain.Method.Script = QStringLiteral("return item.name.replace(/^IMG_(\\d+)$/, 'photo-$1');");
    plain.Apply();
    EXPECT_EQ(Q::LastError(), QString());
    EXPECT_EQ(plain.At(0)->NewName(), QStringLiteral("photo-0042.jpg"));
}

TEST(BatchMethodScript, Logs)
{
    TRun run({QStringLiteral("/d/a.txt"), QStringLiteral("/d/b.txt")});
    // Runs before any item is current, so its line appears in the common log and in no item's own
    // log.
    run.Method.PreScript = QStringLiteral("log('before');");
    // An object is logged as indented JSON. The first argument of appLog chooses the item, and the
    // rest are joined by a comma and a blank; with nothing but the index, no line is written.
    run.Method.Script = QStringLiteral("if (index == 0) log({a: 1, b: [2]}); else console.log('text ' + index);"
                                       " appLog(index, 'v', 2, true, null); appLog(index);");
    run.Apply();
    ASSERT_EQ(Q::LastError(), QString());
    const QStringList expected
        = {"before", "{\n  \"a\": 1,\n  \"b\": [\n    2\n  ]\n}", "v, 2, true, null", "text 1", "v, 2, true, null"};
    EXPECT_EQ(Q::ScriptLog(), expected);
    // The item's own log is one text in which each line ends with a carriage return and a line
    // feed, while the common log holds the lines without them.
    EXPECT_EQ(run.At(0)->FScriptLog, expected.at(1) + "\r\n" + expected.at(2) + "\r\n");
    EXPECT_EQ(run.At(1)->FScriptLog, QStringLiteral("text 1\r\nv, 2, true, null\r\n"));
    EXPECT_EQ(run.Items.NewNames(), (QStringList {"a.txt", "b.txt"}));
}

TEST(BatchMethodScript, LogsAreCapped)
{
    TRun run({QStringLiteral("/d/a.txt")});
    run.Method.Script = QStringLiteral("for (var i = 0; i < 30000; i++) log('line ' + i); log('x'.repeat(1000000));");
    run.Apply();
    ASSERT_EQ(Q::LastError(), QString());
    EXPECT_EQ(Q::ScriptLog().size(), Q::MaxLogLines + 1);
    EXPECT_EQ(Q::ScriptLog().at(Q::MaxLogLines - 1), QStringLiteral("line 9999"));
    // The item's log is limited by characters and not by lines, and the check leaves room for the
    // closing note about what was left out.
    EXPECT_LE(run.At(0)->FScriptLog.size(), 2 * Q::MaxItemLogChars);
    EXPECT_TRUE(run.At(0)->FScriptLog.endsWith(QStringLiteral("left out)\r\n")));

    TRun wide({QStringLiteral("/d/a.txt")});
    wide.Method.Script = QStringLiteral("log('x'.repeat(1000000));");
    wide.Apply();
    ASSERT_EQ(Q::ScriptLog().size(), 1);
    // A single very long line is shortened on its own, well before the number of lines matters.
    // The 10 extra characters leave room for a mark at the cut.
    EXPECT_LE(Q::ScriptLog().at(0).size(), Q::MaxLogLineChars + 10);
}

TEST(BatchMethodScript, NativeFunctionsIgnoreBadIndexes)
{
    TRun run({QStringLiteral("/d/a.txt")});
    // An index must be a whole number within the list; even the text '0' is refused. A missing
    // property name or value gives undefined too. String is applied to each result because join
    // would turn undefined into empty text, and the last call shows that a good index still works.
    run.Method.Script = QStringLiteral(
        "return [RenInfoProperty(5, 'name'), RenInfoProperty(-1, 'name'), RenInfoProperty(0.5, 'name'), "
        "RenInfoProperty('0', 'name'), RenInfoProperty(0), SetRenInfoProperty(0, 'newname'), "
        "SetRenInfoProperty(3, 'newname', 'q'), metadata(9, 'x'), parseTags(9, 'x'), exifToolValue(9, 'x'), "
        "RenInfoProperty(0, 'name')].map(String).join(',');");
    // The result is the whole new name here, so no extension is added behind the final "a".
    run.Method.ApplyTo = TApplyTo::NameAndExtension;
    run.Apply();
    ASSERT_EQ(Q::LastError(), QString());
    EXPECT_EQ(run.At(0)->NewName(),
        QStringLiteral("undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,"
                       "undefined,undefined,a"));
}

TEST(BatchMethodScript, SettingsRoundTrip)
{
    TBatchMethodScript method;
    // The two kinds of line break are mixed on purpose: both have to come back unchanged from JSON
    // and from the string list.
    method.Script = QStringLiteral("var s = 'a';\r\nreturn s;\n");
    method.PreScript = QStringLiteral("var t = 1;\r\n");
    method.ApplyTo = TApplyTo::Extension;
    const nlohmann::ordered_json json = method.SaveToJSON();
    EXPECT_EQ(json["methodname"], "script");
    EXPECT_EQ(json["script"], "var s = 'a';\r\nreturn s;\n");
    EXPECT_EQ(json["prescript"], "var t = 1;\r\n");
    EXPECT_EQ(json["applyto"], "extension");

    const std::unique_ptr<TBatchMethod> loaded = TBatchMethodPersist::CreateMethod(QStringLiteral("script"));
    loaded->LoadFromJSON(json);
    // The cast gives a second pointer to the object that loaded still owns, and it is needed to
    // reach the script fields.
    auto *script = dynamic_cast<TBatchMethodScript *>(loaded.get());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Script, method.Script);
    EXPECT_EQ(script->PreScript, method.PreScript);
    EXPECT_EQ(script->ApplyTo, TApplyTo::Extension);
    EXPECT_EQ(script->GetTagText(), method.PreScript + u':' + method.Script);

    QStringList strings;
    method.SaveToStrings(strings);
    // The string list holds one setting per entry, so line breaks inside a script are stored in
    // escaped form.
    EXPECT_TRUE(StringsValue(strings, QStringLiteral("script")).contains(QStringLiteral("$?$13$:$$?$10$:$")));
    TBatchMethodScript fromStrings;
    fromStrings.LoadFromStrings(strings);
    EXPECT_EQ(fromStrings.Script, method.Script);
    EXPECT_EQ(fromStrings.PreScript, method.PreScript);
    EXPECT_EQ(fromStrings.ApplyTo, TApplyTo::Extension);

    // An empty script reads as the default one.
    TBatchMethodScript empty;
    empty.LoadFromJSON(nlohmann::ordered_json::parse(R"({"methodname":"script","script":""})"));
    EXPECT_EQ(empty.Script, TBatchMethodScript::DefaultScript());
    // The field is emptied first, so the default can come only from the loading that follows.
    empty.Script.clear();
    empty.LoadFromStrings({});
    EXPECT_EQ(empty.Script, TBatchMethodScript::DefaultScript());
}

TEST(BatchMethodScript, GpsMarkersInEitherScript)
{
    const struct
    {
        const char *PreScript, *Script;
        // Whether the run needs GPS data. It is expected for a GPS property in any letter case, in
        // the script or in the pre-script alone, for a GPS tag inside a string, and for debugItem,
        // which names no GPS property itself.
        bool Gps;
    } cases[] = {
        {"", "return item.newBasename;", false},
        {"", "return item.GpsCity;", true},
        {"var c = item.gpsCountry;", "return c;", true},
        {"", "debugItem(item);", true},
        {"", "return app.parseTags('<GPS City>');", true},
    };
    for (const auto &c : cases) {
        TBatchMethodScript method;
        method.PreScript = U(c.PreScript);
        method.Script = U(c.Script);
        TBatchRunner runner;
        // The runner is given the address of the local method, which is declared before it and
        // therefore outlives it.
        runner.Methods = {&method};
        runner.DetectNeeds();
        EXPECT_EQ(runner.NeedsGps, c.Gps) << c.Script;
    }
}

TEST(BatchMethodScript, EveryIndexedMethodLoadsAndSaves)
{
    for (const TMethodIndexEntry &entry : GetMethodIndex().Entries()) {
        if (entry.IsSeparator())
            continue;
        // Ends the test at the first entry that cannot be created, because the next step creates
        // it. The name of its id is printed to show which one it was.
        ASSERT_TRUE(entry.Available()) << entry.MethodClass->MethodId.toStdString();
        // A saved method loads, and what it saves then loads back the same.
        const std::unique_ptr<TBatchMethod> method = entry.CreateMethod();
        const std::unique_ptr<TBatchMethod> loaded = TBatchMethodPersist::CreateMethod(method->GetMethodId());
        loaded->LoadFromJSON(method->SaveToJSON());
        // The comparison starts from what a loaded method saves and not from a new method's own
        // settings, so values that loading adjusts once are accepted as long as they stay the same
        // afterwards.
        const nlohmann::ordered_json json = loaded->SaveToJSON();
        const std::unique_ptr<TBatchMethod> again = TBatchMethodPersist::CreateMethod(method->GetMethodId());
        again->LoadFromJSON(json);
        EXPECT_EQ(again->SaveToJSON(), json) << entry.MethodClass->MethodId.toStdString();
    }
}

TEST(BatchMethodScript, TheEventPumpRunsWhileAScriptRunsAndCannotBreakIt)
{
    // A pump that throws and starts another run: the outer run still ends at
    // its time limit with its own error, the inner one is refused.
    int Calls = 0, Nested = 0;
    // Set while the pump is at work. A call that arrives in that time is counted as nested, and
    // none is expected.
    bool InPump = false;
    // The function refers to local variables of this test, so it has to be removed again before
    // the test ends.
    Q::SetEventPump([&] {
        ++Calls;
        if (InPump)
            ++Nested;
        InPump = true;
        TRun Inner({"/d/x.txt"});
        Inner.Method.Script = "return 'inner';";
        Inner.Apply();
        // The inner run is refused with the script error code while the outer one is active, and
        // its item keeps its name.
        EXPECT_EQ(Inner.At(0)->ErrorCode(), scInvalidScript);
        EXPECT_EQ(Inner.At(0)->NewName(), "x.txt");
        // Has to come before the throw, or the next call would wrongly count as nested.
        InPump = false;
        // The exception must not get out of the outer run or end it; the number of calls checked
        // below shows that the pump is still called after it has thrown.
        throw std::runtime_error("pump");
    });
    TRun R({"/d/a.txt"});
    // Never ends by itself, so the run lasts until the time limit and gives the pump time for many
    // calls.
    R.Method.Script = "while (true) {}";
    R.Apply();
    Q::SetEventPump(nullptr);
    EXPECT_GE(Calls, 10);
    EXPECT_EQ(Nested, 0);
    EXPECT_EQ(R.At(0)->ErrorCode(), scInvalidScript);
    // The message must be the outer run's own, although refused runs came in between.
    EXPECT_TRUE(R.At(0)->ErrorMessage().startsWith("Script timeout")) << R.At(0)->ErrorMessage().toStdString();
}

}  // namespace
