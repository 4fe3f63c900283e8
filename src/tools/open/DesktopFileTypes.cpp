#include "tools/open/DesktopFileTypes.h"

#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "platform/PlatformTypes.h"
#include "tools/open/uAssociateQZ.h"

namespace qz::tools::open {

namespace {

constexpr uint32_t kUpdaterTimeoutMs = 30000;

// An Exec argument: in double quotes with '"', '`', '$' and '\' escaped by a backslash, every
// '%' doubled (field codes), and then every backslash doubled once more, as a string value of
// a desktop entry stores it.
std::optional<std::string> ExecArgument(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c == '%' ? "%%" : std::string(1, c);
  }
  quoted += '"';
  std::string stored;
  for (char c : quoted) stored += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return stored;
}

bool WriteFile(const std::string& folder, const std::string& name, const std::string& text,
               std::string& error) {
  const WideString wideFolder = SysPathToWide(folder);
  if (!WideForceDirectories(wideFolder)) {
    error = "cannot create the folder " + folder;
    return false;
  }
  if (!SaveFileBytes(SysPathToWide(folder + "/" + name), text, false)) {
    error = "cannot write " + folder + "/" + name;
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> DesktopEntryText(const std::string& programPath) {
  const std::optional<std::string> exec = ExecArgument(programPath);
  if (!exec) return std::nullopt;
  std::string types;
  for (const TQZDocumentType& t : QZDocumentTypes()) types += std::string(t.MimeType) + ";";
  return "[Desktop Entry]\nType=Application\nName=Bibrix\nExec=" + *exec +
         " %F\nNoDisplay=true\nMimeType=" + types + "\n";
}

std::string MimePackageText() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const TQZDocumentType& t : QZDocumentTypes()) {
    text += "  <mime-type type=\"" + std::string(t.MimeType) + "\">\n    <comment>" +
            WideToSysPath(t.Description) + "</comment>\n    <glob pattern=\"*." +
            WideToSysPath(t.Extension) + "\"/>\n  </mime-type>\n";
  }
  return text + "</mime-info>\n";
}

bool WriteDesktopFileTypes(platform::IKnownFolders& folders, const std::string& programPath,
                           std::string& error) {
  const std::string data = folders.Folder(platform::TKnownFolder::kfDataHome);
  const std::string menu = folders.Folder(platform::TKnownFolder::kfPrograms);
  if (data.empty() || menu.empty()) {
    error = "the user's data folder is unknown";
    return false;
  }
  const std::optional<std::string> entry = DesktopEntryText(programPath);
  if (!entry) {
    error = "the program path holds a control character";
    return false;
  }
  return WriteFile(data + "/mime/packages", kMimePackageName, MimePackageText(), error) &&
         WriteFile(menu, kDesktopEntryName, *entry, error);
}

std::vector<std::string> UpdateDesktopCaches(platform::IProcesses& processes,
                                             platform::IKnownFolders& folders) {
  std::vector<std::string> warnings;
  const std::pair<const char*, std::string> updaters[] = {
      {"update-mime-database", folders.Folder(platform::TKnownFolder::kfDataHome) + "/mime"},
      {"update-desktop-database", folders.Folder(platform::TKnownFolder::kfPrograms)},
  };
  for (const auto& [program, folder] : updaters) {
    const platform::TProcessHandle p =
        processes.Start({AsciiToWide(program), SysPathToWide(folder)}, platform::SW_HIDE);
    if (p == 0) {
      warnings.push_back(std::string(program) + " could not be started");
      continue;
    }
    const std::optional<int> code = processes.Wait(p, kUpdaterTimeoutMs);
    if (!code) processes.Terminate(p);
    processes.Close(p);
    if (code != 0) {
      warnings.push_back(
          std::string(program) +
          (code ? " failed with exit code " + std::to_string(*code) : " did not end in time"));
    }
  }
  return warnings;
}

}  // namespace qz::tools::open
