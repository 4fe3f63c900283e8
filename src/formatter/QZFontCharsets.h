// The character set of a font face, as an RTF font table names it ("\fcharset"): a Windows
// character-set number. The producer asks the process-wide map; tests install a table of their
// own, so nothing in the output depends on the fonts or the locale of the machine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/QZXBase.h"
#include "foundation/text/WideStrings.h"
#include "base/QZProcessObject.h"

namespace qz {

class IFontCharsetMap {
 public:
  virtual ~IFontCharsetMap() = default;
  // The character set of the face, compared without regard to case; nothing for a face the
  // map does not know.
  virtual std::optional<int32_t> CharsetOf(WideStringView Face) = 0;
  // The character set that stands for the system's own.
  virtual int32_t SystemCharset() = 0;
};

// The Windows character set of an ANSI code page (1252 gives 0, 936 gives 134, 950 gives 136,
// 932 gives 128, 949 gives 129, ...); 0 for a code page without one.
int32_t CharsetOfCodePage(int32_t CodePage) noexcept;

// A map of lines "face=charset"; the first line of a face counts. The system character set is
// the line of the face "System" when there is one, else the character set of the system ANSI
// code page (GetSystemAnsiCodePage), read at each call.
class TFontCharsetTable : public IFontCharsetMap {
 public:
  TFontCharsetTable() = default;
  // The faces a Linux desktop is expected to offer: the Chinese faces with 134 (GB2312), the
  // common Western faces with 0 (ANSI).
  static std::unique_ptr<TFontCharsetTable> CreateDefault();

  std::optional<int32_t> CharsetOf(WideStringView Face) override;
  int32_t SystemCharset() override;

  // Adds a line for the face; an earlier line of the same face keeps counting.
  void Add(const WideString& Face, int32_t Charset);
  // The lines, one "face=charset" each.
  TWideStringList& Lines() { return FLines; }

 private:
  TWideStringList FLines;
};

// The map in force; the first use makes the default table. A module sets its own at start
// (Set), tests lend theirs (TScopedProcessObject); neither while a producer writes.
extern constinit TProcessObject<IFontCharsetMap> ProcessFontCharsetMap;
inline IFontCharsetMap& GetFontCharsetMap() { return ProcessFontCharsetMap.Get(); }

}  // namespace qz
