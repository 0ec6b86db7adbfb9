// tolvane-sim run as a separate process: its output formats, its errors and the
// repeatability of a battle.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gif_lib.h>

#include "tests/png_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SimRun {
  int Status;
  std::string Out, Err;
};

std::string ReadAll(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

std::string TempPath(const std::string &Name) {
  return ::testing::TempDir() + "tolvane-sim-" + std::to_string(getpid()) + "-" + Name;
}

// A TimeLimit in seconds ends a run that might never finish (status 124).
SimRun Sim(const std::string &Args, int TimeLimit = 0) {
  // Output goes to files rather than pipes, so the child can write any amount without blocking,
  // and both streams are read only after it has ended.
  const std::string Out = TempPath("out"), Err = TempPath("err");
  // When the limit is reached, timeout exits with 124, which then shows as the run's Status; with
  // no limit the command begins with the simulator itself.
  const std::string Limit = TimeLimit > 0 ? "timeout " + std::to_string(TimeLimit) + " " : "";
  // Args is pasted into a shell command unquoted, so cases can use shell syntax such as '' for an
  // empty argument; standard input is /dev/null, so any read from it ends at once.
  const std::string Command =
      Limit + TOLVANE_SIM + " " + Args + " >" + Out + " 2>" + Err + " </dev/null";
  // system returns the shell's wait status; a run killed by a signal fails WIFEXITED and is
  // reported as -1.
  const int Raw = std::system(Command.c_str());
  SimRun R{WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1, ReadAll(Out), ReadAll(Err)};
  std::remove(Out.c_str());
  std::remove(Err.c_str());
  return R;
}

// Splits on newlines: a final newline adds no empty element, blank lines in the middle do, and a
// carriage return stays part of its line.
std::vector<std::string> Lines(const std::string &Text) {
  std::vector<std::string> L;
  std::istringstream S(Text);
  for (std::string Line; std::getline(S, Line);) L.push_back(Line);
  return L;
}

// 64-bit FNV-1a: each byte is XORed into the hash, which is then multiplied by the prime, wrapping
// modulo 2^64.
uint64_t Fnv1a(const std::string &Text) {
  uint64_t H = 1469598103934665603ull;
  for (unsigned char c : Text) H = (H ^ c) * 1099511628211ull;
  return H;
}

}  // namespace

// With two ticks and tracing, the first six trace lines are fixed: a reset, the three base
// markers, a fill of the default 640 x 480 field and the first tick. The size check of 7 ensures
// that at least one line follows 'tick 1'.
TEST(Sim, TraceStartsWithResetMarkersAndClear) {
  const SimRun R = Sim("--ticks 2 --trace");
  ASSERT_EQ(R.Status, 0) << R.Err;
  const std::vector<std::string> L = Lines(R.Out);
  ASSERT_GE(L.size(), 7u);
  EXPECT_EQ(
      std::vector<std::string>(L.begin(), L.begin() + 6),
      (std::vector<std::string>{"reset", "marker shpBaseC 316 472 1", "marker shpBaseL 103 472 1",
                                "marker shpBaseR 529 472 1", "fill 0 0 640 480", "tick 1"}));
  EXPECT_NE(std::find(L.begin(), L.end(), "tick 2"), L.end());
}

