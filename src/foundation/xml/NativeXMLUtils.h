// Text forms of typed values inside XML, and attribute helpers. The forms never depend on the
// user's locale: decimal integers, "1" and "0" for booleans, "." as decimal separator, and dates
// as yyyy-mm-dd, the letter T and hh:mm:ss.zzz.
#pragma once

#include <cstdint>

#include "base/QZXBase.h"
#include "foundation/xml/QZXXmlFwd.h"

namespace qz {

// The attribute helpers encode names and values in standard UTF-8 (a character outside the
// Basic Multilingual Plane as one four-byte sequence); the system passes them ASCII only.
// The value of the attribute as a 32-bit integer; def when absent or not an integer.
int32_t XmlNodeReadIntAttribute(TXmlNode node, WideStringView name, int32_t def);
// Append an attribute, also when one of that name exists.
void XmlNodeWriteAttribute(TXmlNode node, WideStringView name, WideStringView value);
void XmlNodeWriteIntAttribute(TXmlNode node, WideStringView name, int32_t value);

WideString XmlIntToText(int32_t value);
WideString XmlInt64ToText(int64_t value);
WideString XmlBoolToText(bool value);
// General format with up to 15 significant digits, "E" and the exponent when needed ("1E-5",
// "1.5E20"), "." as decimal separator; "NAN", "INF" and "-INF" for the values that are none.
WideString XmlFloatToText(double value);
// The shortest of the three forms: the time alone on day 0, the date alone at midnight, else
// both. The value is rounded to the millisecond first.
WideString XmlDateTimeToText(TDateTime value);
WideString XmlDateTimeToFullText(TDateTime value);  // yyyy-mm-ddThh:mm:ss.zzz
WideString XmlDateToText(TDateTime value);          // yyyy-mm-dd
WideString XmlTimeToText(TDateTime value);          // hh:mm:ss.zzz

// The parsers never raise; text they do not accept gives false.
// Integers as the standard conversion reads them (blanks before, a sign, decimal or "$"/"0x"
// hexadecimal digits).
bool TryXmlTextToInt(WideStringView text, int32_t& value) noexcept;
bool TryXmlTextToInt64(WideStringView text, int64_t& value) noexcept;
// Exactly "1" or "0".
bool TryXmlTextToBool(WideStringView text, bool& value) noexcept;
// Blanks, a sign, digits with an optional "." and fraction, an optional exponent, blanks; also
// "NAN", "INF" and "-INF". The result must be finite unless written as one of those.
bool TryXmlTextToFloat(WideStringView text, double& value) noexcept;
// yyyy-mm-dd, hh:mm:ss[.zzz] or both joined by "T"; see the date-time parser in the source.
bool TryXmlTextToDateTime(WideStringView text, TDateTime& value) noexcept;
double XmlTextToFloatDef(WideStringView text, double def) noexcept;

}  // namespace qz
