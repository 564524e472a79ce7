#include "core/uGlobalSettings.h"

#include "core/StuffPaths.h"
#include "platform/IniFile.h"

void TGlobalSettings::Load()
{
    TIniFile Ini;
    Ini.LoadFromFile(GetAppPath(apGlobalSettings)); // a missing file reads as empty
    Location = Ini.ReadInteger(QStringLiteral("globalsettings"), QStringLiteral("location"), 0);
}
