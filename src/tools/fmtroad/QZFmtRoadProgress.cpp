#include "tools/fmtroad/QZFmtRoadProgress.h"

#include <algorithm>

namespace qz::tools::fmtroad {

void TTerminalProgress::Update(int32_t ATotal, int32_t ACurrent) {
  const int64_t entries = int64_t{ATotal} + 1;
  if (ATotal < 0 || entries < FMinTotal) return;
  const int64_t done = std::clamp<int64_t>(int64_t{ACurrent} + 1, 0, entries);
  const auto percent = static_cast<int32_t>(done * 100 / entries);
  if (percent == FShownPercent && done != entries) return;
  FShownPercent = percent;
  FOut << "\rBibliography: " << done << " of " << entries << " entries (" << percent << "%)"
       << std::flush;
  FShown = true;
}

void TTerminalProgress::Close() {
  if (FShown) FOut << '\n' << std::flush;
  FShown = false;
  FShownPercent = -1;
}

}  // namespace qz::tools::fmtroad
