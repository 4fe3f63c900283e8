// The reference citations of a document.
#pragma once

#include "foundation/text/WideStrings.h"
#include "webhost/addin/QZW.WA.Addin.CitationManager.h"

namespace qzw::wa::addin {

class TRefCitationManager : public TCitationManager {
 public:
  explicit TRefCitationManager(IFormatManagerEnvironment* env);

  std::unique_ptr<TCitation> CreateCitation(TQZOleField* field) override;
  // The citation of a citation field at the cursor; a new one behind a comment there.
  TCitation* GetCurrentCitation(std::unique_ptr<TQZOleField>& field) override;
  oleaddin::TQZOleFieldsOfDocument& GetFormatFields() override;
  void CitationFormatted(int32_t index) override;
  // The citation formatter set for the whole document, with the citation colours of the user's
  // settings.
  void PrepareFormat() override;
  // Splits every group of several references into groups of one (prefix on the first piece,
  // suffix on the last); true when any group was split.
  bool BreakAllGroups() override;
  void FormatRelativeAsNeeded(TCitation* citation) override;
  ::qz::TSCLayerFormatType LayerFormatType() const override { return ::qz::sclftReferences; }
  bool NeedFullFormat() override;

  // The style numbers its citations: the first citation template holds a bibliography number.
  bool NumberedCitations();
  ::qz::TWideStringList& CitedRefUIDs() noexcept { return FCitedRefUIDs; }

 private:
  ::qz::TWideStringList FCitedRefUIDs;
};

}  // namespace qzw::wa::addin
