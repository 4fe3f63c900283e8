// The comment citations of a document.
#pragma once

#include "webhost/addin/QZW.WA.Addin.CitationManager.h"

namespace qzw::wa::addin {

class TCmtCitationManager : public TCitationManager {
 public:
  // The comment system's footnotes are numbered by the word processor.
  explicit TCmtCitationManager(IFormatManagerEnvironment* env);

  // A comment keeps only its first reference.
  void BeforeInsertReferences(::qz::TReferences& references) override;
  std::unique_ptr<TCitation> CreateCitation(TQZOleField* field) override;
  TCitation* GetCurrentCitation(std::unique_ptr<TQZOleField>& field) override;
  oleaddin::TQZOleFieldsOfDocument& GetFormatFields() override;
  void FormatRelativeAsNeeded(TCitation* citation) override;
  ::qz::TSCLayerFormatType LayerFormatType() const override { return ::qz::sclftComments; }
  bool NeedFullFormat() override { return false; }
};

}  // namespace qzw::wa::addin
