/*
 * Tests loading and saving two settings, a 32-bit limit and a signed byte flag, through the file
 * named by the global buffer IniPath. The SettingsFile fixture gives each test a fresh temporary
 * directory, points IniPath at a file inside it, and afterwards restores IniPath and both globals,
 * so a test may set them freely. Loading is checked twice for the same bytes, by LoadSettings on a
 * real file and by ParseSettings in memory, and the two must agree. Saving is checked for exact
 * bytes, for leaving nothing behind when it fails, and for the folders it creates.
 * IniPathFromEnvironment checks how BuildIniPath builds the path from HOME, XDG_CONFIG_HOME and
 * the user database.
 */
#include "settings/settings.h"

#include "tests/settings_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

// The assert leaves room for the terminating zero that memcpy copies with the path. A path of
// IniPathSize characters or more fails the test instead of running past IniPath.
void SetIniPath(const std::string &Path) {
  ASSERT_LT(Path.size(), static_cast<std::size_t>(IniPathSize)) << Path;
  std::memcpy(IniPath, Path.c_str(), Path.size() + 1);
}

// Each test works in its own fresh directory and leaves the globals as it found them.
class SettingsFile : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in place, so Pattern must be a writable buffer, and afterwards it
  // holds the name of the directory made. IniPath and both globals are saved before they change,
  // for TearDown. The start values 0 and 1 are the ones LoadCases assumes.
  void SetUp() override {
    std::string Pattern = (fs::temp_directory_path() / "tolvane-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
    Dir = Pattern;
    Ini = Dir / "Tolvane.ini";
    std::memcpy(SavedPath, IniPath, IniPathSize);
    Saved = {MisailNum, BaseVisible};
    SetIniPath(Ini.string());
    MisailNum = 0;
    BaseVisible = 1;
  }

  // Some tests take rights away from directories they made. Owner rights are added back before
  // remove_all, which could not otherwise empty those directories. Errors go to Ignored, so
  // cleanup never throws.
  void TearDown() override {
    std::error_code Ignored;
    for (auto &Entry : fs::recursive_directory_iterator(Dir, Ignored))
      if (Entry.is_directory(Ignored))
        fs::permissions(Entry.path(), fs::perms::owner_all, fs::perm_options::add, Ignored);
    fs::remove_all(Dir, Ignored);
    std::memcpy(IniPath, SavedPath, IniPathSize);
    MisailNum = Saved.MisailNum;
    BaseVisible = Saved.BaseVisible;
  }

  // The names are sorted so a listing can be compared with a fixed vector whatever the directory
  // order. Filesystem errors throw.
  std::vector<std::string> Listing(const fs::path &Where) const {
    std::vector<std::string> Names;
    for (auto &Entry : fs::directory_iterator(Where))
      Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }

  // The globals are set to Previous first because LoadSettings keeps a value whenever its number
  // cannot be read. The result is whatever loading left in the globals.
  SettingsValues LoadFrom(SettingsValues Previous) {
    MisailNum = Previous.MisailNum;
    BaseVisible = Previous.BaseVisible;
    LoadSettings();
    return {MisailNum, BaseVisible};
  }

  fs::path Dir;
  fs::path Ini;
  char SavedPath[IniPathSize];
  SettingsValues Saved{};
};

struct LoadCase {
  const char *Name;
  std::string Content;
  SettingsValues Previous;
  SettingsValues Expected;
};

