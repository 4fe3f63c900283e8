// The bibliography (or comment list) of one format system: numbered, formatted and written
// into the last bibliography field, made at the end of the document when there is none.
#pragma once

#include "formatter/QZCustomProducer.h"
#include "formatter/QZEndnoteFormater.h"
#include "webhost/addin/QZW.WA.Addin.FormatManager.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.EditorProp.h"

namespace qzw::wa::addin {

enum TRefCitToBibFlag : uint8_t { rcbfAmbYearLetter = 1, rcbfAmbAuthors = 2 };
using TRefCitToBibFlags = uint8_t;

// Copies of references taken before the citation formatter's whole-document analysis, put back
// afterwards except for the ambiguity marks the flags name.
class TFmtRefItemCitToBib {
 public:
  explicit TFmtRefItemCitToBib(TFmtReferences& refsDst);
  void Restore(TRefCitToBibFlags flags);

 private:
  TFmtReferences FRefsOri{true, false};
  TFmtReferences& FRefsDst;
};

class TBibManager : public TFormatManager {
 public:
  explicit TBibManager(IFormatManagerEnvironment* env);
  ~TBibManager() override;

  virtual std::unique_ptr<::qz::TEndnoteFormater> CreateFormater();
  // Every pooled reference's OmitAuthors cleared, then format and output.
  bool Format() override;
  bool DoFormat() override;
  void DoOutput() override;
  void DeleteField();

  void SetOleEditorProp(const oleaddin::TQZOleEditorProp* prop);
  void SetProgress(::qz::IProgress* progress);
  ::qz::TEndnoteFormater& Formater() noexcept { return *FFormater; }

 private:
  std::unique_ptr<::qz::TEndnoteFormater> FFormater;
  std::unique_ptr<::qz::TQZCustomProducer> FProducer;
};

}  // namespace qzw::wa::addin
