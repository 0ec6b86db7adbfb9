// The two settings and the two-line text file that keeps them between runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

// Enemy limit: a spawn needs 3 x carriers + singles below MisailNum - 4.
extern int32_t MisailNum;
// Launcher markers: 0 hides them, any other value shows them.
extern int8_t BaseVisible;

// What a first run takes, and the enemy limits a user may choose (a file edited by hand
// may hold any number, which is taken as it is).
constexpr int32_t DefaultMisailNum = 100;
constexpr int8_t DefaultBaseVisible = 1;
constexpr int32_t MinMisailNum = 10;
constexpr int32_t MaxMisailNum = 256;

// The settings file's path, zero-terminated; the platform's start-up fills it.
constexpr int IniPathSize = 256;
extern char IniPath[IniPathSize];

// The two settings as one value.
struct SettingsValues {
  int32_t MisailNum;
  int8_t BaseVisible;
};

// Reads IniPath: the defaults when it cannot be opened; a number that cannot be read leaves
// its setting as it was. Never fails.
void LoadSettings();
// The settings a run starts its battles with: what LoadSettings would load, with the
// values a command line gives for this run over them. With both given, no file is read.
// The settings themselves are left as they are.
SettingsValues RunSettings(std::optional<int32_t> GivenMisailNum,
                           std::optional<int8_t> GivenBaseVisible);
// Writes both settings to IniPath as "%d" lines ended by CR LF, through a file beside it
// that replaces the old one only once it is complete. Returns whether it was written;
// the old file is untouched when not. Something at IniPath that is not a regular file
// (a folder, a FIFO, a device, a socket) is never replaced.
bool SaveSettings();

// Parses a settings file's bytes as LoadSettings does, starting from the given values.
SettingsValues ParseSettings(const char *Data, std::size_t Size, SettingsValues Previous);

// Whether Name is one of the temporary files a save writes beside the file IniName
// (IniName, a dot, eight hex digits, ".tmp"). Both are bare file names.
bool IsTempFileName(const char *IniName, const char *Name);
// A temporary file this much older than now was left by a save that was killed part-way;
// a younger one may be another process's save under way.
constexpr int StrayTempSeconds = 60;

// Platform side, one file per platform:
// Fills IniPath with the per-user (or system) settings file's path.
void BuildIniPath();
// Opens Path for reading when it is a regular file, else returns null: missing,
// unreadable, a folder, a FIFO, a device, a socket. Never waits on what it finds.
std::FILE *OpenSettingsFile(const char *Path);
// Creates the folder that holds Path where it is missing, with any missing folder above
// it, for this user alone (mode 0700, as the XDG rules ask). Returns whether it is there.
bool MakeSettingsFolder(const char *Path);
// Whether a new file may be put at Path: nothing is there yet, or a regular file this
// user may write.
bool MayReplaceSettingsFile(const char *Path);
// Removes the stray temporary files beside Path (IsTempFileName, older than
// StrayTempSeconds) and nothing else.
void RemoveStrayTempFiles(const char *Path);
// Puts the complete file Temp in place of Path in one step (replacing any old Path).
// Returns whether it did; on failure Path is untouched.
bool ReplaceFileWith(const char *Temp, const char *Path);
