// Multi-value field texts, GUID texts and line lists come from items XML and documents. The input
// is read as UTF-16LE code units (a last odd byte is dropped) and handed to each reader; what the
// readers answer must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "base/QZXBase.h"
#include "foundation/text/QZXUtils.h"
#include "foundation/text/WideStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  const WideString text = fuzz::Utf16LEText(data, size);

  TWideStringList items;
  const int32_t n = SplitWideText(text.c_str(), &items, nullptr);
  if (n != items.Count()) std::abort();
  for (int32_t i = 0; i < n; ++i) {
    const WideString& item = items.Strings(i);
    if (item.empty() || item.front() <= 0x20 || item.back() <= 0x20 || item.back() == u';') {
      std::abort();
    }
  }
  TWideStringList quoted;
  if (SplitWideTextQuoted(text, &quoted, nullptr) != quoted.Count()) std::abort();

  (void)ScanInteger(text.c_str());

  try {
    const TGUID g = WideStringToGUID(text);
    if (WideStringToGUID(GUIDToWideString(g)) != g) std::abort();
  } catch (const EConvertError&) {
  }

  TWideStringList lines;
  lines.SetText(text);
  for (int32_t i = 0; i < lines.Count(); ++i) {
    (void)lines.Names(i);
    (void)lines.ValueFromIndex(i);
  }
  TWideStringList again;
  again.SetText(lines.Text());
  if (again.Text() != lines.Text()) std::abort();
  return 0;
}
