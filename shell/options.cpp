#include "shell/options.h"

#include <cstring>

bool ParseWholeNumber(const char *Text, int64_t Low, int64_t High, int64_t &Value) {
  const char *p = Text;
  bool Negative = false;
  if (*p == '+' || *p == '-') Negative = *p++ == '-';
  if (*p == '\0') return false;
  uint64_t Magnitude = 0;
  for (; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    Magnitude = Magnitude * 10 + uint64_t(*p - '0');
    if (Magnitude > uint64_t{1} << 40) return false;  // far beyond any range asked for
  }
  const int64_t Signed = Negative ? -int64_t(Magnitude) : int64_t(Magnitude);
  if (Signed < Low || Signed > High) return false;
  Value = Signed;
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
