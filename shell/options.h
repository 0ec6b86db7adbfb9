// Command lines read through a table: each option's name, the value it takes and what it
// sets. tolvane and tolvane-sim both read theirs this way, so that they read numbers
// alike and word their errors alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Text is an optional sign and decimal digits, nothing else, within [Low, High]; on
// success Value holds it. Any length of input is safe.
bool ParseWholeNumber(const char *Text, int64_t Low, int64_t High, int64_t &Value);

// How options are written.
enum class TDashes {
  OneOrTwo,  // -name or --name, as X programs take them
  Gnu,       // -x for a one-letter name, --name for a longer one
};

enum class TTakes {
  Nothing,      // a flag
  WholeNumber,  // the next argument, a whole number in the option's range
  Text,         // the next argument, as it is
};

// What an option's setter is given.
struct TOptionValue {
  const char *Option;  // the option as written, for messages
  const char *Text;    // the argument after it; null for TTakes::Nothing
  int64_t Number;      // TTakes::WholeNumber: the number read, in range
};

template <class TSettings>
struct TOption {
  const char *Name;  // without the dashes
  TTakes Takes;
  int64_t Low, High;  // TTakes::WholeNumber: the numbers taken
  // Sets what the option stands for; false with a one-line message in Error.
  bool (*Set)(TSettings &Into, const TOptionValue &Value, std::string &Error);
};

// The class and the type of a member pointer's member.
template <class>
struct TMemberOf;
template <class TClass, class TField>
struct TMemberOf<TField TClass::*> {
  using Class = TClass;
  using Field = TField;
};

// Setters for a table's common options. A number: into Member, or into the number an
// optional Member holds.
template <auto Member>
bool SetsNumber(typename TMemberOf<decltype(Member)>::Class &Into, const TOptionValue &Value,
                std::string &) {
  using TField = typename TMemberOf<decltype(Member)>::Field;
  if constexpr (requires { typename TField::value_type; })
    Into.*Member = static_cast<typename TField::value_type>(Value.Number);
  else
    Into.*Member = static_cast<TField>(Value.Number);
  return true;
}
// A flag: Member takes To.
template <auto Member, auto To>
bool SetsTo(typename TMemberOf<decltype(Member)>::Class &Into, const TOptionValue &,
            std::string &) {
  Into.*Member = To;
  return true;
}

// Whether Arg is the option Name written with the dashes Dashes asks for.
bool NamesOption(const char *Arg, const char *Name, TDashes Dashes);

// The messages, one line each, without the program's name.
// "--delay: expected a whole number from 1000 to 1000000, got '5'"; Besides names what
// is taken besides the numbers ("'auto'"), or is null.
std::string RangeMessage(const char *Option, int64_t Low, int64_t High, const char *Value,
                         const char *Besides = nullptr);
// "--display needs a display name"
std::string NeedsMessage(const char *Option, const char *What);
// "unknown option '--x' (try --help)" for an argument with a dash, else "unexpected
// argument 'x' (try --help)".
std::string UnknownArgumentMessage(const char *Arg);

// The option of Table that Arg names; null if none.
template <class TSettings, std::size_t Count>
const TOption<TSettings> *FindOption(const TOption<TSettings> (&Table)[Count], const char *Arg,
                                     TDashes Dashes) {
  for (const TOption<TSettings> &Option : Table)
    if (NamesOption(Arg, Option.Name, Dashes)) return &Option;
  return nullptr;
}

// Reads argv[1..argc-1] by Table into Into, in order, each option's value the argument
// after it; a null argument reads as an empty one. On failure returns false with a
// one-line message in Error.
template <class TSettings, std::size_t Count>
bool ParseOptions(int argc, const char *const *argv, const TOption<TSettings> (&Table)[Count],
                  TDashes Dashes, TSettings &Into, std::string &Error) {
  for (int i = 1; i < argc; i++) {
    const char *Arg = argv[i] ? argv[i] : "";
    const TOption<TSettings> *Option = FindOption(Table, Arg, Dashes);
    if (Option == nullptr) {
      Error = UnknownArgumentMessage(Arg);
      return false;
    }
    TOptionValue Value{Arg, nullptr, 0};
    if (Option->Takes != TTakes::Nothing) {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        Error = NeedsMessage(Arg, "a value");
        return false;
      }
      Value.Text = argv[++i];
      if (Option->Takes == TTakes::WholeNumber &&
          !ParseWholeNumber(Value.Text, Option->Low, Option->High, Value.Number)) {
        Error = RangeMessage(Arg, Option->Low, Option->High, Value.Text);
        return false;
      }
    }
    if (!Option->Set(Into, Value, Error)) return false;
  }
  return true;
}
