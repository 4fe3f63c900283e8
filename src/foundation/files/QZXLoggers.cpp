#include "foundation/files/QZXLoggers.h"

#include <atomic>
#include <mutex>

#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXDateTimeUtils.h"

namespace qz {

namespace {

// ----- compiled date-time formats -------------------------------------------------------------
//
// A format is compiled into UTF-16 units where 1..15 stand for fields and every other unit is
// copied. Two slots are kept, so a signal handler reading one never sees it half written.

enum : char16_t {
  kYear4 = 1,
  kYear2,
  kMonth,
  kMonth2,
  kDay,
  kDay2,
  kHour,
  kHour2,
  kMinute,
  kMinute2,
  kSecond,
  kSecond2,
  kMilli,
  kMilli3,
};

constexpr size_t kFormatCapacity = 128;

struct TCompiledFormat {
  char16_t Date[kFormatCapacity] = {};
  char16_t Time[kFormatCapacity] = {};
};

TCompiledFormat gFormats[2];
std::atomic<int> gFormatSlot{-1};  // -1: the default format, not yet compiled
std::mutex gFormatLock;

WideChar Lower(WideChar c) { return (c >= u'A' && c <= u'Z') ? c + 32 : c; }

void Compile(WideStringView format, char16_t (&out)[kFormatCapacity]) {
  size_t o = 0;
  auto put = [&](char16_t c) {
    if (o + 1 < kFormatCapacity) out[o++] = c;
  };
  bool afterHour = false;
  size_t i = 0;
  while (i < format.size()) {
    WideChar c = format[i];
    WideChar lc = Lower(c);
    if (c == u'\'' || c == u'"') {
      size_t close = format.find(c, i + 1);
      if (close == WideStringView::npos) close = format.size();
      for (size_t k = i + 1; k < close; ++k) {
        if (format[k] > 15) put(format[k]);
      }
      i = close + 1;
      continue;
    }
    if (lc != u'y' && lc != u'm' && lc != u'd' && lc != u'h' && lc != u'n' && lc != u's' &&
        lc != u'z') {
      if (c > 15) put(c);
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < format.size() && Lower(format[i + run]) == lc) ++run;
    i += run;
    switch (lc) {
      case u'y':
        put(run <= 2 ? kYear2 : kYear4);
        afterHour = false;
        break;
      case u'm':
        if (afterHour) {
          put(run >= 2 ? kMinute2 : kMinute);
        } else {
          put(run >= 2 ? kMonth2 : kMonth);
        }
        afterHour = false;
        break;
      case u'd':
        put(run >= 2 ? kDay2 : kDay);
        afterHour = false;
        break;
      case u'h':
        put(run >= 2 ? kHour2 : kHour);
        afterHour = true;
        break;
      case u'n':
        put(run >= 2 ? kMinute2 : kMinute);
        afterHour = false;
        break;
      case u's':
        put(run >= 2 ? kSecond2 : kSecond);
        afterHour = false;
        break;
      default:  // z
        put(run >= 3 ? kMilli3 : kMilli);
        afterHour = false;
        break;
    }
  }
  out[o] = 0;
}

const TCompiledFormat& CurrentFormat() {
  int slot = gFormatSlot.load(std::memory_order_acquire);
  if (slot < 0) {
    SetDefaultDateTimeFormat(u"yyyy/m/d", u"h:nn:ss");
    slot = gFormatSlot.load(std::memory_order_acquire);
  }
  return gFormats[slot];
}

// Writes the decimal digits of v, at least minDigits of them, through put.
template <typename Put>
void PutNumber(Put&& put, int v, int minDigits) {
  if (v < 0) v = 0;
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 11);
  while (n < minDigits && n < 11) digits[n++] = '0';
  while (n > 0) put(static_cast<char16_t>(digits[--n]));
}

template <typename Put>
void Render(const char16_t* code, const TDateTimeFields& t, Put&& put) {
  for (; *code != 0; ++code) {
    switch (*code) {
      case kYear4:
        PutNumber(put, t.Year, 4);
        break;
      case kYear2:
        PutNumber(put, t.Year % 100, 2);
        break;
      case kMonth:
      case kMonth2:
        PutNumber(put, t.Month, *code == kMonth2 ? 2 : 1);
        break;
      case kDay:
      case kDay2:
        PutNumber(put, t.Day, *code == kDay2 ? 2 : 1);
        break;
      case kHour:
      case kHour2:
        PutNumber(put, t.Hour, *code == kHour2 ? 2 : 1);
        break;
      case kMinute:
      case kMinute2:
        PutNumber(put, t.Minute, *code == kMinute2 ? 2 : 1);
        break;
      case kSecond:
      case kSecond2:
        PutNumber(put, t.Second, *code == kSecond2 ? 2 : 1);
        break;
      case kMilli:
      case kMilli3:
        PutNumber(put, t.Millisecond, *code == kMilli3 ? 3 : 1);
        break;
      default:
        put(*code);
        break;
    }
  }
}

template <typename Put>
void RenderDefault(TDateTime value, Put&& put) {
  const TDateTimeFields t = DecodeDateTime(value);
  const TCompiledFormat& f = CurrentFormat();
  Render(f.Date, t, put);
  if (t.Hour == 0 && t.Minute == 0 && t.Second == 0 && t.Millisecond == 0) return;
  put(u' ');
  Render(f.Time, t, put);
}

}  // namespace

