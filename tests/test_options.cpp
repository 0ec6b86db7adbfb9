// The option table both programs read their command lines by: how options are written,
// how whole numbers are read, the messages, and the reading loop on a small table.
#include "shell/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

// The table gives each argument with the name to match and whether it names that option under each
// dash style. OneOrTwo takes "-help" and "--help". Gnu takes two dashes for a long name and one
// dash for a one-letter name, so "-help" and "--h" fail under it. Three dashes, a missing dash,
// another case, a cut-off name or an attached "=1" fail under both styles.
TEST(Options, DashesAsEachProgramWritesThem) {
  struct Case {
    const char *Arg, *Name;
    bool OneOrTwo, Gnu;
  } Cases[] = {
      {"--help", "help", true, true},    {"-help", "help", true, false},
      {"-h", "h", true, true},           {"--h", "h", true, false},
      {"---help", "help", false, false}, {"help", "help", false, false},
      {"-", "h", false, false},          {"--", "h", false, false},
      {"--Help", "help", false, false},  {"--help=1", "help", false, false},
      {"--hel", "help", false, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Arg);
    EXPECT_EQ(NamesOption(C.Arg, C.Name, TDashes::OneOrTwo), C.OneOrTwo);
    EXPECT_EQ(NamesOption(C.Arg, C.Name, TDashes::Gnu), C.Gnu);
  }
}

// Each case gives the text, the inclusive range, whether it reads, and the value it reads.
// Together they show that a read takes at most one sign, then decimal digits only, with leading
// zeros allowed. "-0" reads as 0. Spaces, a decimal point, "0x" and doubled signs all fail, and
// any value outside Low..High fails instead of wrapping.
TEST(Options, WholeNumbersAreASignAndDigitsWithinTheRange) {
  struct Case {
    const char *Text;
    int64_t Low, High;
    bool Read;
    int64_t Value;
  } Cases[] = {
      {"0", 0, 10, true, 0},
      {"10", 0, 10, true, 10},
      {"11", 0, 10, false, 0},
      {"+7", 0, 10, true, 7},
      {"-0", 0, 10, true, 0},
      {"-1", 0, 10, false, 0},
      {"007", 0, 10, true, 7},
      {"-2147483648", INT32_MIN, INT32_MAX, true, INT32_MIN},
      {"2147483648", INT32_MIN, INT32_MAX, false, 0},
      {"4294967295", 0, UINT32_MAX, true, UINT32_MAX},
      // Far too long: rejected, not wrapped round into the range.
      {"18446744073709551621", 0, 10, false, 0},
      {"99999999999999999999999999999999999999", INT64_MIN, INT64_MAX, false, 0},
      {"", 0, 10, false, 0},
      {"-", 0, 10, false, 0},
      {"+", 0, 10, false, 0},
      {" 5", 0, 10, false, 0},
      {"5 ", 0, 10, false, 0},
      {"5x", 0, 10, false, 0},
      {"1.0", 0, 10, false, 0},
      {"0x5", 0, 10, false, 0},
      {"--5", -10, 10, false, 0},
      {"+-5", -10, 10, false, 0},
      {"-+5", -10, 10, false, 0},
      {"++5", -10, 10, false, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text);
    // -99 is a value no case expects, so the check below can tell a failed read that left Value
    // alone from one that wrote to it.
    int64_t Value = -99;
    ASSERT_EQ(ParseWholeNumber(C.Text, C.Low, C.High, Value), C.Read);
    EXPECT_EQ(Value, C.Read ? C.Value : -99) << "a failed read leaves the value be";
  }
}

// RangeMessage writes both ends of the range in full, so INT32_MIN shows as -2147483648, and it
// quotes the text it got even when that text is empty. A fifth argument is placed before "or a
// whole number". UnknownArgumentMessage calls anything that starts with a dash an option, even a
// lone "-", and calls anything else, even "", an argument.
TEST(Options, Messages) {
  EXPECT_EQ(RangeMessage("--delay", 1000, 1000000, "5"),
            "--delay: expected a whole number from 1000 to 1000000, got '5'");
  EXPECT_EQ(RangeMessage("-scale", 1, 8, "9", "'auto'"),
            "-scale: expected 'auto' or a whole number from 1 to 8, got '9'");
  EXPECT_EQ(RangeMessage("--misailnum", INT32_MIN, INT32_MAX, ""),
            "--misailnum: expected a whole number from -2147483648 to 2147483647, got ''");
  EXPECT_EQ(NeedsMessage("--png", "a file name"), "--png needs a file name");
  EXPECT_EQ(UnknownArgumentMessage("--x"), "unknown option '--x' (try --help)");
  EXPECT_EQ(UnknownArgumentMessage("-"), "unknown option '-' (try --help)");
  EXPECT_EQ(UnknownArgumentMessage("x"), "unexpected argument 'x' (try --help)");
  EXPECT_EQ(UnknownArgumentMessage(""), "unexpected argument '' (try --help)");
}

