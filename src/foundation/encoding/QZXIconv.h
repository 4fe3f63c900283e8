// Conversion between the UTF-16 text the system keeps in memory and the bytes it finds on disk:
// UTF-8 in the system's own form, byte-order swapping and code-page text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/QZXBase.h"
#include "base/QZXSysPath.h"

namespace qz {

// UTF-8 as the data files hold it: every UTF-16 code unit is encoded on its own (one, two or
// three bytes), so a surrogate pair becomes two three-byte sequences and never one four-byte
// sequence. The main application writes and reads the same form.
RawByteString WideToUTF8(WideStringView text);


// Reads that form back, and also four- to six-byte sequences. Continuation bytes are not
// checked: the lead byte alone decides the length of a sequence, and a stray continuation byte
// stands for the code unit of the same value. A sequence cut short by the end of the input
// becomes U+FFFD. Values above U+10FFFF become U+FFFD.
WideString UTF8ToWide(std::string_view bytes);

// Exchanges the two bytes of every unit of the text, zero units included.
void SwapWideByteOrder(WideChar* units, size_t count) noexcept;
WideString& SwapWideByteOrder(WideString& text) noexcept;

// Text of Count bytes in the given Windows code page. 1200 is UTF-16LE and 1201 UTF-16BE (an odd
// last byte is ignored); any other code page is converted by ICU, and one ICU does not know gives
// empty text. A nil pointer or a Count of 0 or less gives empty text.
WideString CodePageToWide(const void* bytes, int32_t count, int32_t codePage);
// Whether text of the code page can be converted at all: 1200, 1201 and the code pages ICU knows.
bool IsConvertibleCodePage(int32_t codePage);
// The reverse: text in a Windows code page (1200 and 1201 give UTF-16LE and UTF-16BE bytes). A
// character the code page lacks becomes "?", as the platform's conversion writes it; a code page
// ICU does not know gives empty bytes.
RawByteString WideToCodePage(WideStringView text, int32_t codePage);
// WideToCodePage that tells whether the text came through whole: false when a character had
// no mapping (it became "?"), a best-fit mapping changed it, or the code page is unknown. Bytes
// holds what WideToCodePage gives either way.
bool TryWideToCodePage(WideStringView text, int32_t codePage, RawByteString& bytes);
// WideToCodePage's bytes appended to out: a long text (an RTF bound for the clipboard) goes into
// the buffer that keeps it without a copy in between.
void AppendWideToCodePage(WideStringView text, int32_t codePage, std::vector<uint8_t>& out);

// The "system ANSI code page", in which text files without a recognisable encoding are read.
// Unless set, it follows the user's locale (LC_ALL, LC_CTYPE, LANG): 936 for mainland Chinese,
// 950 for Taiwan, Hong Kong and Macao, 932 for Japanese, 949 for Korean, else 1252. A process
// object: ResetProcessObjects() forgets a code page that was set, and the locale counts again.
int32_t GetSystemAnsiCodePage() noexcept;
void SetSystemAnsiCodePage(int32_t codePage) noexcept;
// The ANSI code page of a POSIX locale name such as "zh_TW.UTF-8".
int32_t AnsiCodePageOfLocale(std::string_view localeName) noexcept;

}  // namespace qz
