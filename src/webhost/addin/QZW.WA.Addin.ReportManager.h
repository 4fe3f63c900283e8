// The proofread report of one format system, made only while the user's settings ask for it.
#pragma once

#include "formatter/QZCustomProducer.h"
#include "formatter/QZReportFormater.h"
#include "webhost/addin/QZW.WA.Addin.FormatManager.h"

namespace qzw::wa::addin {

class TReportManager : public TFormatManager {
 public:
  explicit TReportManager(IFormatManagerEnvironment* env);
  ~TReportManager() override;

  bool DoFormat() override;
  // Each reference named by the first citation that holds it, then the report written into the
  // last report field (made at the end of the document when there is none).
  void DoOutput() override;
  void DeleteField();

 private:
  std::unique_ptr<::qz::TReportFormater> FFormater;
  std::unique_ptr<::qz::TQZCustomProducer> FProducer;
};

}  // namespace qzw::wa::addin