// From the start values (0, 1) and from others, so that "kept" and "read" differ.
const LoadCase LoadCases[] = {
    {"crlf lines", "150\r\n0\r\n", {0, 1}, {150, 0}},
    {"space separated, no line end", "150 0", {0, 1}, {150, 0}},
    {"empty keeps start values", "", {0, 1}, {0, 1}},
    {"empty keeps other values", "", {42, -3}, {42, -3}},
    {"only the first number", "150", {0, 1}, {150, 1}},
    {"only the first number, flag was 0", "150\r\n", {7, 0}, {150, 0}},
    {"only letters", "abc\r\n1\r\n", {33, 0}, {33, 0}},
    {"12 then letters", "12abc\r\n0\r\n", {0, 1}, {12, 1}},
    {"12 then letters, flag kept at -7", "12abc", {5, -7}, {12, -7}},
    {"plus sign and bare LF", "+50\n1", {0, 0}, {50, 1}},
    {"negative limit", "-5\r\n1\r\n", {0, 0}, {-5, 1}},
    {"flag 2", "100\r\n2\r\n", {0, 1}, {100, 2}},
    {"flag 256 keeps the low byte", "100\r\n256\r\n", {0, 1}, {100, 0}},
    {"flag 255 is the byte 0xFF", "100\r\n255\r\n", {0, 1}, {100, -1}},
    {"flag 257", "100\r\n257", {0, 0}, {100, 1}},
    {"flag -128", "100\r\n-128", {0, 0}, {100, -128}},
    {"flag -129", "100\r\n-129", {0, 0}, {100, 127}},
    {"largest 32-bit", "2147483647\r\n1", {0, 0}, {INT32_MAX, 1}},
    {"smallest 32-bit", "-2147483648\r\n1", {0, 0}, {INT32_MIN, 1}},
    {"2^31 wraps", "2147483648\r\n1", {0, 0}, {INT32_MIN, 1}},
    {"3e9 wraps", "3000000000\r\n1", {0, 0}, {-1294967296, 1}},
    {"2^32 + 1 wraps", "4294967297\r\n-4294967297", {0, 0}, {1, -1}},
    {"20 digits wrap", "98765432109876543210\r\n-98765432109876543210", {0, 0}, {-450461974, 22}},
    {"29 digits wrap, low byte of the flag", "1\r\n12345678901234567890123456789", {0, 0}, {1, 21}},
    {"100 nines", std::string(100, '9') + "\r\n" + std::string(100, '9'), {0, 0}, {-1, -1}},
    {"leading zeros", std::string(300, '0') + "42\r\n0001", {0, 0}, {42, 1}},
    {"byte-order mark",
     "\xEF\xBB\xBF"
     "100\r\n0\r\n",
     {0, 1},
     {0, 1}},
    {"every kind of whitespace", " \t\r\n\v\f77\v\f\t 3", {0, 0}, {77, 3}},
    {"text after the second number", "1\r\n2\r\n3\r\nxyz", {0, 0}, {1, 2}},
    {"sign, space, digits fails both reads", "- 5\r\n7", {9, 9}, {9, 9}},
    {"sign then letter fails both reads", "+x 5 6", {9, 9}, {9, 9}},
    {"two signs", "+-5\r\n6", {9, 9}, {9, 9}},
    {"lone minus", "-", {9, 9}, {9, 9}},
    {"sign on its own before the second", "12\r\n-\r\n3", {0, 4}, {12, 4}},
    {"decimal point stops the second read", "3.7\r\n1", {0, 5}, {3, 5}},
    {"hex prefix reads as 0", "0x10 1", {9, 5}, {0, 5}},
    {"letter between the numbers", "12 x 5", {0, 5}, {12, 5}},
    {"NUL between the numbers", "12\0 5"s, {0, 5}, {12, 5}},
    {"NUL first",
     "\0"
     "12 5"s,
     {8, 5},
     {8, 5}},
    {"high bytes are not whitespace",
     "\xA0"
     "12 5",
     {8, 5},
     {8, 5}},
    {"0x85 is not whitespace", "12\x85 5", {0, 5}, {12, 5}},
    {"ctrl-Z ends nothing but stops a read", "12\x1A 5", {0, 5}, {12, 5}},
};

// The cases read like scanf's %d into a 32-bit value and then into a byte. Whitespace is skipped,
// one sign is allowed, and digits wrap modulo 2^32, so 3000000000 - 4294967296 gives -1294967296.
// The flag keeps its low byte: 256 gives 0, 255 gives -1, -129 gives 127. A failed first read also
// stops the second read, and a byte-order mark fails the first read.
TEST_F(SettingsFile, LoadReadsNumbersLikeScanf) {
  for (const LoadCase &Case : LoadCases) {
    SCOPED_TRACE(Case.Name);
    WriteBytes(Ini, Case.Content);
    SettingsValues Got = LoadFrom(Case.Previous);
    EXPECT_EQ(Got.MisailNum, Case.Expected.MisailNum);
    EXPECT_EQ(Got.BaseVisible, Case.Expected.BaseVisible);

    // The size is passed so that cases containing a NUL byte are parsed in full.
    SettingsValues Parsed = ParseSettings(Case.Content.data(), Case.Content.size(), Case.Previous);
    EXPECT_EQ(Parsed.MisailNum, Case.Expected.MisailNum);
    EXPECT_EQ(Parsed.BaseVisible, Case.Expected.BaseVisible);
  }
}

