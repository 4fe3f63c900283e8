// The grammar of the add-in's field codes, command fields and bookmark names. Every build writes
// and reads documents with these rules; the texts come from documents, so every reader here takes
// any text without failing.
#pragma once

#include "foundation/addin/QZAddinConsts.h"
#include "base/QZXBase.h"
#include "foundation/text/QZXUtils.h"

namespace qz {

// " ADDIN", a blank, Kind, ".", ID and Rest; for the bibliography and comment-list kinds just
// " ADDIN", a blank and Kind (ID and Rest must then be empty: an internal error otherwise).
WideString BuildFieldCode(WideStringView kind, WideStringView id, WideStringView rest);

// True when code is an add-in field code: " ADDIN", one more character and a kind, or the same
// without the leading blank, as other word processors save every field code (codes are always
// written with it). On success id is the braced GUID text after ".{"
// (empty when there is none), rest what follows it, normCode the code rebuilt without rest, and
// kind the kind. On failure id, rest and normCode are left as they were, and kind holds the text
// that was tried once the code's prefix matched.
bool ParseFieldCode(WideStringView code, WideString& id, WideString& rest, WideString& normCode,
                    WideString& kind);
// The same, with rest given as the position in code where it starts (code.size() when there is
// none), for a caller that keeps the text and only drops the code from its front.
bool ParseFieldCode(WideStringView code, WideString& id, size_t& restStart, WideString& normCode,
                    WideString& kind);

// The code as ParseFieldCode reads it: with its leading blank put back when it begins "ADDIN"
// without it; any other code as it is.
WideString WithAddinBlank(WideStringView code);

bool IsFieldKind(WideStringView s) noexcept;
// oftCitation to oftCheckReport for an add-in field code, oftField for any other code.
TOleFieldType GetFieldTypeOfCode(WideStringView code);
bool IsFormatFieldCode(WideStringView code);
// The braced GUID text of an add-in field code; empty when the code is none.
WideString GetFieldIDOfCode(WideStringView code);
// The same under the name the add-ins' word-processor routines use.
inline WideString GetGUIDOfFieldCode(WideStringView code) { return GetFieldIDOfCode(code); }

// The name of the bookmark around a reference's bibliography entry: "_qzb" and the GUID's text
// without braces, each "-" turned into "_" (40 characters).
WideString GUIDToBookmarkName(const TGUID& g);
// "_qzb" and the braced GUID text without its braces, each "-" turned into "_".
WideString GUIDStrToBookmarkName(WideStringView s);
// For a name that begins "_qzb" or "_qzf" (exact case) the braced GUID text it was made from;
// empty for every other name. The characters are not checked to be hexadecimal.
WideString BookmarkNameToGUID(WideStringView name);

// Reads a command field's code, "QZ.Cms_" + command name [+ "_" + parameter]. True when it names
// a command: cmd is then the command and param the trimmed parameter (empty when none). On false
// cmd keeps its value and param is empty.
bool ParseCommandFieldName(WideStringView text, TQZAddinCommand& cmd, WideString& param);

// Whether the add-in runs inside WPS Office: only the x86 build asks the host program's name.
bool IsWPSHost();
// Whether a host program's file name (with or without its folder) names WPS Office: its name,
// upper-cased, is "WPS.EXE".
bool IsWPSHostProgram(WideStringView programFile);

}  // namespace qz
