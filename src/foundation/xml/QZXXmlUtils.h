// The date-time text of XML values that the configuration-file items store: always the full
// form yyyy-mm-ddThh:mm:ss.zzz, also for a date at midnight.
#pragma once

#include "base/QZXBase.h"

namespace qz {

WideString DateTimeToXmlStr(TDateTime value);
// The parser of TryXmlTextToDateTime (NativeXMLUtils): date, time or both joined by "T".
bool TryXmlStrToDateTime(WideStringView text, TDateTime& value) noexcept;
TDateTime XmlStrToDateTimeDef(WideStringView text, TDateTime def) noexcept;

}  // namespace qz