// Each case writes a settings file or removes it, then checks two results: the last field of the
// central base's marker line and whether any enemy line appears within 1500 ticks. The fourth and
// fifth cases show a flag taking precedence over the file.
TEST(Sim, SettingsFileLoadsAsTheSaverWouldAndFlagsOverrideIt) {
  const std::string Path = TempPath("settings.ini");
  struct Case {
    // The file is written byte for byte, CR LF line ends included; Marker is the expected second
    // output line, and Enemies tells whether some line must begin with 'enemy '.
    const char *File;  // nullptr: no such file
    const char *Flags;
    const char *Marker;
    bool Enemies;
  } Cases[] = {
      {nullptr, "", "marker shpBaseC 316 472 1", true},
      {"150\r\n0\r\n", "", "marker shpBaseC 316 472 0", true},
      {"", "", "marker shpBaseC 316 472 1", false},  // an empty file: limit 0, no enemy
      {"", "--misailnum 50", "marker shpBaseC 316 472 1", true},
      {"150\r\n0\r\n", "--basevisible 257", "marker shpBaseC 316 472 1", true},
      {"100\r\n256\r\n", "", "marker shpBaseC 316 472 0", true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << (C.File ? C.File : "(none)") << " " << C.Flags);
    // Removing the file first makes a case with a null File run without any file, rather than with
    // the one the previous case left behind.
    std::remove(Path.c_str());
    // Binary mode keeps the \r\n pairs as written; the temporary ofstream is flushed and closed at
    // the end of the statement, before the simulator starts.
    if (C.File) std::ofstream(Path, std::ios::binary) << C.File;
    const SimRun R = Sim("--ticks 1500 --trace --dump --settings " + Path + " " + C.Flags);
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::vector<std::string> L = Lines(R.Out);
    ASSERT_GE(L.size(), 2u);
    EXPECT_EQ(L[1], C.Marker);
    // The leading newline restricts the match to lines that start with 'enemy ', whether they come
    // from the trace or from the dump.
    EXPECT_EQ(R.Out.find("\nenemy ") != std::string::npos, C.Enemies);
    if (C.File) {
      // Comparing the file after the run with what was written shows that the run left it
      // unchanged.
      EXPECT_EQ(ReadAll(Path), C.File) << "the simulator never writes the settings file";
    }
  }
  std::remove(Path.c_str());
}

// A settings path naming a FIFO or a device is no settings file: the run takes the
// defaults at once instead of waiting for a writer or reading the device, and leaves it be.
TEST(Sim, SettingsPathThatIsNoFileGivesTheDefaults) {
  const std::string Fifo = TempPath("settings.fifo");
  std::remove(Fifo.c_str());
  // mkfifo fails if the path already exists, which is why the path is removed just before.
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  struct Case {
    std::string Path;
    mode_t Type;
  } Cases[] = {{Fifo, S_IFIFO}, {"/dev/null", S_IFCHR}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Path);
    // Opening a FIFO for reading blocks until a writer appears, so the 20-second limit turns such
    // a hang into status 124 instead of a test that never ends.
    const SimRun R = Sim("--ticks 1500 --trace --dump --settings " + C.Path, 20);
    struct stat Info {};
    // lstat after the run shows the path is still a FIFO or a character device, so the run neither
    // replaced it with a regular file nor removed it.
    EXPECT_EQ(lstat(C.Path.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & S_IFMT, C.Type);
    EXPECT_EQ(R.Status, 0) << "124: the run never finished. " << R.Err;
    // Without a clean exit there is no output worth checking, so the loop moves on to the next
    // case.
    if (R.Status != 0) continue;
    const std::vector<std::string> L = Lines(R.Out);
    ASSERT_GE(L.size(), 2u);
    // Marker 1 together with enemies is the same result as the no-file case of the settings test.
    EXPECT_EQ(L[1], "marker shpBaseC 316 472 1");
    EXPECT_NE(R.Out.find("\nenemy "), std::string::npos)
        << "no enemy: the limit is not the default";
  }
  std::remove(Fifo.c_str());
}

TEST(Sim, DumpListsTheFinalStateConsistently) {
  const SimRun R = Sim("--width 800 --height 600 --seed 9 --level 1500 --ticks 3000 --dump");
  ASSERT_EQ(R.Status, 0) << R.Err;
  const std::vector<std::string> L = Lines(R.Out);
  ASSERT_FALSE(L.empty());
  // The first dump line carries the final level and the counts of single and carrier enemies;
  // sscanf must fill all three.
  int Level = -1, Single = -1, Carrier = -1;
  ASSERT_EQ(std::sscanf(L[0].c_str(), "level %d single %d carrier %d", &Level, &Single, &Carrier),
            3);
  // The run starts at level 1500, and after 3000 ticks the level must be higher.
  EXPECT_GT(Level, 1500);
  int Singles = 0, Carriers = 0, LastEnemy = -1, LastInterceptor = -1;
  // Every later line is either an enemy or an interceptor; any other line fails the interceptor
  // ASSERT, which prints that line.
  for (size_t i = 1; i < L.size(); i++) {
    int Slot, State;
    double x, y, dx, dy;
    if (std::sscanf(L[i].c_str(), "enemy %d %d %lf %lf %lf %lf", &Slot, &State, &x, &y, &dx, &dy) ==
        6) {
      // Slots rise strictly within each kind, and all enemy lines come before any interceptor
      // line.
      EXPECT_GT(Slot, LastEnemy);
      EXPECT_EQ(LastInterceptor, -1) << "enemies come first";
      LastEnemy = Slot;
      (State == 2 ? Carriers : Singles)++;
    } else {
      ASSERT_EQ(
          std::sscanf(L[i].c_str(), "interceptor %d %lf %lf %lf %lf", &Slot, &x, &y, &dx, &dy), 5)
          << L[i];
      EXPECT_GT(Slot, LastInterceptor);
      LastInterceptor = Slot;
      // Each interceptor's velocity has length 6, since dx² + dy² = 36, within rounding.
      EXPECT_NEAR(dx * dx + dy * dy, 36.0, 1e-9);
    }
  }
  // The header's counts must equal the lines listed, where state 2 counts as a carrier and every
  // other state counts as single.
  EXPECT_EQ(Singles, Single);
  EXPECT_EQ(Carriers, Carrier);
}

