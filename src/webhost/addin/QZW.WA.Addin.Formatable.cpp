/*
 * Runs formatting and output as two phases: an EPrepareFailed thrown in the first is kept as a
 * flag that skips the second and makes Format return false.
 */
#include "webhost/addin/QZW.WA.Addin.Formatable.h"

namespace qzw::wa::addin {

void TFormatable::DoFormatEx() {
  if (!FEnabled) return;
  FPrepareFailed = false;
  FFormatSuccess = false;
  try {
    FFormatSuccess = DoFormat();
  } catch (const EPrepareFailed&) {
    FPrepareFailed = true;
  }
}

void TFormatable::DoOutputEx() {
  if (FEnabled && !FPrepareFailed) DoOutput();
}

bool TFormatable::Format() {
  DoFormatEx();
  DoOutputEx();
  return FFormatSuccess && !FPrepareFailed;
}

}  // namespace qzw::wa::addin
