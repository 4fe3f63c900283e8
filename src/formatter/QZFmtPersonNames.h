// One name list of one role of a reference as a formatting pass holds it: the names as parsed
// and as formatted, with the texts written around them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/xml/QZXPublished.h"
#include "model/QZPersonNames.h"

namespace qz {

class TQZStyleAuthorLists;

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

  // Copies AnonymousText, Names, NamesFmt, NamesFmtCount and Suffix of another TFmtPersonNames;
  // any other source raises EConvertError.
  void Assign(const TPersistent& Source) override;

  // The same parsed names (TPersonNames::SameTo) with equal Suffix and AnonymousText.
  bool SameTo(const TFmtPersonNames& ANames) const;
  // Written the same way: equal NamesFmtCount, formatted lists equal as texts without regard to
  // letter case, equal Suffix and AnonymousText. Tells repeated authors.
  bool Like(const TFmtPersonNames& ANames) const;

  // Formats these names by Lists (FormatNameListSimple without twins) under the first-citation
  // abbreviation when First, else the later one; Translated writes every name in the
  // translated order. Answers the number of names written.
  int32_t ApplyFormat(TQZStyleAuthorLists& Lists, bool First, bool Translated);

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

 private:
  WideString FAnonymousText;
  TPersonNames FNames;
  TFmtNameList FNamesFmt;
  int32_t FNamesFmtCount = 0;
  WideString FSuffix;
};

}  // namespace qz
