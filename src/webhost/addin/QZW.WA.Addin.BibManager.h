// The bibliography (or comment list) of one format system: numbered, formatted and written
// into the last bibliography field, made at the end of the document when there is none.
#pragma once

#include "formatter/QZCustomProducer.h"
#include "formatter/QZEndnoteFormater.h"
#include "formatter/QZFmtPass.h"
#include "formatter/QZFmtPassDocument.h"
#include "webhost/addin/QZW.WA.Addin.FormatManager.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.EditorProp.h"

namespace qzw::wa::addin {

// The citation formatter's ambiguity marks reach the list through the formatter's own keeper.
using ::qz::rcbfAmbAuthors;
using ::qz::rcbfAmbYearLetter;
using ::qz::TFmtRefItemCitToBib;
using ::qz::TRefCitToBibFlags;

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
