// The settings file on Windows beyond what every platform has (settings/settings.h).
#pragma once

// Saves to IniPath; when that cannot be written (the system directory is not writable for
// ordinary users), to the per-user file under %APPDATA%, which IniPath then names.
// Returns whether either was written.
bool SaveSettingsAnywhere();
