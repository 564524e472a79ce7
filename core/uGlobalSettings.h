#pragma once

// The install-time ini "globalsettings" in the program folder: where the
// data folder lives. Section "globalsettings", key "location" (integer):
// 1 = beside the program, anything else = per-user.
class TGlobalSettings {
public:
    int Location = 0;

    // Reads the ini; a missing file or key gives 0.
    void Load();
    // Reads the ini every time, so a changed file is always seen.
    void EnsureLoaded() { Load(); }
};
