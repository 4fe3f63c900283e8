// "ListHeaders.dat" and "WDListHeaders.dat" are written by another program. The input is taken
// as the file's XML text (UTF-8). Whatever it holds, every header and column reads back through
// the lookups, no AutoSize indexes a column it does not have, and a manager written out reads
// back to the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "addin/lists/QZLstHdrMgr.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"

namespace {

using namespace qz;
using namespace qz::addin;

using fuzz::Check;

void Exercise(const TQZListHeaderManager& m) {
  for (int32_t h = -1; h <= m.Count(); ++h) {
    const TQZListHeader* header = m.GetHeaderByIndex(h);
    Check(m.GetHeaders(header->ID()) != nullptr);
    const int32_t autoSize = header->ValidAutoSize();
    Check(autoSize >= -1 && autoSize < header->Count());
    (void)header->GetColumns(autoSize)->Width();
    for (int32_t c = -1; c <= header->Count(); ++c) {
      const TQZListColumn* column = header->GetColumns(c);
      std::vector<WideString> templates;
      column->GetFieldTemplates(templates);
      for (const WideString& name : templates) (void)column->Field(name);
      Check(column->Field(WideString()) == column->DefaultField());
      Check(header->IndexOfMultiFieldTitle(column->Title()) >= -1);
    }
    (void)header->GroupParams().SaveToString();
    (void)header->SortParams().SaveToString();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const WideString xml = UTF8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  TQZListHeaderManager manager;
  try {
    manager.LoadFromString(xml);
  } catch (const EXmlParseError&) {
    return 0;
  } catch (const EListHeaderError&) {
    Check(manager.Count() == 0);
    return 0;
  }
  Exercise(manager);

  WideString saved;
  try {
    manager.SaveToString(saved);
  } catch (const EListHeaderError&) {
    return 0;  // an ID the parser took but that names no element
  }
  TQZListHeaderManager again;
  again.LoadFromString(saved);
  Check(again.Count() == manager.Count());
  Check(again.SaveToString() == saved);
  TQZListHeaderManager copy;
  copy.Assign(again);
  Check(copy.SaveToString() == saved);
  return 0;
}
