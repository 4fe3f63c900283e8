// The two-phase pattern every formattable object of the web host follows: format first (work
// out the texts), write the output afterwards. A disabled object does neither; an object whose
// formatting found nothing to output (EPrepareFailed) writes nothing, and the run goes on with
// the next object.
#pragma once

#include "base/QZXBase.h"

namespace qzw::wa::addin {

// Raised by formatting code when there is nothing to output; silent.
class EPrepareFailed : public ::qz::EAbort {
 public:
  EPrepareFailed() : ::qz::EAbort(RaiseInfo{"EPrepareFailed", true}, u"") {}
  const char* ClassName() const noexcept override { return "EPrepareFailed"; }
};

class TFormatable {
 public:
  virtual ~TFormatable() = default;

  virtual bool DoFormat() { return false; }
  // When enabled: the flags cleared, then DoFormat; an EPrepareFailed marks the object as not
  // prepared, any other failure passes.
  virtual void DoFormatEx();
  virtual void DoOutput() {}
  // DoOutput when enabled and prepared (whatever the format answered).
  virtual void DoOutputEx();
  // DoFormatEx, then DoOutputEx; true when the format succeeded and preparation did not fail.
  virtual bool Format();

  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool value) noexcept { FEnabled = value; }
  bool FormatSuccess() const noexcept { return FFormatSuccess; }
  bool PrepareFailed() const noexcept { return FPrepareFailed; }

 private:
  bool FEnabled = true;
  bool FFormatSuccess = false;
  bool FPrepareFailed = false;
};

}  // namespace qzw::wa::addin
