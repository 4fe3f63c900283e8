/*
 * Switches the shared style to this system's kind before formatting and again before output, as
 * the other system may have changed it.
 */
#include "webhost/addin/QZW.WA.Addin.FormatManager.h"

namespace qzw::wa::addin {

void TFormatManager::DoFormatEx() {
  if (FEnv && Enabled()) FEnv->ActivateCorrespondingStyleLayerFormatType();
  TFormatable::DoFormatEx();
}

void TFormatManager::DoOutputEx() {
  if (FEnv) FEnv->ActivateCorrespondingStyleLayerFormatType();
  TFormatable::DoOutputEx();
}

}  // namespace qzw::wa::addin
