// The two document types QZOpen registers: mind-map documents (".qzmd") and attachment
// annotations (".cmm"), both opened by QZOpen itself.
#pragma once

#include <span>

#include "base/QZXBase.h"
#include "tools/open/uRegUtils.h"

namespace qz::tools::open {

struct TQZDocumentType {
  const char16_t* ProgID;
  const char16_t* Description;
  int IconIndex;  // the program's icon groups: 0 the main icon, 1 and 2 the document types
  const char16_t* Extension;
  // The type's name for the Linux desktop's file-type database.
  const char* MimeType;
};

std::span<const TQZDocumentType> QZDocumentTypes();

// RegisterProgID for both types with the program's full path, then AssociateExtension for
// both; true when every key and value was written.
bool RegisterDocumentTypes(qz::hosts::IRegistry& registry, WideStringView programPath);

}  // namespace qz::tools::open
