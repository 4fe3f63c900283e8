#include "foundation/xml/NativeXMLUtils.h"

#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/xml/QZXXml.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qz {

namespace {

// Standard UTF-8: a surrogate pair becomes one four-byte sequence; a lone surrogate is encoded
// on its own, as the system's form does.
std::string StandardUtf8(WideStringView text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUTF8CodePoint(out, c);
  }
  return out;
}

WideString Digits(int32_t value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return AsciiToWide(buf);
}

WideString DateText(const TDateTimeFields& f) {
  return Digits(f.Year, 4) + u'-' + Digits(f.Month, 2) + u'-' + Digits(f.Day, 2);
}

WideString TimeText(const TDateTimeFields& f) {
  return Digits(f.Hour, 2) + u':' + Digits(f.Minute, 2) + u':' + Digits(f.Second, 2) + u'.' +
         Digits(f.Millisecond, 3);
}

// The value rounded to the millisecond, so that its date and time parts agree with the fields
// the date core decodes.
TDateTime RoundedToMillisecond(TDateTime value) {
  if (!std::isfinite(value)) return value;
  const TDateTime day = DateOf(value);
  const double ms = std::nearbyint(TimeOf(value) * static_cast<double>(MSecsPerDay));
  const TDateTime time = ms / static_cast<double>(MSecsPerDay);
  if (ms >= static_cast<double>(MSecsPerDay)) return day + 1;  // the next day, also before 1899
  return value < 0 ? day - time : day + time;
}

bool IsBlank(WideChar c) noexcept { return c <= u' '; }

WideStringView TrimView(WideStringView s) noexcept {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool ToInt(WideStringView text, int32_t& v) noexcept { return TryStrToInt(text, v); }

}  // namespace

// ----- attributes ------------------------------------------------------------------------------

int32_t XmlNodeReadIntAttribute(TXmlNode node, WideStringView name, int32_t def) {
  const int index = node.AttributeIndexOf(StandardUtf8(name));
  if (index < 0) return def;
  int32_t v = 0;
  return TryXmlTextToInt(AsciiToWide(node.AttributeValue(index)), v) ? v : def;
}

void XmlNodeWriteAttribute(TXmlNode node, WideStringView name, WideStringView value) {
  node.AttributeAdd(StandardUtf8(name), StandardUtf8(value));
}

void XmlNodeWriteIntAttribute(TXmlNode node, WideStringView name, int32_t value) {
  node.AttributeAdd(StandardUtf8(name), std::to_string(value));
}

// ----- texts -----------------------------------------------------------------------------------

WideString XmlIntToText(int32_t value) { return IntToStr(value); }

WideString XmlInt64ToText(int64_t value) { return IntToStr(value); }

WideString XmlBoolToText(bool value) { return value ? u"1" : u"0"; }

WideString XmlFloatToText(double value) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  if (value == 0) return u"0";
  // Fifteen significant digits, then the general format: fixed while the decimal exponent lies
  // from -5 (exclusive) to 15 (exclusive), else scientific without "+" or leading zeros.
  // to_chars, unlike printf, never follows the C library's locale.
  char buf[40];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  std::string digits;
  const char* p = buf;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  int exponent = 0;
  if (p < end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = value < 0 ? "-" : "";
  if (exponent >= 15 || exponent < -4) {
    out.append(digits, 0, 1);
    if (digits.size() > 1) out.append(1, '.').append(digits, 1);
    out.append(1, 'E').append(std::to_string(exponent));
  } else if (exponent >= 0) {
    const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intLen) {
      out.append(digits).append(intLen - digits.size(), '0');
    } else {
      out.append(digits, 0, intLen).append(1, '.').append(digits, intLen);
    }
  } else {
    out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
  }
  return AsciiToWide(out);
}

WideString XmlDateTimeToText(TDateTime value) {
  const TDateTime v = RoundedToMillisecond(value);
  if (DateOf(v) == 0) return XmlTimeToText(v);
  if (TimeOf(v) == 0) return XmlDateToText(v);
  return XmlDateTimeToFullText(v);
}

WideString XmlDateTimeToFullText(TDateTime value) {
  const TDateTimeFields f = DecodeDateTime(value);
  return DateText(f) + u'T' + TimeText(f);
}

WideString XmlDateToText(TDateTime value) { return DateText(DecodeDateTime(value)); }

WideString XmlTimeToText(TDateTime value) { return TimeText(DecodeDateTime(value)); }

