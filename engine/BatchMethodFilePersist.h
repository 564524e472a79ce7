#pragma once

// Method-set files (".qorv"): the method list with its settings, the batch
// mode, the output folder, the pair-renaming switch and the name-collision
// rule. Written as JSON (two-space indentation, UTF-8, through the checked atomic writer so
// a crash never leaves half a file); read as JSON or in the INI form of the
// previous major version.
//
// Also the method factory: the kinds of engine/MethodRegistry by identifier;
// a kind without a class yet cannot be created ("Unknown method (%s)").
//
// Reading is strict where stored data is not understood: an unknown method
// identifier, a method value outside its set, a batch mode that is none of
// the three, a file that is not JSON or whose top level is not an object,
// all raise ENimbrelException (EMethodSetError or the method's own) with a
// message. An unknown collision-rule key selects "fail".

#include "core/StuffFileOps.h"
#include "engine/BatchMethod.h"
#include "engine/MethodRegistry.h"
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

class TNameCollisionRule;

// Methods created by a load; the caller owns them.
using TBatchMethodOwnerList = std::vector<std::unique_ptr<TBatchMethod>>;

class TBatchMethodPersist
{
public:
    TBatchMethodPersist() = delete;

    // Reads a file of either form (the first bytes decide). Created methods
    // are appended to Methods; Rule gets a new rule. BatchMode, OutputFolder
    // and PairRename keep their value when the file does not hold them.
    // On an exception the methods created so far are in Methods and Rule is
    // left as it was.
    static void LoadFromFile(const QString &FileName, TBatchMethodOwnerList &Methods,
                             std::unique_ptr<TNameCollisionRule> &Rule, TBatchMode &BatchMode,
                             QString &OutputFolder, bool &PairRename);
    // The same from a parsed JSON document (an empty one counts as an object).
    static void LoadFromJSON(const nlohmann::ordered_json &Document, TBatchMethodOwnerList &Methods,
                             std::unique_ptr<TNameCollisionRule> &Rule, TBatchMode &BatchMode,
                             QString &OutputFolder, bool &PairRename);
    // The same from the text of a legacy INI file.
    static void LoadFromIni(const QString &Text, TBatchMethodOwnerList &Methods,
                            std::unique_ptr<TNameCollisionRule> &Rule, TBatchMode &BatchMode,
                            QString &OutputFolder, bool &PairRename);

    // Writes the JSON form, replacing FileName atomically. A null Rule is
    // written as "fail". Raises ENimbrelException when it cannot write.
    static void SaveToFile(const QString &FileName, const QList<TBatchMethod *> &Methods,
                           const TNameCollisionRule *Rule, TBatchMode BatchMode, const QString &OutputFolder,
                           bool PairRename);
    static nlohmann::ordered_json SaveToJSON(const QList<TBatchMethod *> &Methods, const TNameCollisionRule *Rule,
                                             TBatchMode BatchMode, const QString &OutputFolder, bool PairRename);

    // True when the first bytes of a file mark the INI form: after the
    // byte-order mark, '[' followed by a character from 'A' to 'z'.
    static bool IsIniData(const QByteArray &Head);

    // --- the method factory

    // A new method of the kind the identifier names: a method id ("newname"),
    // a previous-version class name ("TRenMethod_NewName") or the display
    // name in the current language ("New Name"), compared exactly. Raises
    // EMethodSetError("Unknown method (%s)") for anything else and for a
    // kind whose module has not registered.
    static std::unique_ptr<TBatchMethod> CreateMethod(const QString &Identifier);
    // The kind an identifier names (as CreateMethod matches it), or null.
    static TMethodClass FindMethodClass(const QString &Identifier);
    // The kind with exactly this method id, or null.
    static TMethodClass MethodClassById(const QString &MethodId);
    // Sets how the kind MethodId is created. An id that is none of the
    // fourteen known kinds is added as a new kind (no legacy name, no caption).
    // Such a class names its own id (GetMethodId).
    static void RegisterMethodClass(const QString &MethodId, TBatchMethodCreator Creator);
};

// Empties Strings and fills it with the name=value entries of a legacy
// settings string (pairs of name, ':"', value, '";'; "$?$34$:$" stands for
// a double quote and "$?$59$:$" for a semicolon inside a value). Empty
// values set nothing; a last pair without its closing '";' is not read.
void DecodeSettingsString(QStringList &Strings, const QString &Text);