namespace {

// A small program's settings, each setting recording what its option got.
struct TSettings {
  // True only once "flag" has been given, since its handler runs only then.
  bool Flag = false;
  int64_t Count = 0;
  std::string Name;
  std::vector<std::string> Order;  // the options as written, in the order set
};

// Appends the option exactly as written, so tests can check both the order of the options and the
// dash style used. It returns true so each handler can end with it to report success.
bool Record(TSettings &S, const TOptionValue &V) {
  S.Order.push_back(V.Option);
  return true;
}

// Each entry holds a name, what the option takes, the inclusive bounds used for whole numbers, and
// a handler. When a handler returns false, reading stops with the Error it set.
const TOption<TSettings> Table[] = {
    {"flag", TTakes::Nothing, 0, 0,
     [](TSettings &S, const TOptionValue &V, std::string &) {
       // An option that takes nothing arrives with a null Text, so Flag becomes true.
       S.Flag = V.Text == nullptr;
       return Record(S, V);
     }},
    {"count", TTakes::WholeNumber, -5, 5,
     [](TSettings &S, const TOptionValue &V, std::string &) {
       // Number has already been checked against -5..5: "--count 6" fails before this handler
       // runs, and Order stays without it.
       S.Count = V.Number;
       return Record(S, V);
     }},
    {"name", TTakes::Text, 0, 0,
     [](TSettings &S, const TOptionValue &V, std::string &Error) {
       // A handler may reject its own value. ParseOptions then reports the Error set here, and
       // nothing is recorded.
       if (std::string(V.Text) == "bad") {
         Error = NeedsMessage(V.Option, "a good name");
         return false;
       }
       S.Name = V.Text;
       return Record(S, V);
     }},
};

struct TParsed {
  bool Ok;
  TSettings Settings;
  std::string Error;
};

// A program name goes in front because ParseOptions skips the first argument, as main's argv would
// have it; Parse({}) succeeds with nothing set. Args is taken by value, so the insert only changes
// this copy.
TParsed Parse(std::vector<const char *> Args, TDashes Dashes = TDashes::Gnu) {
  Args.insert(Args.begin(), "program");
  TParsed P{false, {}, {}};
  P.Ok = ParseOptions(int(Args.size()), Args.data(), Table, Dashes, P.Settings, P.Error);
  return P;
}

}  // namespace

TEST(Options, TheTableReadsEachOptionInTurnAndItsValueAfterIt) {
  // Trace: "-3" is read as the value of --count. "--name" takes "--flag" as its text. Then
  // "--flag" sets the flag, and "--count +4" overwrites -3. That is four handler calls, not five.
  const TParsed P = Parse({"--count", "-3", "--name", "--flag", "--flag", "--count", "+4"});
  ASSERT_TRUE(P.Ok) << P.Error;
  EXPECT_TRUE(P.Settings.Flag);
  EXPECT_EQ(P.Settings.Count, 4) << "the last one wins";
  EXPECT_EQ(P.Settings.Name, "--flag") << "a value that looks like an option is a value";
  EXPECT_EQ(P.Settings.Order, (std::vector<std::string>{"--count", "--name", "--flag", "--count"}));

  // Under OneOrTwo a single dash names the long option "count", and Order keeps each option in the
  // form it was written.
  const TParsed Dashes = Parse({"-count", "1", "--name", "x"}, TDashes::OneOrTwo);
  ASSERT_TRUE(Dashes.Ok) << Dashes.Error;
  EXPECT_EQ(Dashes.Settings.Order, (std::vector<std::string>{"-count", "--name"}));

  const TParsed Nothing = Parse({});
  EXPECT_TRUE(Nothing.Ok);
  EXPECT_TRUE(Nothing.Settings.Order.empty());
}

// SetBefore counts the handlers that ran before the failure. Arguments after the bad one, such as
// the trailing "--flag", are never read. An option left without a value needs one, and an empty
// text fails the number read and is quoted as ''.
TEST(Options, TheTableStopsAtTheFirstBadArgument) {
  struct Case {
    std::vector<const char *> Args;
    const char *Error;
    size_t SetBefore;  // options set before the bad one
  } Cases[] = {
      {{"--flag", "--count", "6"}, "--count: expected a whole number from -5 to 5, got '6'", 1},
      {{"--count", ""}, "--count: expected a whole number from -5 to 5, got ''", 0},
      {{"--flag", "--count"}, "--count needs a value", 1},
      {{"--name"}, "--name needs a value", 0},
      {{"--name", "bad", "--flag"}, "--name needs a good name", 0},
      {{"--flag", "-count", "1"}, "unknown option '-count' (try --help)", 1},
      {{"--flag", "extra", "--flag"}, "unexpected argument 'extra' (try --help)", 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Error);
    const TParsed P = Parse(C.Args);
    EXPECT_FALSE(P.Ok);
    EXPECT_EQ(P.Error, C.Error);
    EXPECT_EQ(P.Settings.Order.size(), C.SetBefore);
  }
}

// A command line handed over with a null inside it: the null reads as an empty argument,
// and as no value after an option.
TEST(Options, NullArgumentsAreNoCrash) {
  const char *const Value[] = {"program", "--name", nullptr, "x"};
  TSettings S;
  std::string Error;
  // The count of 4 includes the null, which sits where --name expects its value.
  EXPECT_FALSE(ParseOptions(4, Value, Table, TDashes::Gnu, S, Error));
  EXPECT_EQ(Error, "--name needs a value");
  // S and Error are reused: the null is now read as an argument and quoted as empty, overwriting
  // the earlier Error.
  const char *const Argument[] = {"program", nullptr};
  EXPECT_FALSE(ParseOptions(2, Argument, Table, TDashes::Gnu, S, Error));
  EXPECT_EQ(Error, "unexpected argument '' (try --help)");
}
