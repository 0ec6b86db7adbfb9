// The settings file's platform side in a browser: there is no file. The page keeps the
// two settings in local storage as the file's text and hands them to the battle itself
// (web_main.cpp), so loading here finds nothing and saving is never asked for.
#include "settings/settings.h"

void BuildIniPath() { IniPath[0] = '\0'; }
std::FILE *OpenSettingsFile(const char *) { return nullptr; }
bool MakeSettingsFolder(const char *) { return false; }
bool MayReplaceSettingsFile(const char *) { return false; }
void RemoveStrayTempFiles(const char *) {}
bool ReplaceFileWith(const char *, const char *) { return false; }
