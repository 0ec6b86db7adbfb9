// Where the settings file lives on Windows, and how a new one replaces the old.
#include "platform/win32/settings_win32.h"

#include <windows.h>

#include <io.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/settings.h"

// %APPDATA%\Tolvane.ini, or an empty string.
static std::string UserIniPath() {
  char Folder[MAX_PATH];
  if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, Folder) != S_OK)
    return {};
  std::string Path = std::string(Folder) + "\\Tolvane.ini";
  return Path.size() < IniPathSize ? Path : std::string();
}

void BuildIniPath() {
  // The per-user file, once it exists, is where the settings went when the system
  // directory could not be written: it is the newer one.
  const std::string User = UserIniPath();
  const DWORD Attributes =
      User.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(User.c_str());
  if (Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::strcpy(IniPath, User.c_str());
    return;
  }
  const UINT Length = GetSystemDirectoryA(IniPath, IniPathSize);
  if (Length == 0 || Length + sizeof "\\Tolvane.ini" > IniPathSize) {
    IniPath[0] = '\0';
    return;
  }
  std::strcat(IniPath, "\\Tolvane.ini");
}

// Whether an open stream is a file on disk, not a device or a pipe.
static bool IsDiskFile(std::FILE *File) {
  return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(File)))) == FILE_TYPE_DISK;
}

std::FILE *OpenSettingsFile(const char *Path) {
  std::FILE *File = std::fopen(Path, "rb");  // fails for a folder
  if (File && !IsDiskFile(File)) {
    std::fclose(File);
    return nullptr;
  }
  return File;
}

// The system directory and %APPDATA% are always there.
bool MakeSettingsFolder(const char *) { return true; }

bool MayReplaceSettingsFile(const char *Path) {
  // A rename replaces a read-only file too: test that this user may write it.
  errno = 0;
  std::FILE *File = std::fopen(Path, "r+b");
  if (!File) return errno == ENOENT;
  const bool Disk = IsDiskFile(File);
  std::fclose(File);
  return Disk;
}

void RemoveStrayTempFiles(const char *Path) {
  const char *Slash = std::strrchr(Path, '\\');
  if (!Slash) return;
  const std::string Pattern = std::string(Path) + ".*.tmp";
  WIN32_FIND_DATAA Found;
  HANDLE Search = FindFirstFileA(Pattern.c_str(), &Found);
  if (Search == INVALID_HANDLE_VALUE) return;
  FILETIME Now;
  GetSystemTimeAsFileTime(&Now);
  const auto Ticks = [](const FILETIME &T) {  // 100 ns since 1601
    return (uint64_t(T.dwHighDateTime) << 32) | T.dwLowDateTime;
  };
  const uint64_t Stray = uint64_t(StrayTempSeconds) * 10000000u;
  do {
    if (!(Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        IsTempFileName(Slash + 1, Found.cFileName) &&
        Ticks(Now) > Ticks(Found.ftLastWriteTime) + Stray)
      DeleteFileA((std::string(Path, Slash + 1) + Found.cFileName).c_str());
  } while (FindNextFileA(Search, &Found));
  FindClose(Search);
}

bool ReplaceFileWith(const char *Temp, const char *Path) {
  return MoveFileExA(Temp, Path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool SaveSettingsAnywhere() {
  if (SaveSettings()) return true;
  // The system directory is not writable for ordinary users: keep the settings per user.
  const std::string User = UserIniPath();
  if (User.empty() || User == IniPath) return false;
  std::strcpy(IniPath, User.c_str());
  return SaveSettings();
}
