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

TFmtPersonNames::~TFmtPersonNames() = default;

const TFmtPersonNames::TValues& TFmtPersonNames::NoValues() noexcept {
  static const TValues kNone;
  return kNone;
}

TFmtPersonNames::TValues& TFmtPersonNames::Write() {
  if (!FValues) FValues = std::make_unique<TValues>();
  return *FValues;
}

bool TFmtPersonNames::IsBlank() const noexcept {
  if (!FValues) return true;
  const TValues& v = *FValues;
  return v.Names.Count() == 0 && v.NamesFmt.empty() && v.NamesFmtCount == 0 &&
         v.AnonymousText.empty() && v.Suffix.empty() && !v.UntranslatedSource;
}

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
  if (source->IsBlank()) {
    // Emptied in place: a caller may still hold this list's names.
    if (FValues) {
      FValues->AnonymousText.clear();
      FValues->Names.Clear();
      FValues->NamesFmt.clear();
      FValues->NamesFmtCount = 0;
      FValues->Suffix.clear();
      FValues->UntranslatedSource.reset();
    }
    return;
  }
  const TValues& from = *source->FValues;
  TValues& to = Write();
  to.AnonymousText = from.AnonymousText;
  to.Names.Assign(from.Names);
  to.NamesFmt = from.NamesFmt;
  to.NamesFmtCount = from.NamesFmtCount;
  to.Suffix = from.Suffix;
  to.UntranslatedSource = from.UntranslatedSource;
}

void TFmtPersonNames::SetAnonymousText(const WideString& Value) {
  if (FValues || !Value.empty()) Write().AnonymousText = Value;
}

void TFmtPersonNames::SetNamesFmtCount(int32_t Value) {
  if (FValues || Value != 0) Write().NamesFmtCount = Value;
}

void TFmtPersonNames::SetSuffix(const WideString& Value) {
  if (FValues || !Value.empty()) Write().Suffix = Value;
}

const WideString& TFmtPersonNames::UntranslatedSource() const noexcept {
  static const WideString kNone;
  return FValues && FValues->UntranslatedSource ? *FValues->UntranslatedSource : kNone;
}

void TFmtPersonNames::SetUntranslatedSource(WideStringView Value) {
  if (Value.empty()) {
    if (FValues) FValues->UntranslatedSource.reset();
  } else if (UntranslatedSource() != Value) {
    Write().UntranslatedSource = std::make_shared<const WideString>(Value);
  }
}

bool TFmtPersonNames::SameTo(const TFmtPersonNames& ANames) const {
  return Names().SameTo(ANames.Names()) && Suffix() == ANames.Suffix() &&
         AnonymousText() == ANames.AnonymousText();
}

bool TFmtPersonNames::Like(const TFmtPersonNames& ANames) const {
  return NamesFmtCount() == ANames.NamesFmtCount() &&
         WideSameText(JoinedText(NamesFmt()), JoinedText(ANames.NamesFmt())) &&
         Suffix() == ANames.Suffix() && AnonymousText() == ANames.AnonymousText();
}

}  // namespace qz
