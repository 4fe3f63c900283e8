/*
 * Keeps the table of document types and writes it to the registry through the helpers of
 * uRegUtils, ProgIDs before the extensions that point to them.
 */
#include "tools/open/uAssociateQZ.h"

namespace qz::tools::open {

namespace {

constexpr TQZDocumentType kTypes[] = {
    {u"Bibrix.QZMD", u"QZ\u8111\u56FE\u6587\u6863", 1, u"qzmd", "application/x-bibrix-qzmd"},
    {u"Bibrix.CMM", u"QZ\u9644\u4EF6\u6CE8\u89E3", 2, u"cmm", "application/x-bibrix-cmm"},
};

}  // namespace

// The span refers to static data, so callers may keep it.
std::span<const TQZDocumentType> QZDocumentTypes() { return kTypes; }

bool RegisterDocumentTypes(qz::hosts::IRegistry& registry, WideStringView programPath) {
  bool ok = true;
  for (const TQZDocumentType& t : kTypes) {
    // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, one failure would skip the remaining types.
    ok = RegisterProgID(registry, t.ProgID, t.Description, programPath, t.IconIndex) && ok;
  }
  for (const TQZDocumentType& t : kTypes) {
    ok = AssociateExtension(registry, t.Extension, t.ProgID) && ok;
  }
  return ok;
}

}  // namespace qz::tools::open
