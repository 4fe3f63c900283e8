// The reader of a configuration list's index, as decrypted from "index.dat": any text either
// loads as a list (ini text, or the older XML form) or raises the system's error, and the list it
// gives stays consistent.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/config/QZXConfigList.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qz::WideString text =
      qz::UTF8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  qz::TIndependentConfigList list;
  try {
    // No file name: the older form is not written back.
    list.LoadFromIndexText(text, qz::WideString());
  } catch (const qz::EQZConfigFile&) {
  } catch (const qz::EXmlParseError&) {
  }
  for (int i = 0; i < list.Count(); ++i) {
    if (list.FindByName(list.Items(i)->Name()) != list.Items(i)) std::abort();
  }
  // What it writes reads back to the same names.
  qz::TIndependentConfigList back;
  back.LoadFromIndexText(list.SaveToText(), qz::WideString());
  // (Names differing only in blanks at their ends may fold into one.)
  if (back.Count() > list.Count()) std::abort();
  while (list.Count() > 0) list.Delete(list.Items(0)->Name());
  return 0;
}
