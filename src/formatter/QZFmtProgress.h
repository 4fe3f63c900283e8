// How a long formatting run tells its caller how far it has come: the classic add-in hands an
// event, the web add-in host its progress window behind IProgress.
#pragma once

#include <cstdint>
#include <functional>

namespace qz {

// Called with the position reached and the last position (APosition runs from 0 to ARange).
using TFmtProgressEvent = std::function<void(int32_t APosition, int32_t ARange)>;

// A progress display.
class IProgress {
 public:
  virtual ~IProgress() = default;
  // The display goes away.
  virtual void Close() = 0;
  // Shows ACurrent of ATotal (ACurrent runs from 0 to ATotal).
  virtual void Update(int32_t ATotal, int32_t ACurrent) = 0;
};

}  // namespace qz
