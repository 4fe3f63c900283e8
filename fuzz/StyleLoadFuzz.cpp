// Decrypted style-file XML through the style file's loading (description, upgrade chain,
// property reader) and back through its writer: bad input must end in the system's exceptions,
// never in a crash, a hang or an out-of-bounds read. A style that loads saves to a text that
// loads again into the same style: saved once more, it gives the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "base/QZXBase.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZStyleClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  // The saved description carries the time of the save: one fixed moment for both saves.
  static const bool clockFixed = [] {
    SetWallClockFunc([](int64_t& seconds, int32_t& nanoseconds) {
      seconds = 1700000000;
      nanoseconds = 0;
    });
    SetUtcOffsetFunc([](int64_t) -> int32_t { return 0; });
    return true;
  }();
  static_cast<void>(clockFixed);
  WideString text;
  try {
    TNativeXml doc;
    doc.ReadFromString(std::string_view(reinterpret_cast<const char*>(data), size));
    TXmlNode root = doc.Root();
    if (!root) return 0;
    TStyleConfigFile style;
    style.LoadFromXML(root, u"fuzz");
    style.SaveToString(text, u"fuzz");
    style.DefaultLayer().Current().Bibliography().SortType();
  } catch (const Exception&) {
    return 0;
  }
  try {
    TStyleConfigFile again;
    again.LoadFromString(text, u"fuzz");
    WideString second;
    again.SaveToString(second, u"fuzz");
    fuzz::Check(second == text);
  } catch (const Exception&) {
    fuzz::Check(false);
  }
  return 0;
}