TEST(ParseSettings, NoDataKeepsPreviousValues) {
  // No data with size 0 keeps both previous values.
  SettingsValues Got = ParseSettings(nullptr, 0, {-9, -2});
  EXPECT_EQ(Got.MisailNum, -9);
  EXPECT_EQ(Got.BaseVisible, -2);
  // Size counts, not a terminating zero: the 5 lies past the end.
  const char Data[] = "12 5";
  // A size of 3 covers only "12 ", so the flag read finds no digits and keeps 1.
  Got = ParseSettings(Data, 3, {0, 1});
  EXPECT_EQ(Got.MisailNum, 12);
  EXPECT_EQ(Got.BaseVisible, 1);
}

// Every path that cannot be opened gives the defaults 100 and 1, not the {7, 0} held before. A
// file that opens but holds nothing keeps the previous values instead.
TEST_F(SettingsFile, UnopenableFileGivesDefaults) {
  struct Case {
    const char *Name;
    std::string Path;  // empty: IniPath left empty
  };
  fs::create_directory(Dir / "folder");
  WriteBytes(Dir / "plain", "5\r\n0\r\n");
  const Case Cases[] = {
      {"missing file", (Dir / "absent.ini").string()},
      {"directory in place of the file", (Dir / "folder").string()},
      {"parent is a regular file", (Dir / "plain" / "Tolvane.ini").string()},
      {"empty path", ""},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    SetIniPath(C.Path);
    SettingsValues Got = LoadFrom({7, 0});
    EXPECT_EQ(Got.MisailNum, 100);
    EXPECT_EQ(Got.BaseVisible, 1);
  }
}

TEST_F(SettingsFile, UnterminatedPathGivesDefaultsAndSaveFails) {
  // IniPath is filled with no terminating zero anywhere. Loading must still give the defaults, and
  // saving must fail.
  std::memset(IniPath, 'a', IniPathSize);
  SettingsValues Got = LoadFrom({7, 0});
  EXPECT_EQ(Got.MisailNum, 100);
  EXPECT_EQ(Got.BaseVisible, 1);
  EXPECT_FALSE(SaveSettings());
}

TEST_F(SettingsFile, LoadWithoutFileCreatesNothing) {
  // Loading without a file must not create the file or anything else in the directory.
  LoadSettings();
  EXPECT_TRUE(Listing(Dir).empty());
}

// A directory only fails when read on POSIX; it must not count as an empty file.
TEST_F(SettingsFile, DirectoryIsNotAnEmptyFile) {
  // The expected 100 is the default. If the directory counted as an empty file, the previous 0
  // would be kept instead.
  fs::create_directory(Ini);
  SettingsValues Got = LoadFrom({0, 1});
  EXPECT_EQ(Got.MisailNum, 100);
}

// The file is read in chunks: numbers and whitespace that straddle a chunk's end must
// read as if the file were whole.
TEST_F(SettingsFile, NumbersAcrossReadChunks) {
  // The lead lengths sit at and around 4096 and 8192, so the digits and the whitespace fall on
  // either side of those offsets.
  for (std::size_t Lead : {4090u, 4093u, 4095u, 4096u, 4097u, 8190u, 8191u, 8192u}) {
    SCOPED_TRACE(Lead);
    WriteBytes(Ini, std::string(Lead, ' ') + "123456789\r\n-77\r\n");
    SettingsValues Got = LoadFrom({0, 0});
    EXPECT_EQ(Got.MisailNum, 123456789);
    EXPECT_EQ(Got.BaseVisible, -77);

    // Only newlines come before 12 and nothing comes after it, so the flag read reaches the end of
    // the data and keeps the 6.
    WriteBytes(Ini, std::string(Lead, '\n') + "12");
    Got = LoadFrom({0, 6});
    EXPECT_EQ(Got.MisailNum, 12);
    EXPECT_EQ(Got.BaseVisible, 6);
  }
}

