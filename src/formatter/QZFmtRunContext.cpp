#include "formatter/QZFmtRunContext.h"

#include "model/QZTranslatedFields.h"

namespace qz {

// The one place where a run falls back on the process: what its starter left empty.

TFmtRunContext TFmtRunContext::OfProcess() noexcept {
  TFmtRunContext context;
  context.BuildProfile = GetBuildProfile();
  return context;
}

platform::ITextMeasurer& TFmtRunContext::Measurer() const {
  return TextMeasurer != nullptr ? *TextMeasurer : platform::TextMeasurer();
}

WideStringView TFmtRunContext::TranslatedField(WideStringView AFieldName) const {
  const TQZTranslatedFieldsMap& map =
      TranslatedFields != nullptr ? *TranslatedFields : GetTranslatedFieldsMap();
  return map.TranslatedFieldView(AFieldName);
}

}  // namespace qz