// The same seed, field and settings give the same battle, bit for bit, on every build:
// the checksums below were taken from this program's own output.
TEST(Sim, BattlesRepeatExactly) {
  // The golden dump comes from a directory fixed at build time; an empty read means the file was
  // not found.
  const std::string Golden = ReadAll(TOLVANE_GOLDEN_DIR "/dump-800x600-seed7-20000.txt");
  ASSERT_FALSE(Golden.empty());
  const SimRun R = Sim("--width 800 --height 600 --seed 7 --ticks 20000 --level 900 --dump");
  ASSERT_EQ(R.Status, 0) << R.Err;
  // The whole text must be equal, so every number on every line has to match.
  EXPECT_EQ(R.Out, Golden);

  // Two separate processes with the same arguments must write identical traces, and that trace
  // must hash to the stored checksum.
  const SimRun T1 = Sim("--width 320 --height 240 --seed 3 --ticks 4000 --level 1200 --trace");
  const SimRun T2 = Sim("--width 320 --height 240 --seed 3 --ticks 4000 --level 1200 --trace");
  ASSERT_EQ(T1.Status, 0);
  EXPECT_EQ(T1.Out, T2.Out);
  const std::string TraceSum = ReadAll(TOLVANE_GOLDEN_DIR "/trace-320x240-seed3-4000.fnv");
  // 16 hex digits, a newline and the terminator fit easily in 32 bytes; the stored checksum has
  // the same form, newline included.
  char Hex[32];
  std::snprintf(Hex, sizeof Hex, "%016llx\n", static_cast<unsigned long long>(Fnv1a(T1.Out)));
  EXPECT_EQ(Hex, TraceSum);
}

TEST(Sim, BadOptionsGetOneLineAndStatusTwo) {
  // The cases are unknown options, missing or non-numeric values, numbers outside their ranges,
  // empty file names, paths in a directory that does not exist, and pictures of zero size or
  // beyond the size limit. --ticks 10 is appended so that a run accepted by mistake still ends
  // quickly.
  const char *Cases[] = {"--bogus",
                         "--width",
                         "--width abc",
                         "--width -1",
                         "--width 16385",
                         "--height 1x",
                         "--seed 4294967296",
                         "--ticks -5",
                         "--level 100000",
                         "--level -1",
                         "--every 0",
                         "--misailnum 2147483648",
                         "--png ''",
                         "--settings ''",
                         "--width 0 --png x.png",
                         "--gif /nonexistent-dir/a.gif",
                         "--png /nonexistent-dir/a.png",
                         "--scale 0",
                         "--scale 9",
                         "--scale auto",
                         "--width 4000 --scale 5 --png x.png"};
  for (const char *Args : Cases) {
    SCOPED_TRACE(Args);
    const SimRun R = Sim(std::string(Args) + " --ticks 10");
    EXPECT_EQ(R.Status, 2);
    // A single newline-terminated message counts as one line; an empty Err gives zero lines and
    // also fails.
    EXPECT_EQ(Lines(R.Err).size(), 1u) << R.Err;
    // rfind at position 0 tests whether Err starts with the prefix.
    EXPECT_EQ(R.Err.rfind("tolvane-sim: ", 0), 0u) << R.Err;
  }
}