TEST_F(SettingsFile, MegabyteFiles) {
  // Ten digits repeated 100000 times make a million-digit number whose value wraps modulo 2^32.
  // The million nines that follow wrap to -1 as a byte. The second file puts the numbers after 1
  // MiB of tabs.
  std::string Digits;
  for (int I = 0; I < 100000; ++I) Digits += "1234567890";
  WriteBytes(Ini, Digits + " " + std::string(1000001, '9'));
  SettingsValues Got = LoadFrom({0, 0});
  EXPECT_EQ(Got.MisailNum, -834729262);
  EXPECT_EQ(Got.BaseVisible, -1);

  WriteBytes(Ini, std::string(1 << 20, '\t') + "5 6");
  Got = LoadFrom({0, 0});
  EXPECT_EQ(Got.MisailNum, 5);
  EXPECT_EQ(Got.BaseVisible, 6);
}

// Reading a file and parsing its bytes must agree, whatever the bytes.
TEST_F(SettingsFile, LoadAgreesWithParseOnRandomFiles) {
  // The fixed seed makes a failing round repeat. Round 0 is 1 MiB, and the other rounds stay under
  // 9000 bytes. Even rounds use raw bytes, and odd rounds use a small alphabet of digits, signs,
  // whitespace and x.
  std::mt19937 Rng(20240611);
  const std::string Alphabet = "0123456789 +-\r\n\tx";
  for (int Round = 0; Round < 40; ++Round) {
    SCOPED_TRACE(Round);
    std::size_t Size = Round == 0 ? (1u << 20) : Rng() % 9000;
    std::string Bytes(Size, '\0');
    bool Raw = Round % 2 == 0;
    for (char &B : Bytes)
      B = Raw ? static_cast<char>(Rng() & 0xFF) : Alphabet[Rng() % Alphabet.size()];
    // Often start with a number so that the reads get past the first byte.
    if (Round % 3 == 0) Bytes.insert(0, "\r\n 4000000000 \t");
    WriteBytes(Ini, Bytes);
    // Random previous values make it likely that a kept value and a read value differ.
    SettingsValues Previous{static_cast<int32_t>(Rng()), static_cast<int8_t>(Rng() & 0xFF)};
    SettingsValues Got = LoadFrom(Previous);
    SettingsValues Parsed = ParseSettings(Bytes.data(), Bytes.size(), Previous);
    EXPECT_EQ(Got.MisailNum, Parsed.MisailNum);
    EXPECT_EQ(Got.BaseVisible, Parsed.BaseVisible);
  }
}

TEST_F(SettingsFile, SaveWritesExactBytes) {
  struct Case {
    SettingsValues Values;
    std::string Bytes;
  };
  // Each value is written as signed decimal followed by CRLF, including INT32_MIN and -128. The
  // only entry left in the directory must be the file itself, with no temporary beside it.
  const Case Cases[] = {
      {{100, 1}, "\x31\x30\x30\x0D\x0A\x31\x0D\x0A"},
      {{100, -1}, "100\r\n-1\r\n"},
      {{-5, 1}, "-5\r\n1\r\n"},
      {{0, 0}, "0\r\n0\r\n"},
      {{INT32_MIN, -128}, "-2147483648\r\n-128\r\n"},
      {{INT32_MAX, 127}, "2147483647\r\n127\r\n"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Bytes);
    MisailNum = C.Values.MisailNum;
    BaseVisible = C.Values.BaseVisible;
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(ReadBytes(Ini), C.Bytes);
    EXPECT_EQ(Listing(Dir), std::vector<std::string>{"Tolvane.ini"});
  }
}

// A missing file leaves the defaults 100 and 1 in the globals, and they are saved as those eight
// bytes.
TEST_F(SettingsFile, DefaultsAfterMissingFileAreSavedAsEightBytes) {
  LoadSettings();
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(ReadBytes(Ini), "100\r\n1\r\n");
}

TEST_F(SettingsFile, FlagByte255IsWrittenBackAsMinusOne) {
  // 255 loads as the byte -1 and is saved as "-1", so the text changes while the value stays the
  // same.
  WriteBytes(Ini, "100\r\n255\r\n");
  LoadSettings();
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(ReadBytes(Ini), "100\r\n-1\r\n");
}

