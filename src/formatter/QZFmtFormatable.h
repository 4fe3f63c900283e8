// The two-phase run both add-ins put each formattable object through: format first (work out
// the texts), write the output afterwards. A disabled object does neither and answers the
// result of its last run; an object whose preparation failed (EPrepareFailed) writes nothing,
// and the run goes on with the next object.
#pragma once

#include "base/QZXBase.h"

namespace qz {

// Raised inside DoFormat: the object failed to prepare its output; silent, no message needed.
class EPrepareFailed : public EAbort {
 public:
  EPrepareFailed() : EAbort(RaiseInfo{"EPrepareFailed", true}, u"") {}
  explicit EPrepareFailed(WideString message)
      : EAbort(RaiseInfo{"EPrepareFailed", true}, std::move(message)) {}
  const char* ClassName() const noexcept override { return "EPrepareFailed"; }
};

class TFmtFormatable {
 public:
  TFmtFormatable() = default;
  virtual ~TFmtFormatable() = default;
  TFmtFormatable(const TFmtFormatable&) = delete;
  TFmtFormatable& operator=(const TFmtFormatable&) = delete;

  // The first phase: computes the output; true when it succeeded.
  virtual bool DoFormat() { return false; }
  // When enabled: clears both marks, then FormatSuccess := DoFormat; an EPrepareFailed inside
  // sets PrepareFailed and goes no further, every other exception passes on. When not enabled,
  // nothing changes.
  virtual void DoFormatEx();
  // The second phase: writes the output. It runs also after a DoFormat that answered false:
  // each object decides what to write or remove then.
  virtual void DoOutput() {}
  // DoOutput when enabled and the preparation did not fail.
  virtual void DoOutputEx();
  // Both phases; true when the preparation did not fail and DoFormat succeeded.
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

}  // namespace qz
