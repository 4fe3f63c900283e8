#include "addin/OleUtilsMSO.h"

#include <limits>

namespace qz::addin {

using platform::HKEY_CLASSES_ROOT;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using platform::REG_SZ;

namespace {

// The text value of a key; nothing for a missing key or value or a value that is no text.
std::optional<WideString> ReadText(platform::IRegistry& registry, platform::THKey root,
                                   WideStringView key, WideStringView name) {
  const auto value = registry.ReadValue(root, key, name);
  if (!value || value->Type != REG_SZ) return std::nullopt;
  return value->Text;
}

}  // namespace

int GetWordMajorVersion(platform::IRegistry& registry, TBuildProfile profile) {
  constexpr size_t kPrefixLength = 17;  // "Word.Application."
  int version = kUnknownVersion;
  const auto curVer = ReadText(registry, HKEY_CLASSES_ROOT, u"Word.Application\\CurVer", u"");
  if (curVer && curVer->size() > kPrefixLength) {
    // Read as a number and rounded; a remainder that is no number makes the version unknown
    // rather than failing the load of the add-in.
    double number = 0;
    if (TryStrToFloat(WideStringView(*curVer).substr(kPrefixLength), number)) {
      const double rounded = RoundHalfEven(number);
      if (rounded >= std::numeric_limits<int>::min() &&
          rounded <= std::numeric_limits<int>::max()) {
        version = static_cast<int>(rounded);
      }
    }
  }
  if (version == kUnknownVersion && profile == TBuildProfile::bpWordAddinX86) {
    version = GetInstalledOfficeVersion(registry);
  }
  return version;
}

int GetInstalledOfficeVersion(platform::IRegistry& registry) {
  constexpr WideStringView kOfficeKey = u"\\Software\\Microsoft\\Office\\";
  if (!registry.KeyExists(HKEY_LOCAL_MACHINE, kOfficeKey)) return kUnknownVersion;
  const std::pair<WideStringView, int> versions[] = {
      {u"16.0", 16}, {u"15.0", 15}, {u"14.0", 14}, {u"12.0", 12}, {u"11.0", 11}};
  for (const auto& [key, version] : versions) {
    if (registry.KeyExists(HKEY_LOCAL_MACHINE, WideString(kOfficeKey) + WideString(key))) {
      return version;
    }
  }
  return kUnknownVersion;
}

platform::TRef<platform::IWordApplication> GetWordApplication(
    platform::TAddinEnvironment& environment, bool create) {
  try {
    platform::TCLSID classID;
    std::shared_ptr<platform::IComObject> object;
    if (environment.Com.CLSIDFromProgID(kWordApplicationProgID, classID).Succeeded() &&
        environment.Com.GetActiveObject(classID, object).Succeeded()) {
      if (auto app = std::dynamic_pointer_cast<platform::IWordApplication>(object)) {
        if (!app->Visible()) app->SetVisible(true);
        return app;
      }
    }
  } catch (const Exception&) {
    return nullptr;
  }
  return create ? CreateWordApplication(environment, true) : nullptr;
}

platform::TRef<platform::IWordApplication> CreateWordApplication(
    platform::TAddinEnvironment& environment, bool visible) {
  try {
    platform::TCLSID classID;
    std::shared_ptr<platform::IComObject> object;
    if (!environment.Com.CLSIDFromProgID(kWordApplicationProgID, classID).Succeeded() ||
        !environment.Com.CreateInstance(classID, environment, object).Succeeded()) {
      return nullptr;
    }
    auto app = std::dynamic_pointer_cast<platform::IWordApplication>(object);
    if (app && visible) {
      app->Activate();
      app->SetVisible(true);
    }
    return app;
  } catch (const Exception&) {
    return nullptr;
  }
}

void RemoveTemplateCommandBar(platform::IWordApplication& app, WideStringView barName) {
  try {
    app.OrganizerDelete(app.NormalTemplate()->FullName(), barName,
                        platform::wdOrganizerObjectCommandBars);
  } catch (const Exception&) {
  }
}

int GetWPSUIVersion(platform::IRegistry& registry) {
  constexpr WideStringView kWPSKey = u"Software\\Kingsoft\\Office\\6.0\\wps";
  if (!registry.KeyExists(HKEY_CURRENT_USER, kWPSKey)) return kUnknownVersion;
  const auto uiFile = ReadText(registry, HKEY_CURRENT_USER, kWPSKey, u"uifile");
  return uiFile && uiFile->find(u"classic") != WideString::npos ? 11 : 12;
}

}  // namespace qz::addin
