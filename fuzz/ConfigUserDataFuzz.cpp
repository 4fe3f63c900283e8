// The reader of the per-user data "user.dat", as decrypted: any text loads or raises the
// system's error, and what loads saves again.
#include <cstdint>
#include <string_view>

#include "foundation/config/QZXCustomConfigList.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qz::WideString text =
      qz::UTF8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  qz::TQZCustomConfigListData userData(static_cast<qz::TQZCustomConfigList*>(nullptr));
  try {
    userData.LoadFromText(text, u"user.dat");
    userData.SaveToText();
  } catch (const qz::EQZConfigFile&) {
  } catch (const qz::EXmlParseError&) {
  }
  return 0;
}
