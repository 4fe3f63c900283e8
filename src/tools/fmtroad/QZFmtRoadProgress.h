// The bibliography's progress as a line on a terminal: "Bibliography: 1200 of 5000 entries",
// rewritten in place as the list grows and ended with a line break when the display closes.
// Short lists show nothing: the line appears only for lists of at least MinTotal entries, and is
// rewritten only when the whole percentage changes, so a long list costs a hundred writes.
#pragma once

#include <cstdint>
#include <ostream>

#include "formatter/QZFmtProgress.h"

namespace qz::tools::fmtroad {

class TTerminalProgress : public IProgress {
 public:
  explicit TTerminalProgress(std::ostream& AOut, int32_t AMinTotal = 200)
      : FOut(AOut), FMinTotal(AMinTotal) {}

  // Ends the line when one was shown.
  void Close() override;
  // ACurrent of ATotal, both positions (0 to the last); the entries shown are counted from 1.
  void Update(int32_t ATotal, int32_t ACurrent) override;

 private:
  std::ostream& FOut;
  int32_t FMinTotal;
  int32_t FShownPercent = -1;
  bool FShown = false;
};

}  // namespace qz::tools::fmtroad
