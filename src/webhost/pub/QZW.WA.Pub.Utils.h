// The web host's field-code and bookmark routines, RTF on the clipboard, opening a help address
// and small text and number routines. The grammar of codes and bookmark names is the suite's
// one (both add-ins write the same documents); the web host only names it its own way.
#pragma once

#include <cstdint>

#include "base/QZXBase.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/text/WideStrings.h"

namespace qzw::wa::pub {

using ::qz::RawByteString;
using ::qz::TOleFieldType;
using ::qz::WideString;
using ::qz::WideStringView;

// ----- field codes and bookmarks ------------------------------------------------------------

using ::qz::BookmarkNameToGUID;
using ::qz::BuildFieldCode;
using ::qz::GUIDStrToBookmarkName;
using ::qz::GUIDToBookmarkName;
using ::qz::IsFieldKind;

// True for an add-in field code: a code of at least 7 characters beginning " ADDIN" (or
// " COMMENTS", whose kind text then starts inside that word and never matches) whose kind word
// is one of the six. On success id is the braced GUID after ".{" (empty without one), data what
// follows it, normCode the code without data, kind the kind word.
bool ParseFieldCode(WideStringView code, WideString& id, WideString& data, WideString& normCode,
                    WideString& kind);
// oftCitation to oftCheckReport by the kind word of an add-in field code; oftField otherwise.
TOleFieldType FieldTypeOfCode(WideStringView code);

// A text of exactly 36 characters is braced first; then converted (EConvertError when it is no
// GUID).
::qz::TGUID StringToGUIDEx(WideStringView text);

// ----- clipboard and shell --------------------------------------------------------------------

// Puts the RTF on the clipboard as "Rich Text Format" (no clipboard guard); failures are
// swallowed. Answers whether the clipboard holds it, so a caller never pastes older content.
bool CopyRTFToClipboard(const RawByteString& rtf);

// Opens a help address: a web or mail address (http, https, mailto, in any case) as it is;
// another text as a file relative to programFolder (the running program's folder when empty),
// which may not climb out of it and must be a document (HTML, PDF or text), never a program.
// Answers whether the opener took it; the opener is given the target as its one argument.
bool OpenURL(WideStringView address, WideString programFolder = {});
// The running program's folder, ending with "/".
WideString ProgramFolder();

// ----- small routines -------------------------------------------------------------------------

// Nothing for an empty value; otherwise the value moves to (or is inserted at) position, and
// with maximum above 0 entries go from the end until at most maximum remain; in one update
// bracket of the list.
void AddToMRU(const WideString& value, ::qz::TWideStringList& list, int maximum, int position);
// The text without its trailing characters that are in chars or below code 33.
WideString TrimRightChars(WideStringView text, WideStringView chars);
// Pixels x 72 / the first display's pixels per inch; ERangeError without a display density.
double PixelsToPoints(int32_t pixels);
// a - Trunc(a / b) x b.
double FloatMod(double a, double b);
// The switch the Word layer consults before a few alternative paths: always false, so they
// never run.
constexpr bool UseAlternativeWordPaths() noexcept { return false; }

}  // namespace qzw::wa::pub
