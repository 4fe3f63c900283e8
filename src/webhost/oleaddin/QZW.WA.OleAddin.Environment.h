// What the editor-field layer asks of the application model that holds its documents: the
// progress display, and the stored text of a field ID that another open document holds (so a
// citation copied from there carries its data).
#pragma once

#include <memory>

#include "base/QZXBase.h"
#include "formatter/QZFmtProgress.h"
#include "hosts/ComObjects.h"

namespace qzw::wa::oleaddin {

using ::qz::WideString;
using ::qz::WideStringView;
using IProgress = ::qz::IProgress;

// The editor's own object behind an application, a document, a field or a range; nullptr for
// none.
using TOleWorker = std::shared_ptr<::qz::hosts::IComObject>;

class TQZOleFieldDataProvider;

class IQZOleEnvironment {
 public:
  virtual ~IQZOleEnvironment() = default;
  virtual IProgress* GetProgress() = 0;
  // The complete stored text of fieldID in an open document other than the one whose cache
  // asks; empty when none holds it. The asking document is known by its cache, not by its
  // name: a document saved under another name is still the one asking.
  virtual WideString RequireCrossDocumentFieldData(const TQZOleFieldDataProvider& requester,
                                                   const WideString& fieldID) = 0;
};

}  // namespace qzw::wa::oleaddin
