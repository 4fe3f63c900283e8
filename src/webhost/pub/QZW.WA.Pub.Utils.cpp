/*
 * Gives the web host its own entry points to the suite's field-code, GUID, clipboard and list
 * routines, adding small guarantees such as untouched outputs on failure or a closed update
 * bracket. Opening help addresses is decided here: OpenURL sorts the address, checks a file name
 * against the program folder and hands the target to the shell service.
 */
#include "webhost/pub/QZW.WA.Pub.Utils.h"

#include <algorithm>
#include <filesystem>

#include "base/QZScopeGuard.h"
#include "foundation/app/Common.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXUtils.h"
#include "platform/PlatformServices.h"

namespace qzw::wa::pub {

using namespace ::platform;

bool ParseFieldCode(WideStringView code, WideString& id, WideString& data, WideString& normCode,
                    WideString& kind) {
  // Parsed into locals first, so the caller's four texts keep their values when the code is
  // refused.
  WideString i, d, n, k;
  if (!::qz::ParseFieldCode(code, i, d, n, k)) return false;
  id = std::move(i);
  data = std::move(d);
  normCode = std::move(n);
  kind = std::move(k);
  return true;
}

TOleFieldType FieldTypeOfCode(WideStringView code) { return ::qz::GetFieldTypeOfCode(code); }

::qz::TGUID StringToGUIDEx(WideStringView text) {
  // 32 hexadecimal digits and 4 hyphens make 36; the braced form has 38 and goes through as it is.
  if (text.size() == 36) return ::qz::WideStringToGUID(u"{" + WideString(text) + u"}");
  return ::qz::WideStringToGUID(text);
}

bool CopyRTFToClipboard(const RawByteString& rtf) {
  try {
    return ::qz::CopyRTFToClipboard(rtf);
  } catch (...) {
    return false;
  }
}

namespace {

bool IsWebOrMailAddress(WideStringView address) {
  const size_t colon = address.find(u':');
  if (colon == WideStringView::npos) return false;
  const WideStringView scheme = address.substr(0, colon);
  return ::qz::SameText(scheme, u"http") || ::qz::SameText(scheme, u"https") ||
         ::qz::SameText(scheme, u"mailto");
}

// A document the opener shows rather than runs.
bool IsDocumentName(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // Lowered so that "guide.PDF" counts as a document. The parameter is unsigned char because
  // tolower is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".htm" || ext == ".html" || ext == ".pdf" || ext == ".txt";
}

}  // namespace

WideString ProgramFolder() {
  std::error_code error;
  // The link names the running executable; if it cannot be read, the current directory serves
  // instead.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return u"./";
  return ::qz::UTF8ToWide(exe.parent_path().string()) + u"/";
}

bool OpenURL(WideStringView address, WideString programFolder) {
  if (address.empty()) return false;
  WideString target;
  if (IsWebOrMailAddress(address)) {
    target = WideString(address);
  } else {
    if (programFolder.empty()) programFolder = ProgramFolder();
    WideString relative(address);
    // Must come before the path is split: here a backslash is an ordinary character, and
    // "..\x.html" would be one single name.
    std::replace(relative.begin(), relative.end(), u'\\', u'/');
    const std::filesystem::path rel(::qz::WideToUTF8(relative));
    if (rel.is_absolute() || rel.has_root_name()) return false;
    for (const auto& part : rel) {
      // Tested on the parts as written, before normalising, so "help/../x.html" is refused
      // although it would stay inside the folder.
      if (part == "..") return false;
    }
    if (!IsDocumentName(rel)) return false;
    const std::filesystem::path folder(::qz::WideToUTF8(programFolder));
    target = ::qz::UTF8ToWide((folder / rel.lexically_normal()).string());
  }
  try {
    // Shell results up to 32 are error codes; only larger ones mean the target was opened.
    return Services().Shell->ShellOpen(kNoWindow, target, u"", 1) > 32;
  } catch (...) {
    return false;
  }
}

void AddToMRU(const WideString& value, ::qz::TWideStringList& list, int maximum, int position) {
  if (value.empty()) return;
  list.BeginUpdate();
  // Ends the update even when the list routine raises.
  const auto bracket = ::qz::OnScopeExit([&list] { list.EndUpdate(); });
  ::qz::UpdateMRUList(value, list, maximum, position);
}

WideString TrimRightChars(WideStringView text, WideStringView chars) {
  return ::qz::TrimRightChars(text, chars);
}

double PixelsToPoints(int32_t pixels) {
  const int ppi = Services().Screen->PixelsPerInch();
  // Checked before the division. At 96 pixels per inch, 96 pixels give 96 x 72 / 96 = 72 points.
  if (ppi <= 0) throw ::qz::ERangeError(u"Argument out of range");
  return pixels * 72.0 / ppi;
}

double FloatMod(double a, double b) { return ::qz::FloatMod(a, b); }

}  // namespace qzw::wa::pub
