#include "formatter/QZFmtPersonNames.h"

#include "foundation/text/QZWideStrUtils.h"

namespace qz {

QZ_PUBLISH(TFmtPersonNames);

namespace {

// The entries as one text, each followed by a line break.
WideString JoinedText(const TFmtNameList& List) {
  WideString text;
  for (const TFmtNameEntry& entry : List) {
    text += entry.Text;
    text += u"\r\n";
  }
  return text;
}

}  // namespace

void TFmtPersonNames::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TFmtPersonNames*>(&Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  Assign(*source);
}

void TFmtPersonNames::Assign(const TFmtPersonNames& Source) {
  const TFmtPersonNames* source = &Source;
  if (source == this) return;
  FAnonymousText = source->FAnonymousText;
  FNames.Assign(source->FNames);
  FNamesFmt = source->FNamesFmt;
  FNamesFmtCount = source->FNamesFmtCount;
  FSuffix = source->FSuffix;
  SetUntranslatedSource(source->UntranslatedSource());
}

const WideString& TFmtPersonNames::UntranslatedSource() const noexcept {
  static const WideString kNone;
  return FUntranslatedSource ? *FUntranslatedSource : kNone;
}

void TFmtPersonNames::SetUntranslatedSource(WideStringView Value) {
  if (Value.empty()) {
    FUntranslatedSource.reset();
  } else if (FUntranslatedSource) {
    FUntranslatedSource->assign(Value);
  } else {
    FUntranslatedSource = std::make_unique<WideString>(Value);
  }
}

bool TFmtPersonNames::SameTo(const TFmtPersonNames& ANames) const {
  return FNames.SameTo(ANames.FNames) && FSuffix == ANames.FSuffix &&
         FAnonymousText == ANames.FAnonymousText;
}

bool TFmtPersonNames::Like(const TFmtPersonNames& ANames) const {
  return FNamesFmtCount == ANames.FNamesFmtCount &&
         WideSameText(JoinedText(FNamesFmt), JoinedText(ANames.FNamesFmt)) &&
         FSuffix == ANames.FSuffix && FAnonymousText == ANames.FAnonymousText;
}

}  // namespace qz
