#include "platform/win32/registry.h"

TRegistry::~TRegistry() {
  if (Key) RegCloseKey(Key);
}

bool TRegistry::OpenKey(const wchar_t *Path) {
  if (*Path == L'\\') Path++;
  // Read access is all the check needs; asking for more would fail for ordinary users
  // and silently turn the password check off.
  return RegOpenKeyExW(RootKey, Path, 0, KEY_READ, &Key) == ERROR_SUCCESS;
}

bool TRegistry::ReadInteger(const wchar_t *Name, DWORD &Value) const {
  DWORD Type = 0, Size = sizeof Value;
  return Key &&
         RegQueryValueExW(Key, Name, nullptr, &Type, reinterpret_cast<BYTE *>(&Value), &Size) ==
             ERROR_SUCCESS &&
         Type == REG_DWORD && Size == sizeof Value;
}
