// CJK faces in RTF as other word processors take them: a font table entry names a face's
// character set ("\fcharset134" for 宋体), and a run in a CJK face selects it also as the font of
// its double-byte text ("\dbch\af"), without which readers show CJK text in a face of their own.
// The word processor's save and the road's document builder write faces with these.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/QZXBase.h"

namespace qz {

// The simplified Chinese faces known by name, in their own script and in Latin letters: the
// faces of character set 134 below, which the formatter's font table names too.
std::span<const char16_t* const> SimplifiedChineseFaces() noexcept;

// The Windows character set a face's name tells: 134 (GB2312) for the simplified Chinese faces,
// 136 (Big5) for the traditional ones, 128 (Shift-JIS) for the Japanese, 129 (Hangul) for the
// Korean, by their common names in Latin letters or in their own script (a name in Han
// characters otherwise counts as simplified Chinese, one with kana as Japanese, one with Hangul
// as Korean); 0 (ANSI) for every other face.
int32_t RtfCharsetOfFace(WideStringView Face);

// Whether text in a face of the character set is double-byte text (the CJK sets above).
bool IsDoubleByteCharset(int32_t Charset) noexcept;

// Appends the words with which a run selects font Number of the character set: "\f" Number,
// and for a double-byte set also "\dbch\af" Number. No delimiting blank is written.
void AppendRtfRunFont(std::string& Out, int32_t Number, int32_t Charset);

}  // namespace qz
