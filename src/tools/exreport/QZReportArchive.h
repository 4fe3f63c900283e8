// The packed report: a 7z archive (compression level 9) holding one item, named with the report
// file name, whose content is the report text as UTF-16LE code units without a byte-order mark.
#pragma once

#include <locale.h>

#include <cstdint>

#include "base/QZXBase.h"

namespace qz::tools::exreport {

// The archive writer failed; the message says why.
QZ_DECLARE_EXCEPTION(EReportArchiveError, Exception);

// The archive library converts item names through the thread's character set: while the object
// lives the calling thread uses UTF-8, so that names beyond ASCII survive in a program started
// in the "C" locale.
class TScopedUtf8Locale {
 public:
  TScopedUtf8Locale();
  ~TScopedUtf8Locale();
  TScopedUtf8Locale(const TScopedUtf8Locale&) = delete;
  TScopedUtf8Locale& operator=(const TScopedUtf8Locale&) = delete;

 private:
  locale_t FLocale = static_cast<locale_t>(nullptr);
  locale_t FPrevious = static_cast<locale_t>(nullptr);
};

// The report text as the archive item holds it.
RawByteString ReportTextBytes(WideStringView text);
// The archive bytes; Time (seconds since 1970 UTC) becomes the item's modification time.
RawByteString PackReport(WideStringView itemName, WideStringView text, int64_t time);

}  // namespace qz::tools::exreport
