#include "formatter/QZFmtFormatable.h"

namespace qz {

void TFmtFormatable::DoFormatEx() {
  if (!FEnabled) return;
  FPrepareFailed = false;
  FFormatSuccess = false;
  try {
    FFormatSuccess = DoFormat();
  } catch (const EPrepareFailed&) {
    FPrepareFailed = true;
  }
}

void TFmtFormatable::DoOutputEx() {
  if (FEnabled && !FPrepareFailed) DoOutput();
}

bool TFmtFormatable::Format() {
  DoFormatEx();
  DoOutputEx();
  return !FPrepareFailed && FFormatSuccess;
}

}  // namespace qz
