#include "settings/settings.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

int32_t MisailNum = 0;
int8_t BaseVisible = 1;
char IniPath[IniPathSize] = {};

namespace {

// The whitespace that "%d\n" skips, tested by value: isspace would depend on the locale
// and is undefined for negative chars.
bool IsSpace(int C) {
  return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\v' || C == '\f';
}

bool IsDigit(int C) { return C >= '0' && C <= '9'; }

// Bytes already in memory.
class MemorySource {
 public:
  MemorySource(const char *Data, std::size_t Size) : Data(Data), Size(Data ? Size : 0) {}
  // The next byte (0-255) without taking it, or -1 at the end.
  int Peek() const { return Pos < Size ? static_cast<unsigned char>(Data[Pos]) : -1; }
  void Take() { ++Pos; }

 private:
  const char *Data;
  std::size_t Size;
  std::size_t Pos = 0;
};

// An open file read through a small fixed buffer, so that a huge file is never held
// whole and costs one pass at most.
class FileSource {
 public:
  explicit FileSource(std::FILE *File) : File(File) { Fill(); }
  int Peek() {
    if (Pos == Len && !Fill()) return -1;
    return Buffer[Pos];
  }
  void Take() { ++Pos; }
  // Whether the very first read failed outright (an I/O error).
  bool Unreadable() const { return FirstReadFailed; }

 private:
  bool Fill() {
    if (AtEnd) return false;
    Len = std::fread(Buffer, 1, sizeof Buffer, File);
    Pos = 0;
    if (Len == 0) {
      // A read error ends the data like the end of the file does; only one before any
      // byte arrived makes the file count as one that could not be opened.
      if (First && std::ferror(File)) FirstReadFailed = true;
      AtEnd = true;
    }
    First = false;
    return Len != 0;
  }

  std::FILE *File;
  unsigned char Buffer[4096];
  std::size_t Len = 0;
  std::size_t Pos = 0;
  bool First = true;
  bool AtEnd = false;
  bool FirstReadFailed = false;
};

// One "%d\n" read: whitespace, an optional sign, decimal digits. Returns false when no
// digit follows; the caller then stops, since a second read would start at the same
// character and fail the same way. A number too long for 32 bits wraps modulo 2^32 (two's
// complement), however many digits it has: the sum is kept unsigned so it never overflows.
// The whitespace after the number that "\n" skips is left to the next read, which skips
// it first anyway.
template <class Source>
bool ReadNumber(Source &In, int32_t &Value) {
  while (IsSpace(In.Peek())) In.Take();
  bool Negative = false;
  if (In.Peek() == '+' || In.Peek() == '-') {
    Negative = In.Peek() == '-';
    In.Take();
  }
  if (!IsDigit(In.Peek())) return false;
  uint32_t Sum = 0;
  for (int C = In.Peek(); IsDigit(C); C = In.Peek()) {
    Sum = Sum * 10u + static_cast<uint32_t>(C - '0');
    In.Take();
  }
  if (Negative) Sum = 0u - Sum;
  Value = static_cast<int32_t>(Sum);  // modular since C++20
  return true;
}

// Both numbers into Values; a failed read leaves its value and every later one as it was.
template <class Source>
void ReadSettings(Source &In, SettingsValues &Values) {
  int32_t Number = 0;
  if (!ReadNumber(In, Number)) return;
  Values.MisailNum = Number;
  if (!ReadNumber(In, Number)) return;
  // The flag is one byte: keep the low 8 bits of the number, two's complement.
  Values.BaseVisible = static_cast<int8_t>(static_cast<uint8_t>(Number & 0xFF));
}

// Length of IniPath, or -1 when it is empty or not terminated inside its buffer.
int IniPathLength() {
  const void *End = std::memchr(IniPath, '\0', IniPathSize);
  if (End == nullptr || End == IniPath) return -1;
  return static_cast<int>(static_cast<const char *>(End) - IniPath);
}

// A tag for the temporary file's name. Different processes saving at once must not
// share a temporary file, and a random tag avoids needing a process id.
uint32_t NextTempTag() {
  static uint32_t State = [] {
    uint32_t Seed =
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
      std::random_device Device;
      Seed ^= Device();
    } catch (...) {
      // The clock alone still makes a clash unlikely, and the exclusive open catches one.
    }
    return Seed;
  }();
  State = State * 1664525u + 1013904223u;
  return State;
}

