#include "foundation/xml/QZXXmlUtils.h"

#include "foundation/xml/NativeXMLUtils.h"

namespace qz {

WideString DateTimeToXmlStr(TDateTime value) { return XmlDateTimeToFullText(value); }

bool TryXmlStrToDateTime(WideStringView text, TDateTime& value) noexcept {
  return TryXmlTextToDateTime(text, value);
}

TDateTime XmlStrToDateTimeDef(WideStringView text, TDateTime def) noexcept {
  TDateTime v = 0;
  return TryXmlTextToDateTime(text, v) ? v : def;
}

}  // namespace qz
