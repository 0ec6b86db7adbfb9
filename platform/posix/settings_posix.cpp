// Where the settings file lives on POSIX systems, and how a new one replaces the old.
#include "settings/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace {

constexpr const char *IniName = "Tolvane.ini";

// The home directory from the environment, else from the user database; empty if neither
// gives an absolute path.
std::string HomeDirectory() {
  const char *Home = std::getenv("HOME");
  if (Home != nullptr && Home[0] == '/') return Home;
  long Size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> Buffer(Size > 0 ? static_cast<std::size_t>(Size) : 16384);
  passwd Entry{};
  passwd *Found = nullptr;
  if (getpwuid_r(getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) != 0 || Found == nullptr ||
      Found->pw_dir == nullptr || Found->pw_dir[0] != '/')
    return {};
  return Found->pw_dir;
}

std::string JoinPath(std::string Dir, const char *Name) {
  if (Dir.empty() || Dir.back() != '/') Dir += '/';
  return Dir + Name;
}

}  // namespace

void BuildIniPath() {
  std::string Path;
  // A relative XDG_CONFIG_HOME is to be ignored, as if unset.
  const char *Config = std::getenv("XDG_CONFIG_HOME");
  if (Config != nullptr && Config[0] == '/') {
    Path = JoinPath(Config, IniName);
  } else {
    std::string Home = HomeDirectory();
    if (!Home.empty()) Path = JoinPath(JoinPath(Home, ".config"), IniName);
  }
  // A path that does not fit is not cut short: an empty one makes loading take the
  // defaults and saving fail, rather than touching some other file.
  if (Path.empty() || Path.size() >= static_cast<std::size_t>(IniPathSize)) {
    IniPath[0] = '\0';
    return;
  }
  std::memcpy(IniPath, Path.c_str(), Path.size() + 1);
}

std::FILE *OpenSettingsFile(const char *Path) {
  // Looked at before it is opened: opening a FIFO waits for a writer, and opening a
  // device may do something to it.
  struct stat Info {};
  if (stat(Path, &Info) != 0 || !S_ISREG(Info.st_mode)) return nullptr;
  // Non-blocking and checked again, in case something else took the name meanwhile.
  const int Fd = open(Path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (Fd < 0) return nullptr;
  if (fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    close(Fd);
    return nullptr;
  }
  std::FILE *File = fdopen(Fd, "rb");
  if (File == nullptr) close(Fd);
  return File;
}

bool MakeSettingsFolder(const char *Path) {
  const char *Slash = std::strrchr(Path, '/');
  if (Slash == nullptr || Slash == Path) return true;  // the current folder, or the root
  const std::string Folder(Path, Slash);
  struct stat Info {};
  if (stat(Folder.c_str(), &Info) == 0) return S_ISDIR(Info.st_mode);
  // Each missing folder from the top down; one that exists already is left as it is.
  for (std::size_t End = Folder.find('/', 1);; End = Folder.find('/', End + 1)) {
    const std::string Part = Folder.substr(0, End);
    if (mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (End == std::string::npos) break;
  }
  return stat(Folder.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool MayReplaceSettingsFile(const char *Path) {
  struct stat Info {};
  if (stat(Path, &Info) != 0) return errno == ENOENT;
  if (!S_ISREG(Info.st_mode)) return false;
  // The rename that puts the new file in place looks only at the directory's
  // permissions, so a read-only file, or another user's, is tested here.
  const int Fd = open(Path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (Fd < 0) return false;
  close(Fd);
  return true;
}

void RemoveStrayTempFiles(const char *Path) {
  const char *Slash = std::strrchr(Path, '/');
  const std::string Dir = Slash == nullptr ? "." : Slash == Path ? "/" : std::string(Path, Slash);
  const char *IniName = Slash == nullptr ? Path : Slash + 1;
  DIR *Listing = opendir(Dir.c_str());
  if (Listing == nullptr) return;
  const std::time_t Now = std::time(nullptr);
  // readdir on a stream of this call's own is safe; readdir_r is the deprecated one.
  // cppcheck-suppress readdirCalled
  while (const dirent *Entry = readdir(Listing)) {
    if (!IsTempFileName(IniName, Entry->d_name)) continue;
    struct stat Info {};
    if (fstatat(dirfd(Listing), Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(Info.st_mode) && Now - Info.st_mtime > StrayTempSeconds)
      unlinkat(dirfd(Listing), Entry->d_name, 0);
  }
  closedir(Listing);
}

bool ReplaceFileWith(const char *Temp, const char *Path) {
  // The data must be on disk before the rename, or a crash could leave an empty file
  // where the old one was.
  int Fd = open(Temp, O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return false;
  bool Synced = fsync(Fd) == 0 || errno == EINVAL;  // EINVAL: the file system cannot sync
  close(Fd);
  if (!Synced) return false;
  // rename replaces Path in one step: readers see the old file or the new, never a mix.
  return std::rename(Temp, Path) == 0;
}
