// The editable view of the recently used output styles: the names newest first, with their
// display titles position by position, and the current style. The format dialog and the style
// switch work through it; Save writes it back into the user settings. Names the style lists no
// longer know drop out whenever the titles are rebuilt.
#pragma once

#include "base/QZProcessObject.h"
#include "foundation/text/WideStrings.h"

namespace qz {
class TQZConfigAddinUser;
}  // namespace qz

namespace qzw::wa::pub {

using ::qz::TWideStringList;
using ::qz::WideString;

inline constexpr int kRecentStylesMaximum = 10;

class TRecentStyleAdapter {
 public:
  // Refreshed from the settings: the recently used styles with the current one in front.
  void Load();
  // The style becomes current and moves to (or is inserted at) the front; at most ten remain.
  void Add(const WideString& styleName);
  void LoadTitles(TWideStringList& destination) const;
  // The styles and the current one into the user settings, which are saved.
  void Save();
  void Switch(const WideString& styleName);
  // Inside the list and a style file of that name exists.
  bool GetExists(int32_t index) const;

  int32_t Count() const { return FStyles.Count(); }
  const WideString& Current() const noexcept { return FCurrent; }
  void SetCurrent(const WideString& styleName) { Add(styleName); }
  // The current style's position; -1 when it is not in the list.
  int32_t CurrentIndex() { return FStyles.IndexOf(FCurrent); }
  // A position inside the list becomes current and moves to the front; others are ignored.
  void SetCurrentIndex(int32_t index);
  const TWideStringList& Styles() const noexcept { return FStyles; }
  const TWideStringList& Titles() const noexcept { return FTitles; }

 private:
  static void ReloadStyleList();
  void RebuildTitles();
  // The styles and the current one into the settings.
  void StoreInto(::qz::TQZConfigAddinUser& settings) const;

  WideString FCurrent;
  TWideStringList FStyles;
  TWideStringList FTitles;
};

// The adapter of the process, made on first use.
TRecentStyleAdapter& RecentStyleAdapter();

// The web host reads and writes the user settings at the configuration folder as it is at each
// call: "WordAddinConfig.dat" there (a missing file loads nothing).
WideString AddinUserConfigFileName();
void LoadAddinUserConfig();
void SaveAddinUserConfig();

}  // namespace qzw::wa::pub
