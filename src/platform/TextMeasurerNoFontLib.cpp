// Built in place of TextMeasurerFreeType.cpp when the build has no font library: widths then
// come from the fixed table.
#include "platform/TextMeasurer.h"

namespace platform {

std::unique_ptr<ITextMeasurer> CreateFontTextMeasurer() { return nullptr; }

}  // namespace platform