void SetDefaultDateTimeFormat(WideStringView shortDateFormat, WideStringView longTimeFormat) {
  std::lock_guard<std::mutex> guard(gFormatLock);
  int next = gFormatSlot.load() == 0 ? 1 : 0;
  Compile(shortDateFormat, gFormats[next].Date);
  Compile(longTimeFormat, gFormats[next].Time);
  gFormatSlot.store(next, std::memory_order_release);
}

WideString DefaultDateTimeText(TDateTime value) {
  WideString out;
  RenderDefault(value, [&](char16_t c) { out += c; });
  return out;
}

size_t DefaultDateTimeTextUTF8(TDateTime value, char* buffer, size_t capacity) noexcept {
  size_t n = 0;
  auto putByte = [&](unsigned v) {
    if (n < capacity) buffer[n++] = static_cast<char>(v);
  };
  // The format is compiled before any handler can run (the exception log's start asks for it).
  RenderDefault(value, [&](char16_t c) {
    if (c < 0x80) {
      putByte(c);
    } else if (c < 0x800) {
      putByte(0xC0 | (c >> 6));
      putByte(0x80 | (c & 0x3F));
    } else {
      putByte(0xE0 | (c >> 12));
      putByte(0x80 | ((c >> 6) & 0x3F));
      putByte(0x80 | (c & 0x3F));
    }
  });
  return n;
}

// ----- loggers --------------------------------------------------------------------------------

TQZCustomLogger::TQZCustomLogger(WideString fileName) : FFileName(std::move(fileName)) {}

void TQZCustomLogger::Log(WideStringView msg, WideStringView name, WideStringView sep) {
  WideString header = DefaultDateTimeText(Now());
  if (!name.empty()) header = Format(u"[%s] %s", {name, header});
  const WideString line(42, u'=');
  const WideString entry = Format(u"%s\r\n%s\r\n%s\r\n", {header, msg, sep.empty() ? line : sep});
  std::lock_guard<TQZCriticalSection> guard(FCS);
  WriteText(entry);
}

void TQZRealtimeLogger::WriteText(const WideString& text) {
  TSilentWideFileStream stream(FFileName, fmOpenReadWrite | fmOpenOrCreate | fmNoFollowLinks, 0600);
  if (!stream.HandleValid()) return;
  const int64_t size = stream.Seek(0, TSeekOrigin::soEnd);
  const int64_t limit = MaxSize();
  // The whole log is dropped: no backup is kept.
  if (limit > 0 && size > limit) stream.SetSize(0);
  const std::string bytes = WideToUTF8(text);
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace qz