// The messages name the option and what it takes, worded as tolvane words its own.
TEST(Sim, BadOptionsAreNamedWithWhatTheyTake) {
  // In the last case, width 4000 and the default height 480 are each multiplied by 5, giving 20000
  // x 2400; the width is over 16384.
  struct Case {
    const char *Args, *Error;
  } Cases[] = {
      {"--width 16385", "--width: expected a whole number from 0 to 16384, got '16385'"},
      {"--scale 9", "--scale: expected a whole number from 1 to 8, got '9'"},
      {"--misailnum 2147483648",
       "--misailnum: expected a whole number from -2147483648 to 2147483647, got '2147483648'"},
      {"--png ''", "--png needs a file name"},
      {"--ticks 5 --gif", "--gif needs a value"},
      {"--bogus", "unknown option '--bogus' (try --help)"},
      {"-help", "unknown option '-help' (try --help)"},
      {"--h", "unknown option '--h' (try --help)"},
      {"bogus", "unexpected argument 'bogus' (try --help)"},
      {"--width 4000 --scale 5 --png x.png",
       "--scale 5 makes a 20000 x 2400 picture; 16384 x 16384 at most"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Args);
    // No --ticks is appended: each error must stop the run before it starts, so standard output
    // stays empty.
    const SimRun R = Sim(C.Args);
    EXPECT_EQ(R.Status, 2);
    // The whole of Err is compared, newline included, so the message must be the only thing
    // written there.
    EXPECT_EQ(R.Err, std::string("tolvane-sim: ") + C.Error + "\n");
    EXPECT_EQ(R.Out, "");
  }
}

// Fields of zero size, one pixel, or more than ten times wider than tall, and both ends of the
// misailnum range, must run 20000 ticks, exit 0 and print a dump that starts with 'level '.
TEST(Sim, TinyFieldsAndExtremeSettingsRun) {
  const char *Cases[] = {"--width 0 --height 0",
                         "--width 1 --height 1 --level 5000",
                         "--width 100 --height 9",
                         "--misailnum -2147483648",
                         "--misailnum 2147483647 --level 99999",
                         "--misailnum 300 --level 2000"};
  for (const char *Args : Cases) {
    SCOPED_TRACE(Args);
    const SimRun R = Sim(std::string(Args) + " --ticks 20000 --dump");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out.rfind("level ", 0), 0u);
  }
}

TEST(Sim, WritesPngAndGif) {
  const std::string Png = TempPath("frame.png"), Gif = TempPath("run.gif");
  const SimRun R =
      Sim("--width 200 --height 150 --ticks 40 --every 4 --png " + Png + " --gif " + Gif);
  ASSERT_EQ(R.Status, 0) << R.Err;
  // A PNG file starts with the byte 0x89 followed by 'PNG', so bytes 1 to 3 are checked.
  EXPECT_EQ(ReadAll(Png).substr(1, 3), "PNG");
  int Error = 0;
  // DGifSlurp loads every frame together with its extension blocks, which the per-frame GCB lookup
  // below reads.
  GifFileType *G = DGifOpenFileName(Gif.c_str(), &Error);
  ASSERT_NE(G, nullptr);
  ASSERT_EQ(DGifSlurp(G), GIF_OK);
  EXPECT_EQ(G->SWidth, 200);
  EXPECT_EQ(G->SHeight, 150);
  // One frame for the first repaint and one for every 4th tick, each 4 centiseconds.
  ASSERT_EQ(G->ImageCount, 11);
  // Every frame, the first included, must carry the same delay.
  for (int i = 0; i < G->ImageCount; i++) {
    GraphicsControlBlock Block;
    ASSERT_EQ(DGifSavedExtensionToGCB(G, i, &Block), GIF_OK);
    EXPECT_EQ(Block.DelayTime, 4);
  }
  // DGifCloseFile frees G and closes the file; both outputs are then removed.
  DGifCloseFile(G, &Error);
  std::remove(Png.c_str());
  std::remove(Gif.c_str());
}

