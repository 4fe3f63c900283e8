/*
 * Builds the registry paths and texts for ProgIDs and extensions and writes them through one
 * helper, which makes the key and then sets its default value.
 */
#include "tools/open/uRegUtils.h"

namespace qz::tools::open {

namespace {

// Opens or creates the key and writes its default value; false when either fails.
bool WriteDefault(qz::hosts::IRegistry& registry, const WideString& key, const WideString& value) {
  // The empty value name means the default value. If the key cannot be made, nothing is written.
  return registry.CreateKey(qz::hosts::HKEY_LOCAL_MACHINE, key) &&
         registry.WriteValue(qz::hosts::HKEY_LOCAL_MACHINE, key, u"",
                             qz::hosts::TRegValue::String(value));
}

}  // namespace

bool RegisterProgID(qz::hosts::IRegistry& registry, WideStringView progID,
                    WideStringView description, WideStringView programPath, int iconIndex) {
  const WideString key = u"\\SOFTWARE\\Classes\\" + WideString(progID);
  // Without the ProgID key the function stops here, before creating keys below it.
  if (!registry.CreateKey(qz::hosts::HKEY_LOCAL_MACHINE, key)) return false;
  bool ok = WriteDefault(registry, key, WideString(description));
  const WideString path(programPath);
  ok = WriteDefault(registry, key + u"\\Shell\\Open", u"&Open") && ok;
  // Gives "/opt/bibrix/QZOpen" "%1" for that path. Both pairs of quotes are needed to keep a
  // program or document path with spaces a single argument.
  ok = WriteDefault(registry, key + u"\\Shell\\Open\\Command", u"\"" + path + u"\" \"%1\"") && ok;
  // Here the path stays unquoted, as in /opt/bibrix/QZOpen,1.
  ok = WriteDefault(registry, key + u"\\DefaultIcon", path + u"," + IntToStr(iconIndex)) && ok;
  return ok;
}

bool AssociateExtension(qz::hosts::IRegistry& registry, WideStringView extension,
                        WideStringView progID) {
  if (progID.empty()) return false;
  return WriteDefault(registry, u"\\SOFTWARE\\Classes\\." + WideString(extension),
                      WideString(progID));
}

}  // namespace qz::tools::open
