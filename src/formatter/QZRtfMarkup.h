// Text as the RTF producer writes it: every UTF-16 code unit becomes plain 7-bit RTF, and the
// run markup tags of formatted text ("[b]", "</i>", ...) are balanced, nested and turned into
// RTF groups.
//
// Character table (code units 0 to 255): tab "\tab "; CR and LF a line break, the bytes 13 10
// followed by "\par\pard "; backslash and braces escaped with a backslash; 32 to 127 otherwise
// themselves; every other code "{\u" + code + " ?}". A code unit above 255 is "{\u" + its
// unsigned value + " ?}", and a LF right after a CR gives nothing, so CR LF is one break.
//
// Markup tags (QZConsts: RunMarkupTagsBracket, RunMarkupTagsAngle) are matched without regard to
// case; even indexes open an effect, the next odd index closes it, and either family closes the
// other's tags. Repair makes every tag pair up and nest:
//  - a closer pairs with the innermost open tag of its effect; an opener left open gets its
//    closer at the end of the text (innermost first), and a closer without an opener gets its
//    opener at the start (the first such closer's outermost);
//  - a closer that meets other tags still open inside its pair closes them before itself and
//    opens them again after it, so "[b]a[i]b[/b]c[/i]" becomes "[b]a[i]b</I>[/b]<I>c[/i]".
// Tags that repair writes are of the angle family in upper case. Conversion replaces every tag
// by its RTF: openers "{\b ", "{\i ", "{\ul ", "{\strike ", "{\sub ", "{\super ", closers "}".
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/config/QZConsts.h"
#include "base/QZXBase.h"

namespace qz {

// The RTF that each markup tag becomes, by tag index.
extern const std::array<std::string_view, RunMarkupTagCount> RtfMarkupReplacements;

// The character table's entry for a code unit from 0 to 255.
std::string_view RtfCharEntry(uint8_t Code);

// Step one of the encoding alone: the code units as RTF, appended to Out; markup untouched.
void AppendRtfChars(RawByteString& Out, WideStringView Text);

// The text as RTF: its characters encoded, its markup repaired, and with ConvertMarkup its
// markup turned into RTF groups. The result holds only 7-bit bytes.
RawByteString EncodeRtfText(WideStringView Text, bool ConvertMarkup);
// The same, appended to Out.
void AppendRtfText(RawByteString& Out, WideStringView Text, bool ConvertMarkup);

// The markup of the text repaired; characters that are not tags stay as they are. Repairing
// repaired text changes nothing.
RawByteString RepairRtfMarkup(std::string_view Text);
WideString RepairRtfMarkup(WideStringView Text);
// Repairs the text where it stands; a text without tags is not copied.
void RepairRtfMarkupInPlace(RawByteString& Text);
// Whether any markup tag stands in the text.
bool HasRtfMarkup(WideStringView Text);
bool HasRtfMarkup(std::string_view Text);

// Follows the markup of repaired text: OpenTags holds the indexes of the tags open before the
// text (outermost first) and afterwards those open after it.
void TrackRtfMarkup(WideStringView Text, std::vector<int>& OpenTags);
// The opening tags of the indexes in order, as repair writes them ("<B><SUP>").
WideString RtfMarkupOpeners(std::span<const int> OpenTags);

}  // namespace qz
