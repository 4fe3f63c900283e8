// The settings files are written by the main application and read by every deliverable. The
// input is the plain (decrypted) text of a settings file; it is read into the system settings and
// the add-in user settings and the paper-template authors as their loaders read a file. Only the system's own exceptions may
// come out, and what loaded must save and load back to the same text once settled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"

namespace {

template <class TConfig>
qz::WideString Saved(TConfig& config) {
  std::unique_ptr<qz::TNativeXml> doc = qz::CreateXmlDocument(config.GetRootName());
  config.SaveToNode(doc->Root());
  return qz::XmlSaveToWideString(*doc);
}

template <class TConfig>
void Load(TConfig& config, qz::WideStringView text) {
  std::unique_ptr<qz::TNativeXml> doc = qz::CreateXmlDocument(config.GetRootName());
  qz::XmlLoadFromWideString(*doc, text);
  config.LoadFromNode(doc->Root());
}

// A first save may still lose what the file's oddities gave (a class element that saves empty
// is left out, so the next load keeps the constructed values); from then on a save must read
// back to the same text.
template <class TConfig>
void ReadAndRewrite(qz::WideStringView text) {
  TConfig config;
  try {
    Load(config, text);
  } catch (const qz::Exception&) {
    return;
  }
  TConfig second;
  Load(second, Saved(config));
  const qz::WideString settled = Saved(second);
  TConfig third;
  Load(third, settled);
  if (Saved(third) != settled) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qz::WideString text =
      qz::UTF8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  ReadAndRewrite<qz::TQZConfigAddinUser>(text);
  ReadAndRewrite<qz::TQZConfigSys>(text);
  ReadAndRewrite<qz::TQZConfigTemplateInfo>(text);
  return 0;
}
