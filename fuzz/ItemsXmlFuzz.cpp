// The items XML comes from the main application and from documents. The input is UTF-8 text read
// by a reference list; whatever reads without an error must write back to XML that reads again
// to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/QZItemClasses.h"
#include "platform/SystemFolders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  // No definition files: every item gets the null template and null definitions.
  static const bool folders = [] {
    auto fixed = std::make_unique<platform::TFixedSystemFolders>();
    fixed->FAppData = "/nonexistent/qz-items-fuzz";
    fixed->FModuleFileName = "/nonexistent/qz-items-fuzz/bin/fuzz";
    platform::ProcessSystemFolders.Set(std::move(fixed));
    return true;
  }();
  static_cast<void>(folders);

  const WideString text = UTF8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  TReferences list(true, true);
  try {
    list.LoadFromXML(text, false);
  } catch (const Exception&) {
    return 0;
  }
  WideString xml;
  list.SaveToXML(xml);
  TReferences again(true, true);
  again.LoadFromXML(xml, false);
  if (again.Count() != list.Count()) std::abort();
  WideString xml2;
  again.SaveToXML(xml2);
  if (xml2 != xml) std::abort();
  return 0;
}
