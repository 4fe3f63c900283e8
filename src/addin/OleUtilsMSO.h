// The word processor's version as the registry tells it. These are the version routines of the
// Word and Office automation unit; the routines that drive documents follow with the binding.
#pragma once

#include "base/QZBuildProfile.h"
#include "hosts/Registry.h"

namespace qz::addin {

// A version nobody could find.
inline constexpr int kUnknownVersion = -1;

// Word's major version from the default value of HKEY_CLASSES_ROOT "Word.Application\CurVer"
// (read only): the text without its first 17 characters ("Word.Application."), read as a
// decimal number and rounded half to even ("Word.Application.16" gives 16, "...16.5" 16). A
// missing key or value, a text of fewer than 18 characters, a value that is no text, and a
// remainder that is no number or does not fit give kUnknownVersion. The x86 build then asks
// GetInstalledOfficeVersion.
int GetWordMajorVersion(platform::IRegistry& registry, TBuildProfile profile);
// The first existing key of "16.0", "15.0", "14.0", "12.0" and "11.0" below HKEY_LOCAL_MACHINE
// "\Software\Microsoft\Office\" gives 16, 15, 14, 12 or 11; none, or no such key: kUnknownVersion.
int GetInstalledOfficeVersion(platform::IRegistry& registry);
// The user-interface version of WPS Office from HKEY_CURRENT_USER
// "Software\Kingsoft\Office\6.0\wps": 11 (command bars) when its text value "uifile" contains
// "classic", else 12 (ribbon), also for a missing or empty value or one that is no text; the key
// missing: kUnknownVersion.
int GetWPSUIVersion(platform::IRegistry& registry);

}  // namespace qz::addin