TEST_F(SettingsFile, SaveReplacesALongerFileWhole) {
  // The old file is far longer than the new text, so none of its tail may remain.
  WriteBytes(Ini, std::string(5000, '7') + "\r\n1\r\n");
  MisailNum = 20;
  BaseVisible = 0;
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(ReadBytes(Ini), "20\r\n0\r\n");
}

TEST_F(SettingsFile, SavedValuesLoadBack) {
  const SettingsValues Values[] = {{100, 1}, {10, 0},           {256, 1},        {-5, -1},
                                   {0, 2},   {INT32_MIN, -128}, {INT32_MAX, 127}};
  for (const SettingsValues &V : Values) {
    SCOPED_TRACE(testing::Message() << V.MisailNum << " " << int(V.BaseVisible));
    MisailNum = V.MisailNum;
    BaseVisible = V.BaseVisible;
    ASSERT_TRUE(SaveSettings());
    // XOR with 0x55 makes each previous value differ from the saved one, so a match shows the
    // value was read, not kept. The flag's result is an int and is cast back to a byte.
    SettingsValues Got = LoadFrom({V.MisailNum ^ 0x55, static_cast<int8_t>(V.BaseVisible ^ 0x55)});
    EXPECT_EQ(Got.MisailNum, V.MisailNum);
    EXPECT_EQ(Got.BaseVisible, V.BaseVisible);
  }
}

// Saves that cannot succeed: false, nothing left behind, the settings in memory kept.
TEST_F(SettingsFile, FailedSaveLeavesNoTrace) {
  struct Case {
    const char *Name;
    fs::path Path;
  };
  fs::create_directory(Dir / "folder");
  WriteBytes(Dir / "plain", "5\r\n0\r\n");
  const Case Cases[] = {
      // The temporary file is written here and the replacing fails.
      {"directory in place of the file", Dir / "folder"},
      {"parent is a regular file", Dir / "plain" / "Tolvane.ini"},
      {"a missing folder under a regular file", Dir / "plain" / "deeper" / "Tolvane.ini"},
  };
  // The listing is taken once, before any case. After every failed save the directory, the inner
  // folder, the plain file and both globals must be exactly as they were.
  const std::vector<std::string> Before = Listing(Dir);
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    SetIniPath(C.Path.string());
    MisailNum = 42;
    BaseVisible = 0;
    EXPECT_FALSE(SaveSettings());
    EXPECT_EQ(Listing(Dir), Before);
    EXPECT_TRUE(Listing(Dir / "folder").empty());
    EXPECT_EQ(ReadBytes(Dir / "plain"), "5\r\n0\r\n");
    EXPECT_EQ(MisailNum, 42);
    EXPECT_EQ(BaseVisible, 0);
  }
  // An empty path also makes the save fail and leaves nothing behind.
  IniPath[0] = '\0';
  EXPECT_FALSE(SaveSettings());
  EXPECT_EQ(Listing(Dir), Before);
}

// A settings folder that is not there yet (a fresh ~/.config) is made, with any missing
// folder above it, for this user alone; one that exists keeps its mode.
TEST_F(SettingsFile, SaveMakesMissingFoldersForThisUserAlone) {
  fs::create_directory(Dir / "shared");
  // "shared" gets every permission bit, to show that a folder that already exists keeps its mode.
  // The two folders the save creates must have exactly owner_all.
  fs::permissions(Dir / "shared", fs::perms::all);
  const fs::path Ini = Dir / "shared" / "config" / "tolvane" / "Tolvane.ini";
  SetIniPath(Ini.string());
  MisailNum = 42;
  BaseVisible = 0;
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(ReadBytes(Ini), "42\r\n0\r\n");
  for (const fs::path &Made : {Dir / "shared" / "config", Dir / "shared" / "config" / "tolvane"})
    EXPECT_EQ(fs::status(Made).permissions(), fs::perms::owner_all) << Made;
  EXPECT_EQ(fs::status(Dir / "shared").permissions(), fs::perms::all);
}

