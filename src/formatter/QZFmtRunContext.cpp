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

WideString TFmtRunContext::TranslatedField(const WideString& AFieldName) const {
  const TQZTranslatedFieldsMap& map =
      TranslatedFields != nullptr ? *TranslatedFields : GetTranslatedFieldsMap();
  return map.GetTranslatedField(AFieldName);
}

}  // namespace qz
