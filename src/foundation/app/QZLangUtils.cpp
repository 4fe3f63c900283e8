#include "foundation/app/QZLangUtils.h"

#include "foundation/app/QZMoFile.h"
#include "foundation/files/QZXCfgPathUtils.h"

namespace qz {

WideString TranslateFieldText(WideStringView Text) {
  if (Text.empty()) return {};
  return GetTextInstance().dgettext(kFieldDefsTransDomain, Text);
}

void InitializeLangUtils() {
  TTranslationInstance& instance = GetTextInstance();
  instance.SetDomainFallback(GetConfigFolder(), u".dat");
  // The default catalogue is opened at once: a module without one runs untranslated from the
  // start, and a damaged one is reported here rather than at some later text.
  instance.OpenTextDomain(kDefaultTextDomain);
  SetTranslator(&CatalogueTranslate);
}

void FinalizeLangUtils() {
  SetTranslator(nullptr);
  ProcessTextInstance.Reset();
}

}  // namespace qz
