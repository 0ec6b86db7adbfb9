// Reading the registry on Win32.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// A registry key opened for reading; closed when the object goes.
class TRegistry {
 public:
  explicit TRegistry(HKEY RootKey) : RootKey(RootKey) {}
  ~TRegistry();
  TRegistry(const TRegistry &) = delete;  // it owns the open key
  TRegistry &operator=(const TRegistry &) = delete;
  // Opens Path (a leading backslash makes it absolute under the root); never creates it.
  bool OpenKey(const wchar_t *Path);
  // The value as a 32-bit integer; false when it is missing or not a 4-byte DWORD.
  bool ReadInteger(const wchar_t *Name, DWORD &Value) const;

 private:
  HKEY RootKey;
  HKEY Key = nullptr;
};
