#pragma once

// Program paths and the data-folder location.
//
// The program folder is resolved by platform/ProgramFolder.
//
// The data folder is "NimData" beside the program (portable, "location" = 1
// in the "globalsettings" ini) or $XDG_CONFIG_HOME (default ~/.config) +
// "Plovance/Nimbrel 4/Data/". Both folders are returned with a trailing "/".
// Both are resolved once per process; ClearDataFolderCache makes the next
// request resolve the data folder again.

#include "platform/ProgramFolder.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Kinds of GetAppPath. D = data folder, P = program folder.
enum TAppPathKind : std::uint8_t {
    apDataFolder = 0,      // D
    apUndoLists = 1,       // D + "UndoLists/"
    apLang = 2,            // P + "Lang/"
    apGlobalSettings = 3,  // P + "globalsettings"
    apBatchMethods = 4,    // P + "BatchMethods/"
    apMethodsQorv = 5,     // D + "methods.qorv"
    apUpdate = 6,          // D + "update"
    apWriteable = 8,       // P + "writeable.txt"
    apWtst = 9,            // D + "wtst"
    apProgramFolder = 10,  // P
    apProfile = 11,        // the home folder + "/"
    apConfigJson = 13,     // D + "config.json"
    apUnknown = 14,        // throws std::runtime_error("Unknown file type")
};

// Any kind but 3 resolves the data folder first (and creates it).
// Kind 14 throws std::runtime_error("Unknown file type"); other unknown kinds give D.
QString GetAppPath(std::uint8_t Kind);

// Reads "location" from the ini and returns GetDataFolderForLocation of it,
// after creating that folder and every missing folder above it.
QString ReadSettingsLocation();

// 1: P + "NimData/"; anything else: the per-user folder. Creates nothing.
QString GetDataFolderForLocation(int Location);

// Forgets the resolved data folder; the next GetAppPath resolves it again.
void ClearDataFolderCache();

// Tests (and the portable-copy checks) may point the program folder elsewhere;
// an empty text returns to the automatic choice. Also clears the data folder.
void SetProgramFolderOverride(const QString &Folder);

// True when the program folder is not writable or lies under /usr or /opt.
bool IsProgramFolderInProgramFiles();

// True when the "globalsettings" ini exists and the program folder is not
// "in program files": only then can the data folder live beside the program.
bool CanUseProgramFolder();

// Copies the folder tree Source into Dest (created with its parents).
// Entries whose names begin with "." are skipped, folder symlinks are not
// followed. Existing files in Dest are replaced (the user confirmed that);
// each file is written to a temporary name first, so a failed copy never
// leaves a half file. UseCopyTime false keeps the source's modification time.
// Refuses (returns false, copies nothing) when Dest is Source or lies inside
// it, or Source is not a folder. A single file that fails is skipped and
// named in Failed.
bool CopySettingsFolder(const QString &Source, const QString &Dest, bool UseCopyTime, QStringList *Failed = nullptr);
