#include "formatter/QZCustomProducer.h"

namespace qz {

void TQZCustomProducer::InsertText(int32_t APos, const WideString& AText,
                                   const TQZStyleFont* AFont) {
  const int32_t start = GetPosition();
  WriteText(AText, AFont);
  MoveData(start, APos, GetPosition() - start);
}

}  // namespace qz