// ----- parsers ---------------------------------------------------------------------------------

bool TryXmlTextToInt(WideStringView text, int32_t& value) noexcept {
  return TryStrToInt(text, value);
}

bool TryXmlTextToInt64(WideStringView text, int64_t& value) noexcept {
  return TryStrToInt64(text, value);
}

bool TryXmlTextToBool(WideStringView text, bool& value) noexcept {
  if (text == u"1") {
    value = true;
    return true;
  }
  if (text == u"0") {
    value = false;
    return true;
  }
  return false;
}

bool TryXmlTextToFloat(WideStringView text, double& value) noexcept {
  const WideStringView t = TrimView(text);
  if (SameText(t, u"NAN")) {
    value = std::nan("");
    return true;
  }
  if (SameText(t, u"INF") || SameText(t, u"+INF")) {
    value = HUGE_VAL;
    return true;
  }
  if (SameText(t, u"-INF")) {
    value = -HUGE_VAL;
    return true;
  }
  // Checked by hand, so that from_chars sees only what the stored form allows.
  std::string s;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
    if (t[i] == u'-') s += '-';
    ++i;
  }
  int mantissaDigits = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
    s += static_cast<char>(t[i++]);
    ++mantissaDigits;
  }
  if (i < t.size() && t[i] == u'.') {
    s += '.';
    ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
      s += static_cast<char>(t[i++]);
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return false;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    s += 'e';
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) s += static_cast<char>(t[i++]);
    int expDigits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
      s += static_cast<char>(t[i++]);
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double XmlTextToFloatDef(WideStringView text, double def) noexcept {
  double v = 0;
  return TryXmlTextToFloat(text, v) ? v : def;
}

// The date-time parser:
// 1. The text splits at its first "T". Without one, a text holding "-" is all date, any other
//    all time.
// 2. The date part, trimmed, if not empty: year before the first "-", month up to the second,
//    day the rest, each an integer; the date must exist.
// 3. The time part, trimmed, if not empty: hour before the first ":", minute up to the second,
//    then seconds; after a "." the rest is a whole number of milliseconds (so "05.5" is five
//    seconds and five milliseconds). The time must exist.
// 4. The date and the time joined.
// "2024-03-05 14:07:09" fails: the day text then holds the time.
bool TryXmlTextToDateTime(WideStringView text, TDateTime& value) noexcept {
  try {
    WideStringView datePart;
    WideStringView timePart;
    const std::size_t t = text.find(u'T');
    if (t != WideStringView::npos) {
      datePart = text.substr(0, t);
      timePart = text.substr(t + 1);
    } else if (text.find(u'-') != WideStringView::npos) {
      datePart = text;
    } else {
      timePart = text;
    }

    TDateTime date = 0;
    datePart = TrimView(datePart);
    if (!datePart.empty()) {
      const std::size_t d1 = datePart.find(u'-');
      if (d1 == WideStringView::npos) return false;
      const std::size_t d2 = datePart.find(u'-', d1 + 1);
      if (d2 == WideStringView::npos) return false;
      int32_t year = 0;
      int32_t month = 0;
      int32_t day = 0;
      if (!ToInt(datePart.substr(0, d1), year) ||
          !ToInt(datePart.substr(d1 + 1, d2 - d1 - 1), month) ||
          !ToInt(datePart.substr(d2 + 1), day) || !TryEncodeDate(year, month, day, date)) {
        return false;
      }
    }

    TDateTime time = 0;
    timePart = TrimView(timePart);
    if (!timePart.empty()) {
      const std::size_t c1 = timePart.find(u':');
      if (c1 == WideStringView::npos) return false;
      const std::size_t c2 = timePart.find(u':', c1 + 1);
      if (c2 == WideStringView::npos) return false;
      WideStringView seconds = timePart.substr(c2 + 1);
      int32_t ms = 0;
      const std::size_t dot = seconds.find(u'.');
      if (dot != WideStringView::npos) {
        if (!ToInt(seconds.substr(dot + 1), ms)) return false;
        seconds = seconds.substr(0, dot);
      }
      int32_t hour = 0;
      int32_t minute = 0;
      int32_t second = 0;
      if (!ToInt(timePart.substr(0, c1), hour) ||
          !ToInt(timePart.substr(c1 + 1, c2 - c1 - 1), minute) || !ToInt(seconds, second) ||
          !TryEncodeTime(hour, minute, second, ms, time)) {
        return false;
      }
    }
    value = ComposeDateTime(date, time);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace qz
