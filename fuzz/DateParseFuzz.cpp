// Date texts come from item fields, old records and configuration files. The first byte picks
// the layout of the free-form parser (bit 0: two-digit year; bits 1-2: month as number, name or
// none; bits 3-4: order YMD, MDY, DMY, MY); the rest is read as UTF-16LE code units (an odd last
// byte is dropped). Every reader must answer a real date or its default, and a date it reads
// must come back from its ISO text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "foundation/text/QZXDateTimeUtils.h"

namespace {

using namespace qz;

using fuzz::Check;

// A whole-day value that names a calendar date.
bool IsCalendarDate(TDateTime v) {
  TDateTimeFields f;
  return v == std::trunc(v) && TryDecodeDateTime(v, f) && f.Hour == 0 && f.Millisecond == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t layout = data[0];
  TDateTextFormat format;
  format.FourDigitYear = (layout & 1) == 0;
  const int monthForm = (layout >> 1) & 3;
  format.MonthForm = monthForm == 1   ? TDateMonthForm::mfName
                     : monthForm == 2 ? TDateMonthForm::mfNone
                                      : TDateMonthForm::mfNumber;
  static constexpr TDateFieldOrder kOrders[] = {TDateFieldOrder::doYMD, TDateFieldOrder::doMDY,
                                                TDateFieldOrder::doDMY, TDateFieldOrder::doMY};
  format.Order = kOrders[(layout >> 3) & 3];

  const WideString text = fuzz::Utf16LEText(data + 1, size - 1);

  const TDateTime def = 12345.678;
  const TDateTime date = ParseDateText(text, format, def);
  Check(date == 12345.0 || IsCalendarDate(date));

  const TDateTime sysDate = StrToDateDef(text, def);
  Check(sysDate == 12345.0 || IsCalendarDate(sysDate));
  if (sysDate != 12345.0) Check(StrToDateDef(DateToStrISO(sysDate), def) == sysDate);

  const TDateTime time = ParseTimeText(text, def);
  Check(time >= 0.0 && time < 1.0);

  const TDateTime both = StrToDateTimeDef(text, def);
  TDateTimeFields fields;
  Check(both == def || TryDecodeDateTime(both, fields));
  if (both != def) Check(StrToDateTimeDef(DateTimeToStrISO(both), def) == both);

  Check(std::isfinite(MinutesStrToDateTime(text)));

  // The same text as a display format: formats that name each other must not run away.
  static const TDateFormatSettings settings;
  const WideString shown =
      FormatDateTime(text, EncodeDateTime(2024, 3, 5, 14, 7, 9, 120), settings);
  Check(shown.size() <= 64 * (text.size() + 1) * 16);
  return 0;
}
