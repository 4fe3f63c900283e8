// One name list of one role of a reference as a formatting pass holds it: the names as parsed
// and as formatted, with the texts written around them. This is the data alone; the name-list
// formatter (QZFmtNameLists) fills the formatted part and depends on this unit, never the
// other way round.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/xml/QZXPublished.h"
#include "model/QZPersonNames.h"

namespace qz {

// One entry of a formatted name list, in output order: a formatted name (tag 0) or a separator
// or inserted text between names (tag 1).
struct TFmtNameEntry {
  WideString Text;
  int32_t Tag = 0;

  friend bool operator==(const TFmtNameEntry&, const TFmtNameEntry&) = default;
};
using TFmtNameList = std::vector<TFmtNameEntry>;

class TFmtPersonNames : public TPersistent {
  QZ_PUBLISHED(TFmtPersonNames, TPersistent);

 public:
  TFmtPersonNames() = default;

  // Copies AnonymousText, Names, NamesFmt, NamesFmtCount, Suffix and UntranslatedSource of
  // another TFmtPersonNames; any other source raises EConvertError.
  void Assign(const TPersistent& Source) override;
  // The same from a list known to be one, without the class check.
  void Assign(const TFmtPersonNames& Source);

  // The same parsed names (TPersonNames::SameTo) with equal Suffix and AnonymousText.
  bool SameTo(const TFmtPersonNames& ANames) const;
  // Written the same way: equal NamesFmtCount, formatted lists equal as texts without regard to
  // letter case, equal Suffix and AnonymousText. Tells repeated authors.
  bool Like(const TFmtPersonNames& ANames) const;

  // Written in place of the names of an anonymous work; empty otherwise.
  const WideString& AnonymousText() const noexcept { return FAnonymousText; }
  void SetAnonymousText(const WideString& Value) { FAnonymousText = Value; }
  TPersonNames& Names() noexcept { return FNames; }
  const TPersonNames& Names() const noexcept { return FNames; }
  TFmtNameList& NamesFmt() noexcept { return FNamesFmt; }
  const TFmtNameList& NamesFmt() const noexcept { return FNamesFmt; }
  // The number of names left when a shortening rule applied, else 0.
  int32_t NamesFmtCount() const noexcept { return FNamesFmtCount; }
  void SetNamesFmtCount(int32_t Value) noexcept { FNamesFmtCount = Value; }
  // Written after the formatted names.
  const WideString& Suffix() const noexcept { return FSuffix; }
  void SetSuffix(const WideString& Value) { FSuffix = Value; }
  // The text Names was parsed from when that text held no CJK name (nothing to translate);
  // empty when not known. Lets a reference translate each role once: a role whose text is
  // still this one has its names and its (empty) translation already.
  const WideString& UntranslatedSource() const noexcept;
  void SetUntranslatedSource(WideStringView Value);

 private:
  WideString FAnonymousText;
  TPersonNames FNames;
  TFmtNameList FNamesFmt;
  int32_t FNamesFmtCount = 0;
  WideString FSuffix;
  // Held apart: most lists of a reference never have one, and every reference has nine lists.
  std::unique_ptr<WideString> FUntranslatedSource;
};

}  // namespace qz
