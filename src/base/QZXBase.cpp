#include "base/QZXBase.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qz {

namespace {

std::atomic<TRaiseNotifier> gRaiseNotifier{nullptr};
// The TUnreportedRaises alive on this thread.
thread_local int tUnreported = 0;
std::atomic<TTranslator> gTranslator{nullptr};

// UTF-8 of each code unit on its own; only for what(), which is diagnostic text.
std::string DiagnosticUtf8(WideStringView s) {
  std::string out;
  out.reserve(s.size());
  for (WideChar c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void NotifyRaise(const Exception& e, const char* className) {
  // A raise inside the notifier (while it renders an entry) is reported too, but the chain
  // stops before it can recurse without end.
  thread_local int depth = 0;
  TRaiseNotifier notifier = gRaiseNotifier.load();
  if (notifier == nullptr || depth > 2 || tUnreported > 0) return;
  ++depth;
  try {
    notifier(e, className);
  } catch (...) {
  }
  --depth;
}

WideChar FoldAZ(WideChar c) noexcept { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

}  // namespace

// ----- exceptions -----------------------------------------------------------------------------

Exception::Exception(WideString message) : Exception(RaiseInfo{"Exception", false}, std::move(message)) {}

Exception::Exception(RaiseInfo info, WideString message)
    : FMessage(std::move(message)), FWhat(DiagnosticUtf8(FMessage)), FSilent(info.Silent) {
  if (!FSilent) NotifyRaise(*this, info.ClassName);
}

void Exception::SetMessage(WideString message) {
  FMessage = std::move(message);
  FWhat = DiagnosticUtf8(FMessage);
}

void SetRaiseNotifier(TRaiseNotifier notifier) noexcept { gRaiseNotifier.store(notifier); }

TUnreportedRaises::TUnreportedRaises() noexcept { ++tUnreported; }
TUnreportedRaises::~TUnreportedRaises() { --tUnreported; }
TRaiseNotifier GetRaiseNotifier() noexcept { return gRaiseNotifier.load(); }

EAbort::EAbort() : EAbort(u"Operation aborted") {}
EAbort::EAbort(WideString message) : Exception(RaiseInfo{"EAbort", true}, std::move(message)) {}
EAbort::EAbort(RaiseInfo info, WideString message)
    : Exception(RaiseInfo{info.ClassName, true}, std::move(message)) {}

void Abort() { throw EAbort(); }

WideString InternalErrorMessage(WideStringView message) {
  WideString head = Translate(u"Internal error, please contact us");
  if (message.empty()) message = u"Assertion failure";
  return Format(u"%s: %s", {head, message});
}

void AbstractError() { throw EAbstractError(Translate(u"Abstract Error")); }

void RaiseInternalError(WideStringView message) {
  throw EAssertionFailed(InternalErrorMessage(message));
}

// ----- translation ----------------------------------------------------------------------------

void SetTranslator(TTranslator translator) noexcept { gTranslator.store(translator); }

WideString Translate(WideStringView text) {
  TTranslator t = gTranslator.load();
  return t ? t(text) : WideString(text);
}

// ----- Format ---------------------------------------------------------------------------------

namespace {

[[noreturn]] void FormatError(WideStringView format) {
  throw EConvertError(Format(u"Format '%s' invalid or incompatible with argument",
                             {WideString(format)}));
}

std::string FormatFloat(char kind, double v, int prec) {
  char buf[512];
  switch (kind) {
    case 'f':
      std::snprintf(buf, sizeof buf, "%.*f", prec < 0 ? 2 : std::min(prec, 18), v);
      return buf;
    case 'n': {
      std::snprintf(buf, sizeof buf, "%.*f", prec < 0 ? 2 : std::min(prec, 18), v);
      std::string s = buf, out;
      size_t start = (s[0] == '-') ? 1 : 0;
      size_t dot = s.find('.');
      if (dot == std::string::npos) dot = s.size();
      out = s.substr(0, start);
      for (size_t i = start; i < dot; ++i) {
        out += s[i];
        size_t left = dot - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
      }
      out += s.substr(dot);
      return out;
    }
    case 'e': {
      int p = prec < 0 ? 15 : std::clamp(prec, 1, 18);
      std::snprintf(buf, sizeof buf, "%.*E", p - 1, v);
      // Delphi writes the exponent with at least three digits.
      std::string s = buf;
      size_t e = s.find('E');
      if (e != std::string::npos) {
        std::string sign = s.substr(e + 1, 1);
        std::string digits = s.substr(e + 2);
        while (digits.size() < 3) digits = "0" + digits;
        s = s.substr(0, e + 1) + sign + digits;
      }
      return s;
    }
    default: {  // 'g'
      int p = prec < 0 ? 15 : std::clamp(prec, 1, 18);
      std::snprintf(buf, sizeof buf, "%.*G", p, v);
      return buf;
    }
  }
}

}  // namespace

WideString Format(WideStringView format, std::initializer_list<FormatArg> args) {
  WideString out;
  out.reserve(format.size() + 16);
  const FormatArg* argv = args.begin();
  const size_t argc = args.size();
  size_t next = 0;
  size_t i = 0;
  auto takeInt = [&](int& value) {
    if (next >= argc) FormatError(format);
    const auto& v = argv[next++].Value();
    if (const auto* p = std::get_if<int64_t>(&v)) {
      value = static_cast<int>(*p);
    } else if (const auto* q = std::get_if<uint64_t>(&v)) {
      value = static_cast<int>(*q);
    } else {
      FormatError(format);
    }
  };
  // Reads a decimal count at i, or "*" to take it from the arguments; false when neither.
  auto readCount = [&](int& value) {
    if (i < format.size() && format[i] == u'*') {
      takeInt(value);
      ++i;
      return true;
    }
    bool any = false;
    int n = 0;
    while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
      n = std::min(n * 10 + (format[i] - u'0'), 100000);
      any = true;
      ++i;
    }
    if (any) value = n;
    return any;
  };
  while (i < format.size()) {
    WideChar c = format[i];
    if (c != u'%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= format.size()) FormatError(format);
    if (format[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." prec] type
    int number = -1;
    bool haveNumber = readCount(number);
    if (i < format.size() && format[i] == u':') {
      next = haveNumber ? static_cast<size_t>(number) : 0;
      haveNumber = false;
      ++i;
    }
    bool left = false;
    if (!haveNumber && i < format.size() && format[i] == u'-') {
      left = true;
      ++i;
    }
    int width = -1;
    if (haveNumber) {
      width = number;
    } else {
      readCount(width);
    }
    int prec = -1;
    if (i < format.size() && format[i] == u'.') {
      ++i;
      if (!readCount(prec)) prec = 0;
    }
    if (i >= format.size()) FormatError(format);
    // Directive letters are case-insensitive; hexadecimal digits are upper case either way.
    WideChar type = format[i] | 0x20;
    ++i;
    if (next >= argc) FormatError(format);
    const auto& v = argv[next++].Value();
    WideString piece;
    switch (type) {
      case u's': {
        const auto* p = std::get_if<WideString>(&v);
        if (!p) FormatError(format);
        piece = *p;
        if (prec >= 0 && static_cast<size_t>(prec) < piece.size()) piece.resize(prec);
        break;
      }
      case u'd':
      case u'u':
      case u'x': {
        std::string digits;
        bool negative = false;
        uint64_t magnitude = 0;
        if (const auto* p = std::get_if<int64_t>(&v)) {
          if (type == u'd') {
            negative = *p < 0;
            magnitude = negative ? 0 - static_cast<uint64_t>(*p) : static_cast<uint64_t>(*p);
          } else {
            magnitude = static_cast<uint64_t>(*p);
            if (*p < 0 && *p >= std::numeric_limits<int32_t>::min()) magnitude &= 0xFFFFFFFFu;
          }
        } else if (const auto* q = std::get_if<uint64_t>(&v)) {
          magnitude = *q;
        } else {
          FormatError(format);
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, type == u'x' ? "%llX" : "%llu",
                      static_cast<unsigned long long>(magnitude));
        digits = buf;
        if (prec >= 0 && digits.size() < static_cast<size_t>(prec)) {
          digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
        }
        if (negative) digits.insert(0, 1, '-');
        piece = AsciiToWide(digits);
        break;
      }
      case u'f':
      case u'e':
      case u'g':
      case u'n': {
        double d = 0;
        if (const auto* p = std::get_if<double>(&v)) {
          d = *p;
        } else if (const auto* q = std::get_if<int64_t>(&v)) {
          d = static_cast<double>(*q);
        } else {
          FormatError(format);
        }
        piece = AsciiToWide(FormatFloat(static_cast<char>(type), d, prec));
        break;
      }
      default:
        FormatError(format);
    }
    if (width >= 0 && piece.size() < static_cast<size_t>(width)) {
      size_t pad = static_cast<size_t>(width) - piece.size();
      if (left) {
        piece.append(pad, u' ');
      } else {
        piece.insert(0, pad, u' ');
      }
    }
    out += piece;
  }
  return out;
}

// ----- text helpers ---------------------------------------------------------------------------

WideString Trim(WideStringView s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return WideString(s.substr(b, e - b));
}

bool IsBlank(WideStringView s) noexcept {
  return std::all_of(s.begin(), s.end(), [](WideChar c) { return c <= u' '; });
}

WideString TrimLeft(WideStringView s) {
  size_t b = 0;
  while (b < s.size() && s[b] <= u' ') ++b;
  return WideString(s.substr(b));
}

WideString TrimRight(WideStringView s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] <= u' ') --e;
  return WideString(s.substr(0, e));
}

WideString UpperCase(WideStringView s) {
  WideString r(s);
  for (auto& c : r) c = FoldAZ(c);
  return r;
}

WideString LowerCase(WideStringView s) {
  WideString r(s);
  for (auto& c : r) {
    if (c >= u'A' && c <= u'Z') c += 32;
  }
  return r;
}

bool SameText(WideStringView a, WideStringView b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAZ(a[i]) != FoldAZ(b[i])) return false;
  }
  return true;
}

int CompareText(WideStringView a, WideStringView b) noexcept {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<int>(FoldAZ(a[i])) - static_cast<int>(FoldAZ(b[i]));
    if (d != 0) return d;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareStr(WideStringView a, WideStringView b) noexcept {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
    if (d != 0) return d;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool StartsText(WideStringView prefix, WideStringView s) noexcept {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool StartsStr(WideStringView prefix, WideStringView s) noexcept {
  return s.substr(0, prefix.size()) == prefix;
}

bool EndsText(WideStringView suffix, WideStringView s) noexcept {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

WideString StringReplaceAll(WideStringView s, WideStringView from, WideStringView to) {
  if (from.empty()) return WideString(s);
  WideString out;
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(from, pos);
    if (hit == WideStringView::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

WideString AsciiToWide(std::string_view s) {
  WideString r;
  r.reserve(s.size());
  for (char c : s) r += static_cast<WideChar>(static_cast<unsigned char>(c));
  return r;
}

std::string WideToAscii(WideStringView s) {
  std::string r;
  r.reserve(s.size());
  for (WideChar c : s) r += c < 0x80 ? static_cast<char>(c) : '?';
  return r;
}

// ----- integers -------------------------------------------------------------------------------

WideString IntToStr(int64_t value) { return AsciiToWide(std::to_string(value)); }

WideString IntToHex(uint64_t value, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", std::clamp(digits, 0, 16),
                static_cast<unsigned long long>(value));
  return AsciiToWide(buf);
}

namespace {

// Reads the text as Val does; limit is the largest magnitude allowed for a positive value.
bool ParseInteger(WideStringView s, int64_t minValue, int64_t maxValue, int64_t& out) noexcept {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true;
    i += 2;
  } else if (i < s.size() && (s[i] == u'x' || s[i] == u'X')) {
    hex = true;
    ++i;
  }
  if (i >= s.size()) return false;
  uint64_t value = 0;
  const uint64_t base = hex ? 16 : 10;
  // Hexadecimal texts may fill the whole unsigned range of the type (as Val allows).
  const uint64_t limit = hex ? (maxValue == std::numeric_limits<int64_t>::max()
                                    ? std::numeric_limits<uint64_t>::max()
                                    : 0xFFFFFFFFull)
                             : (negative ? static_cast<uint64_t>(maxValue) + 1
                                         : static_cast<uint64_t>(maxValue));
  for (; i < s.size(); ++i) {
    WideChar c = s[i];
    uint64_t d;
    if (c >= u'0' && c <= u'9') {
      d = c - u'0';
    } else if (hex && c >= u'a' && c <= u'f') {
      d = c - u'a' + 10;
    } else if (hex && c >= u'A' && c <= u'F') {
      d = c - u'A' + 10;
    } else {
      return false;
    }
    if (value > (limit - d) / base) return false;
    value = value * base + d;
  }
  int64_t result;
  if (hex) {
    // A full-range hexadecimal text is the two's-complement value of the type.
    result = maxValue == std::numeric_limits<int64_t>::max()
                 ? static_cast<int64_t>(value)
                 : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value)));
    if (negative) result = static_cast<int64_t>(0 - static_cast<uint64_t>(result));
  } else {
    result = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  }
  if (result < minValue || result > maxValue) return false;
  out = result;
  return true;
}

}  // namespace

bool TryStrToInt(WideStringView s, int32_t& value) noexcept {
  int64_t v;
  if (!ParseInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool TryStrToInt64(WideStringView s, int64_t& value) noexcept {
  return ParseInteger(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                      value);
}

namespace {
[[noreturn]] void RaiseNotAnInteger(WideStringView s) {
  throw EConvertError(Format(u"'%s' is not a valid integer value", {s}));
}
}  // namespace

int32_t StrToInt(WideStringView s) {
  int32_t v;
  if (!TryStrToInt(s, v)) RaiseNotAnInteger(s);
  return v;
}

int64_t StrToInt64(WideStringView s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) RaiseNotAnInteger(s);
  return v;
}

int32_t StrToIntDef(WideStringView s, int32_t def) noexcept {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(WideStringView s, int64_t def) noexcept {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

bool TryStrToFloat(WideStringView s, double& value) noexcept {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  size_t end = s.size();
  while (end > i && s[end - 1] == u' ') --end;
  // Checked by hand, so that from_chars sees only the forms allowed here (no infinity or NaN).
  std::string text;
  auto digits = [&] {
    size_t n = 0;
    while (i < end && s[i] >= u'0' && s[i] <= u'9') {
      text += static_cast<char>(s[i++]);
      ++n;
    }
    return n;
  };
  if (i < end && (s[i] == u'+' || s[i] == u'-')) text += static_cast<char>(s[i++]);
  size_t mantissa = digits();
  if (i < end && s[i] == u'.') {
    text += '.';
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < end && (s[i] == u'e' || s[i] == u'E')) {
    text += 'e';
    ++i;
    if (i < end && (s[i] == u'+' || s[i] == u'-')) text += static_cast<char>(s[i++]);
    if (digits() == 0) return false;
  }
  if (i != end) return false;
  const char* first = text.data();
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double v = 0;
  const auto [stop, error] = std::from_chars(first, text.data() + text.size(), v);
  if (error != std::errc() || stop != text.data() + text.size()) return false;
  value = v;
  return true;
}

double RoundHalfEven(double x) noexcept {
  const double r = std::floor(x);
  const double diff = x - r;
  if (diff > 0.5) return r + 1.0;
  if (diff < 0.5) return r;
  return std::fmod(r, 2.0) == 0.0 ? r : r + 1.0;
}

}  // namespace qz
