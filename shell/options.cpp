#include "shell/options.h"

#include <charconv>
#include <cstring>
#include <system_error>

bool ParseWholeNumber(const char *Text, int64_t Low, int64_t High, int64_t &Value) {
  // from_chars takes a '-' but no '+': a '+' is stepped over, and no sign may follow it.
  const char *First = Text + (*Text == '+');
  if (First != Text && *First == '-') return false;
  const char *Last = First + std::strlen(First);
  int64_t Parsed = 0;
  const auto [End, Error] = std::from_chars(First, Last, Parsed);
  if (Error != std::errc() || End != Last || Parsed < Low || Parsed > High) return false;
  Value = Parsed;
  return true;
}

bool NamesOption(const char *Arg, const char *Name, TDashes Dashes) {
  if (Arg[0] != '-') return false;
  const bool TwoDashes = Arg[1] == '-';
  if (std::strcmp(Arg + (TwoDashes ? 2 : 1), Name) != 0) return false;
  return Dashes == TDashes::OneOrTwo || TwoDashes == (std::strlen(Name) > 1);
}

std::string RangeMessage(const char *Option, int64_t Low, int64_t High, const char *Value,
                         const char *Besides) {
  return std::string(Option) + ": expected " + (Besides ? std::string(Besides) + " or " : "") +
         "a whole number from " + std::to_string(Low) + " to " + std::to_string(High) + ", got '" +
         Value + "'";
}

std::string NeedsMessage(const char *Option, const char *What) {
  return std::string(Option) + " needs " + What;
}

std::string UnknownArgumentMessage(const char *Arg) {
  return std::string(Arg[0] == '-' ? "unknown option '" : "unexpected argument '") + Arg +
         "' (try --help)";
}
