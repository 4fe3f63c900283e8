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

// Every reference of a pass carries nine of these and most stay empty, so a list holds its
// values in a block made on the first change: an empty list is one pointer, reading it
// answers empty values, and assigning an empty list to an empty one makes nothing.
class TFmtPersonNames : public TPersistent {
  QZ_PUBLISHED(TFmtPersonNames, TPersistent);

 public:
  TFmtPersonNames() = default;
  ~TFmtPersonNames() override;

  // Copies AnonymousText, Names, NamesFmt, NamesFmtCount, Suffix and UntranslatedSource of
  // another TFmtPersonNames; any other source raises EConvertError. The parsed names are
  // shared until either list changes them (TPersonNames).
  void Assign(const TPersistent& Source) override;
  // The same from a list known to be one, without the class check.
  void Assign(const TFmtPersonNames& Source);

  // The same parsed names (TPersonNames::SameTo) with equal Suffix and AnonymousText.
  bool SameTo(const TFmtPersonNames& ANames) const;
  // Written the same way: equal NamesFmtCount, formatted lists equal as texts without regard to
  // letter case, equal Suffix and AnonymousText. Tells repeated authors.
  bool Like(const TFmtPersonNames& ANames) const;
  // No values at all: no names, no formatted entries, no texts and no count.
  bool IsBlank() const noexcept;

  // Written in place of the names of an anonymous work; empty otherwise.
  const WideString& AnonymousText() const noexcept { return Read().AnonymousText; }
  void SetAnonymousText(const WideString& Value);
  // The writable forms make the list's block; a reader that only looks reads the const forms.
  TPersonNames& Names() { return Write().Names; }
  const TPersonNames& Names() const noexcept { return Read().Names; }
  TFmtNameList& NamesFmt() { return Write().NamesFmt; }
  const TFmtNameList& NamesFmt() const noexcept { return Read().NamesFmt; }
  // The number of names left when a shortening rule applied, else 0.
  int32_t NamesFmtCount() const noexcept { return Read().NamesFmtCount; }
  void SetNamesFmtCount(int32_t Value);
  // Written after the formatted names.
  const WideString& Suffix() const noexcept { return Read().Suffix; }
  void SetSuffix(const WideString& Value);
  // The text Names was parsed from when that text held no CJK name (nothing to translate);
  // empty when not known. Lets a reference translate each role once: a role whose text is
  // still this one has its names and its (empty) translation already.
  const WideString& UntranslatedSource() const noexcept;
  void SetUntranslatedSource(WideStringView Value);

 private:
  struct TValues {
    WideString AnonymousText;
    TPersonNames Names;
    TFmtNameList NamesFmt;
    int32_t NamesFmtCount = 0;
    WideString Suffix;
    // Shared with the copies: it only ever changes as a whole.
    std::shared_ptr<const WideString> UntranslatedSource;
  };
  static const TValues& NoValues() noexcept;
  const TValues& Read() const noexcept { return FValues ? *FValues : NoValues(); }
  TValues& Write();

  // nullptr until the first change.
  std::unique_ptr<TValues> FValues;
};

}  // namespace qz