// A ground flash is drawn and painted over within one tick; the GIF keeps its peak as a
// frame of its own.
TEST(Sim, GifKeepsEachGroundFlashAtItsPeak) {
  // The expected frame count is 1 + 800 / 2 + Flashes: the first repaint, one frame for every two
  // ticks, and one extra frame for each flash peak.
  const std::string Args = "--width 640 --height 100 --seed 4 --ticks 800";
  const SimRun Trace = Sim(Args + " --trace");
  ASSERT_EQ(Trace.Status, 0);
  size_t Flashes = 0;
  // Each 'pen FFFFFF' trace line counts as one flash.
  for (const std::string &Line : Lines(Trace.Out)) Flashes += Line == "pen FFFFFF";
  ASSERT_GT(Flashes, 0u);
  const std::string Gif = TempPath("flash.gif");
  // The same arguments without --trace give the same battle, so the flash count carries over to
  // the GIF run.
  ASSERT_EQ(Sim(Args + " --gif " + Gif).Status, 0);
  int Error = 0;
  GifFileType *G = DGifOpenFileName(Gif.c_str(), &Error);
  ASSERT_NE(G, nullptr);
  ASSERT_EQ(DGifSlurp(G), GIF_OK);
  EXPECT_EQ(size_t(G->ImageCount), 1 + 800 / 2 + Flashes);
  DGifCloseFile(G, &Error);
  std::remove(Gif.c_str());
}

// At a scale the pictures are the field blown up; the battle, its trace and its dump are
// those of the same field at 1.
TEST(Sim, ScaleBlowsUpThePicturesAndNothingElse) {
  const std::string Args = "--width 160 --height 120 --seed 3 --ticks 700 --level 2000";
  const SimRun Plain = Sim(Args + " --trace --dump");
  ASSERT_EQ(Plain.Status, 0) << Plain.Err;
  int32_t W1 = 0, H1 = 0;
  png_uint_32 Format = 0;
  const std::string Png1 = TempPath("scale1.png");
  ASSERT_EQ(Sim(Args + " --png " + Png1).Status, 0);
  // The scale-1 picture is the reference that every scaled pixel is compared against.
  const std::vector<uint32_t> One = ReadPng(Png1, W1, H1, Format);
  ASSERT_EQ(One.size(), 160u * 120u);
  for (int S : {2, 3}) {
    SCOPED_TRACE(S);
    const std::string Png = TempPath("scaled.png"), Gif = TempPath("scaled.gif");
    const SimRun R = Sim(Args + " --trace --dump --scale " + std::to_string(S) + " --png " + Png +
                         " --gif " + Gif);
    ASSERT_EQ(R.Status, 0) << R.Err;
    // R.Out holds the trace and the dump together, and it must equal the plain run's output byte
    // for byte.
    EXPECT_TRUE(R.Out == Plain.Out) << "the trace or dump moved";
    int32_t W = 0, H = 0;
    const std::vector<uint32_t> Real = ReadPng(Png, W, H, Format);
    ASSERT_EQ(W, 160 * S);
    ASSERT_EQ(H, 120 * S);
    // Real pixel (X, Y) must equal reference pixel (X / S, Y / S): at S = 3, pixels 0, 1 and 2 of
    // a row all come from pixel 0. The ASSERT stops at the first mismatch.
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X)
        ASSERT_EQ(Real[size_t(Y) * W + X], One[size_t(Y / S) * W1 + X / S])
            << "pixel (" << X << "," << Y << ")";
    int Error = 0;
    // Only the GIF's logical screen size is checked, so no frames are read.
    GifFileType *G = DGifOpenFileName(Gif.c_str(), &Error);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->SWidth, 160 * S);
    EXPECT_EQ(G->SHeight, 120 * S);
    DGifCloseFile(G, &Error);
    std::remove(Png.c_str());
    std::remove(Gif.c_str());
  }
  std::remove(Png1.c_str());
}

// --help and --version both exit 0 and write to standard output; with --ticks 5 as well, --version
// still prints only the name and the build's version, with nothing on standard error.
TEST(Sim, HelpAndVersionGoToStandardOutput) {
  const SimRun Help = Sim("--help");
  EXPECT_EQ(Help.Status, 0);
  EXPECT_EQ(Help.Out.rfind("usage: tolvane-sim", 0), 0u) << Help.Out;
  const SimRun Version = Sim("--ticks 5 --version");
  EXPECT_EQ(Version.Status, 0);
  EXPECT_EQ(Version.Out, "tolvane-sim " TOLVANE_VERSION "\n");
  EXPECT_EQ(Version.Err, "");
}
