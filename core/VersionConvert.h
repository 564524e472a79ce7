#pragma once

// Settings of the previous major version (3.88 and later): found at the
// first start, when there is no config.json yet, and converted on request
// (the saved patterns, the last method list, the general settings). Nothing
// that exists already is overwritten; undo lists are not carried over.
//
// The previous data folder is "$XDG_CONFIG_HOME/Plovance/Nimbrel 3/Data/",
// or "Data/" beside the program when its "globalsettings.ini" says location 1.

#include <QString>

class TVersionConvert
{
public:
    // 1 undo lists, 3 global ini, 5 methods.ini, 13 settings.ini,
    // 14 paternlist.dat; any other index raises "FileIndex key not supported".
    static QString GetFileName(int Index);
    static QString GetDataFolder(int Location);
    // True, with the version text, when config.json does not exist and the
    // previous settings file holds a version from 3.88 up to below 4.
    static bool GetPreviousVersion(QString &VersionText);
    static void ConvertSettings();
    // Forgets the cached data folder (tests).
    static void Reset();
};