// Runs SaveSettings as an unprivileged user in a child process; root ignores directory
// permissions. Returns nullopt when that cannot be arranged.
std::optional<bool> SaveAsNobody() {
  // Only the forked child drops its user and group, so the test process keeps its own. Exit code 1
  // means saved and 0 means failed. Codes 3 and 4, or any abnormal end, mean the arrangement
  // itself failed and give nullopt.
  pid_t Child = fork();
  if (Child < 0) return std::nullopt;
  if (Child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    // The old file must still be reachable, so that only the write permission is missing.
    std::FILE *Old = std::fopen(IniPath, "rb");
    if (Old == nullptr) _exit(4);
    std::fclose(Old);
    // _exit ends the child without running the atexit handlers or destructors it inherited from
    // the parent.
    _exit(SaveSettings() ? 1 : 0);
  }
  int Status = 0;
  if (waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) > 1)
    return std::nullopt;
  return WEXITSTATUS(Status) == 1;
}

TEST_F(SettingsFile, UnwritableDirectoryKeepsOldFile) {
  const std::string Old = "150\r\n0\r\n";
  fs::path ReadOnly = Dir / "readonly";
  fs::create_directory(ReadOnly);
  WriteBytes(ReadOnly / "Tolvane.ini", Old);
  SetIniPath((ReadOnly / "Tolvane.ini").string());
  // Dir gets execute for group and others, so an unprivileged user can reach ReadOnly. ReadOnly
  // can be read and searched but written by nobody, and the old file stays readable by all.
  fs::permissions(Dir, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  fs::permissions(ReadOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  fs::permissions(ReadOnly / "Tolvane.ini", fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::others_read);
  MisailNum = 99;
  BaseVisible = 1;

  // Can this process write there despite the mode (running as root)?
  bool Privileged = std::ofstream(ReadOnly / "probe").good();
  std::error_code Ignored;
  fs::remove(ReadOnly / "probe", Ignored);

  std::optional<bool> Saved;
  // When the process can write despite the mode, the save is run as another user.
  if (Privileged)
    Saved = SaveAsNobody();
  else
    Saved = SaveSettings();
  if (!Saved) GTEST_SKIP() << "cannot run as a user without write permission";
  EXPECT_FALSE(*Saved);
  EXPECT_EQ(ReadBytes(ReadOnly / "Tolvane.ini"), Old);
  // Nothing new may appear in ReadOnly, whether a temporary file or the probe.
  EXPECT_EQ(Listing(ReadOnly), std::vector<std::string>{"Tolvane.ini"});
}

TEST_F(SettingsFile, ReplaceFailsWithoutTemporaryFile) {
  WriteBytes(Ini, "1\r\n1\r\n");
  // Replacing from a temporary file that does not exist must fail and leave the target's bytes as
  // they were.
  EXPECT_FALSE(ReplaceFileWith((Dir / "absent.tmp").c_str(), Ini.c_str()));
  EXPECT_EQ(ReadBytes(Ini), "1\r\n1\r\n");
}

// A run's settings: the command line's values over what loading would give; the two
// settings themselves are not touched.
TEST_F(SettingsFile, GivenValuesGoOverWhatWouldBeLoaded) {
  struct Case {
    const char *Name;
    std::optional<std::string> Content;  // nullopt: no file
    std::optional<int32_t> Limit;
    std::optional<int8_t> Flag;
    SettingsValues Expected;
  };
  // RunSettings starts from the current globals and applies the file, or the defaults when there
  // is no file, and then each value that was given. "junk" fails the first read, so the 7 is kept,
  // and the given 0 replaces the 5.
  const Case Cases[] = {
      {"limit over the file", "150\r\n0\r\n", 30, std::nullopt, {30, 0}},
      {"flag over the file", "150\r\n0\r\n", std::nullopt, 1, {150, 1}},
      {"both over the file", "150\r\n0\r\n", -2, -1, {-2, -1}},
      {"over the defaults", std::nullopt, 20, 0, {20, 0}},
      {"over kept values", "junk", std::nullopt, 0, {7, 0}},
      {"none", "150\r\n0\r\n", std::nullopt, std::nullopt, {150, 0}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    std::error_code Ignored;
    fs::remove(Ini, Ignored);
    if (C.Content) WriteBytes(Ini, *C.Content);
    MisailNum = 7;
    BaseVisible = 5;
    const SettingsValues Got = RunSettings(C.Limit, C.Flag);
    EXPECT_EQ(Got.MisailNum, C.Expected.MisailNum);
    EXPECT_EQ(Got.BaseVisible, C.Expected.BaseVisible);
    // The returned values are separate from the globals, which keep 7 and 5.
    EXPECT_EQ(MisailNum, 7);
    EXPECT_EQ(BaseVisible, 5);
  }
}

// Sets or unsets HOME and XDG_CONFIG_HOME for one test and puts them back afterwards.
class IniPathFromEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only variables that are set get a value. The rest stay nullopt, so TearDown unsets them
    // again.
    std::memcpy(SavedPath, IniPath, IniPathSize);
    for (auto &[Name, Value] : SavedEnv)
      if (const char *V = std::getenv(Name)) Value = V;
  }
  void TearDown() override {
    for (auto &[Name, Value] : SavedEnv) SetEnv(Name, Value);
    std::memcpy(IniPath, SavedPath, IniPathSize);
  }
  static void SetEnv(const char *Name, const std::optional<std::string> &Value) {
    if (Value)
      setenv(Name, Value->c_str(), 1);
    else
      unsetenv(Name);
  }
  // Runs BuildIniPath over a buffer full of leftovers.
  std::string Build() {
    // Filling IniPath with 'z' makes any result built on leftover bytes show up in the comparison.
    std::memset(IniPath, 'z', IniPathSize - 1);
    IniPath[IniPathSize - 1] = '\0';
    BuildIniPath();
    return IniPath;
  }

  char SavedPath[IniPathSize];
  std::pair<const char *, std::optional<std::string>> SavedEnv[2] = {
      {"HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
};

TEST_F(IniPathFromEnvironment, ChoosesConfigDirectory) {
  struct Case {
    const char *Name;
    std::optional<std::string> Xdg;
    std::string Expected;
  };
  // XDG_CONFIG_HOME is used only when it is an absolute path, and a trailing slash is not doubled.
  // When it is unset, empty or relative, the path falls back to HOME/.config.
  const Case Cases[] = {
      {"XDG_CONFIG_HOME set", "/xdg/conf", "/xdg/conf/Tolvane.ini"},
      {"trailing slash", "/xdg/conf/", "/xdg/conf/Tolvane.ini"},
      {"unset", std::nullopt, "/home/tester/.config/Tolvane.ini"},
      {"empty", "", "/home/tester/.config/Tolvane.ini"},
      {"relative", "conf", "/home/tester/.config/Tolvane.ini"},
      {"relative with dot", "./conf", "/home/tester/.config/Tolvane.ini"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    SetEnv("HOME", "/home/tester");
    SetEnv("XDG_CONFIG_HOME", C.Xdg);
    EXPECT_EQ(Build(), C.Expected);
  }
}

TEST_F(IniPathFromEnvironment, TooLongLeavesPathEmpty) {
  const std::string Name = "/Tolvane.ini";
  // The longest that fits: 255 characters and the terminating zero.
  std::string Fits = "/" + std::string(IniPathSize - 1 - Name.size() - 1, 'x');
  SetEnv("XDG_CONFIG_HOME", Fits);
  EXPECT_EQ(Build(), Fits + Name);

  // One character too many leaves the path empty instead of cut short.
  SetEnv("XDG_CONFIG_HOME", Fits + "x");
  EXPECT_EQ(Build(), "");

  SetEnv("XDG_CONFIG_HOME", std::nullopt);
  // A 301-character HOME with ".config" added overflows as well and also gives an empty path.
  SetEnv("HOME", "/" + std::string(300, 'h'));
  EXPECT_EQ(Build(), "");
}

TEST_F(IniPathFromEnvironment, WithoutHomeUsesUserDatabase) {
  SetEnv("XDG_CONFIG_HOME", std::nullopt);
  SetEnv("HOME", std::nullopt);
  passwd *Entry = getpwuid(getuid());
  // Without an absolute home directory for this user there is nothing to compare against.
  if (Entry == nullptr || Entry->pw_dir == nullptr || Entry->pw_dir[0] != '/')
    GTEST_SKIP() << "no home directory in the user database";
  std::string Home = Entry->pw_dir;
  // A slash is added only when missing, so the expectation holds whether or not pw_dir ends in
  // one.
  if (Home.back() != '/') Home += '/';
  EXPECT_EQ(Build(), Home + ".config/Tolvane.ini");
}

}  // namespace
