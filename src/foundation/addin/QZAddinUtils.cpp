#include "foundation/addin/QZAddinUtils.h"

#include <algorithm>
#include <string>

#include "base/QZBuildProfile.h"
#include "base/QZXSysPath.h"
#include "platform/PlatformInfo.h"

namespace qz {

namespace {

constexpr WideStringView kAddin = u" ADDIN";
constexpr WideStringView kComments = u" COMMENTS";
constexpr WideStringView kCommandPrefix = u"QZ.Cms_";
constexpr size_t kKindStart = 7;  // the kind starts at the eighth character
constexpr size_t kGUIDTextLength = 38;

// "ADDIN" without the blank before it, as other word processors save every field code.
bool LacksAddinBlank(WideStringView code) noexcept { return StartsStr(kAddin.substr(1), code); }

// Where the kind of an add-in field code starts, by the code's first word: after " ADDIN" (or
// " COMMENTS") and one more character, one character earlier for a code that lacks the leading
// blank. npos for any other code, and for one too short to hold a kind.
size_t KindStart(WideStringView code) noexcept {
  size_t start = WideStringView::npos;
  if (LacksAddinBlank(code)) {
    start = kKindStart - 1;
  } else if (StartsStr(kAddin, code) || StartsStr(kComments, code)) {
    start = kKindStart;
  }
  return start != WideStringView::npos && code.size() >= start ? start : WideStringView::npos;
}

// The kind text of the code, which starts at start, up to ".{" (at p) or to the end.
WideStringView KindText(WideStringView code, size_t start, size_t p) noexcept {
  if (p == WideStringView::npos) return start < code.size() ? code.substr(start) : WideStringView();
  return p > start ? code.substr(start, p - start) : WideStringView();
}

bool HasNoIdentifier(WideStringView kind) noexcept {
  return kind == FieldKindBib || kind == FieldKindCommentList;
}

// Delphi's Copy on 0-based positions: clamped to the text, never out of bounds.
WideStringView Copy(WideStringView s, size_t pos, size_t count = WideStringView::npos) {
  if (pos >= s.size()) return WideStringView();
  return s.substr(pos, count);
}

WideString ReplaceChar(WideStringView s, WideChar from, WideChar to) {
  WideString r(s);
  std::replace(r.begin(), r.end(), from, to);
  return r;
}

}  // namespace

WideString BuildFieldCode(WideStringView kind, WideStringView id, WideStringView rest) {
  const bool bare = HasNoIdentifier(kind);
  if (bare) QZ_CHECK(id.empty() && rest.empty());
  // "<kAddin> <kind>" or "<kAddin> <kind>.<id><rest>", put together in one allocation.
  WideString code;
  code.reserve(kAddin.size() + 2 + kind.size() + id.size() + rest.size());
  code.append(kAddin).append(1, u' ').append(kind);
  if (!bare) code.append(1, u'.').append(id).append(rest);
  return code;
}

bool ParseFieldCode(WideStringView code, WideString& id, size_t& restStart, WideString& normCode,
                    WideString& kind) {
  const size_t start = KindStart(code);
  if (start == WideStringView::npos) return false;

  const size_t p = code.find(u".{");
  kind = WideString(KindText(code, start, p));
  if (!IsFieldKind(kind)) return false;

  if (p == WideStringView::npos) {
    id.clear();
    restStart = code.size();
    normCode = WideString(code);
  } else if (HasNoIdentifier(kind)) {
    // Neither add-in writes an identifier on these kinds; such a code still names its kind, and
    // the stray part is dropped from the normal form.
    id.clear();
    restStart = code.size();
    normCode = BuildFieldCode(kind, u"", u"");
  } else {
    id = WideString(Copy(code, p + 1, kGUIDTextLength));
    restStart = std::min(p + 1 + kGUIDTextLength, code.size());
    normCode = BuildFieldCode(kind, id, u"");
  }
  return true;
}

bool ParseFieldCode(WideStringView code, WideString& id, WideString& rest, WideString& normCode,
                    WideString& kind) {
  size_t restStart = 0;
  if (!ParseFieldCode(code, id, restStart, normCode, kind)) return false;
  rest = WideString(code.substr(restStart));
  return true;
}

WideString WithAddinBlank(WideStringView code) {
  return LacksAddinBlank(code) ? u" " + WideString(code) : WideString(code);
}

bool IsFieldKind(WideStringView s) noexcept {
  return std::find(FieldKinds.begin(), FieldKinds.end(), s) != FieldKinds.end();
}

TOleFieldType GetFieldTypeOfCode(WideStringView code) {
  // As ParseFieldCode decides, without making the parts it would answer.
  const size_t start = KindStart(code);
  if (start == WideStringView::npos) return oftField;
  const WideStringView kind = KindText(code, start, code.find(u".{"));
  const auto it = std::find(FieldKinds.begin(), FieldKinds.end(), kind);
  if (it == FieldKinds.end()) return oftField;
  return static_cast<TOleFieldType>(oftCitation + (it - FieldKinds.begin()));
}

bool IsFormatFieldCode(WideStringView code) { return IsFormatFieldType(GetFieldTypeOfCode(code)); }

WideString GetFieldIDOfCode(WideStringView code) {
  WideString id, rest, normCode, kind;
  if (!ParseFieldCode(code, id, rest, normCode, kind)) return WideString();
  return id;
}

WideString GUIDToBookmarkName(const TGUID& g) { return GUIDStrToBookmarkName(GUIDToWideString(g)); }

WideString GUIDStrToBookmarkName(WideStringView s) {
  WideStringView inner = s.size() >= 2 ? s.substr(1, s.size() - 2) : WideStringView();
  return u"_qzb" + ReplaceChar(inner, u'-', u'_');
}

WideString BookmarkNameToGUID(WideStringView name) {
  if (!StartsStr(u"_qzb", name) && !StartsStr(u"_qzf", name)) return WideString();
  return u"{" + ReplaceChar(Copy(name, 4, 36), u'_', u'-') + u"}";
}

bool ParseCommandFieldName(WideStringView text, TQZAddinCommand& cmd, WideString& param) {
  param.clear();
  if (!StartsStr(kCommandPrefix, text)) return false;
  const WideStringView r = text.substr(kCommandPrefix.size());
  WideStringView name = r;
  WideString parameter;
  const size_t sep = r.find(u'_');
  if (sep != WideStringView::npos) {
    name = r.substr(0, sep);
    parameter = Trim(r.substr(sep + 1));
  }
  if (!CommandFromName(name, cmd)) return false;
  param = std::move(parameter);
  return true;
}

bool IsWPSHostProgram(WideStringView programFile) {
  const size_t slash = programFile.find_last_of(u"/\\");
  if (slash != WideStringView::npos) programFile.remove_prefix(slash + 1);
  return SameText(programFile, u"WPS.EXE");
}

bool IsWPSHost() {
  return IsX86Profile() && IsWPSHostProgram(SysPathToWide(platform::ProgramFileName()));
}

}  // namespace qz