// Room for IniPath (at most 255 characters) and the tag suffix ".xxxxxxxx.tmp".
constexpr int TempPathSize = IniPathSize + 16;

// Creates a new temporary file beside IniPath (whose length is Len) and puts its name
// in Temp. Opens exclusively so it never takes over a file someone else is writing.
std::FILE *CreateTempFile(char (&Temp)[TempPathSize], int Len) {
  for (int Attempt = 0; Attempt < 8; ++Attempt) {
    int Written = std::snprintf(Temp, sizeof Temp, "%.*s.%08lx.tmp", Len, IniPath,
                                static_cast<unsigned long>(NextTempTag()));
    if (Written < 0 || Written >= TempPathSize) return nullptr;
    errno = 0;
    if (std::FILE *File = std::fopen(Temp, "wbx")) return File;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

bool IsTempFileName(const char *IniName, const char *Name) {
  const std::size_t Len = std::strlen(IniName);
  if (std::strncmp(Name, IniName, Len) != 0 || Name[Len] != '.') return false;
  const char *Tag = Name + Len + 1;
  for (int i = 0; i < 8; ++i)
    if (!IsDigit(Tag[i]) && !(Tag[i] >= 'a' && Tag[i] <= 'f')) return false;
  return std::strcmp(Tag + 8, ".tmp") == 0;
}

SettingsValues ParseSettings(const char *Data, std::size_t Size, SettingsValues Previous) {
  MemorySource In(Data, Size);
  ReadSettings(In, Previous);
  return Previous;
}

// What IniPath holds, read over Previous.
static SettingsValues ReadSettingsFile(SettingsValues Previous) {
  std::FILE *File = IniPathLength() > 0 ? OpenSettingsFile(IniPath) : nullptr;
  if (File == nullptr) return {DefaultMisailNum, DefaultBaseVisible};
  FileSource In(File);
  if (In.Unreadable())
    Previous = {DefaultMisailNum, DefaultBaseVisible};
  else
    ReadSettings(In, Previous);
  std::fclose(File);
  return Previous;
}

void LoadSettings() {
  const SettingsValues Values = ReadSettingsFile({MisailNum, BaseVisible});
  MisailNum = Values.MisailNum;
  BaseVisible = Values.BaseVisible;
}

SettingsValues RunSettings(std::optional<int32_t> GivenMisailNum,
                           std::optional<int8_t> GivenBaseVisible) {
  // With both given nothing of the file would be used: it is not read.
  if (GivenMisailNum && GivenBaseVisible) return {*GivenMisailNum, *GivenBaseVisible};
  const SettingsValues Values = ReadSettingsFile({MisailNum, BaseVisible});
  return {GivenMisailNum.value_or(Values.MisailNum),
          GivenBaseVisible.value_or(Values.BaseVisible)};
}

bool SaveSettings() {
  int Len = IniPathLength();
  if (Len < 0) return false;

  // Binary mode: the lines end in CR LF on every platform.
  char Text[32];
  int TextLen = std::snprintf(Text, sizeof Text, "%d\r\n%d\r\n", static_cast<int>(MisailNum),
                              static_cast<int>(BaseVisible));
  if (TextLen <= 0 || TextLen >= static_cast<int>(sizeof Text)) return false;
  if (!MayReplaceSettingsFile(IniPath) || !MakeSettingsFolder(IniPath)) return false;
  RemoveStrayTempFiles(IniPath);

  char Temp[TempPathSize];
  std::FILE *File = CreateTempFile(Temp, Len);
  if (File == nullptr) return false;
  bool Ok = std::fwrite(Text, 1, static_cast<std::size_t>(TextLen), File) ==
                static_cast<std::size_t>(TextLen) &&
            std::fflush(File) == 0;
  Ok = std::fclose(File) == 0 && Ok;
  // The old file is replaced only by a complete new one; otherwise it stays as it was.
  if (Ok) Ok = ReplaceFileWith(Temp, IniPath);
  if (!Ok) std::remove(Temp);
  return Ok;
}
