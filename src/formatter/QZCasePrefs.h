// Capitalisation of titles and journal names in the two forms an output style may ask for:
// headline style (every word capitalised except the user's listed small words) and sentence
// style (the first word and the words after a sentence end). Words whose spelling must survive
// either form (small words, acronyms, brand names with inner capitals) are kept in the user's
// word list "CasePref.dat" in the configuration folder; a listed word is written as the list
// spells it. Without the file both forms still work, with no word excepted.
//
// Both forms keep every character where it was: the text is lower-cased one code unit at a
// time (the simple mapping of the root locale, whatever the user's locale), so a caller's
// positions into the text stay valid. Only a listed spelling that is longer or shorter than the
// word it matched (the list's lookup ignores case and may take "ß" for "ss") changes the length.
#pragma once

#include "base/QZXBase.h"
#include "model/QZCfgTermList.h"

namespace qz {

class TCasePreferences : public TCfgTermList {
 public:
  // Headline style, in place and on a copy.
  void HeadlineCapitalize(WideString& Value) const;
  WideString HeadlineCapitalize2(WideString Value) const;
  // Sentence style, in place and on a copy.
  void SentenceCapitalize(WideString& Value) const;
  WideString SentenceCapitalize2(WideString Value) const;

 protected:
  friend class TCfgTermList;
  TCasePreferences() = default;
  WideString GetFileMainName() const override;

 private:
  enum class TCapitalization { Headline, Sentence };

  void Capitalize(WideString& Value, TCapitalization Form) const;
  // Finishes the word at the 0-based positions First..Last of V; AfterDelimiter tells whether
  // a delimiter stands right before it.
  void FinishWord(WideString& V, size_t First, size_t Last, bool AfterDelimiter,
                  TCapitalization Form) const;
  // Writes the list's spelling over the word First..Last when the word is listed.
  bool ApplyListSpelling(WideString& V, size_t First, size_t Last) const;
};

// The process-wide list, created and loaded on first use (ResetProcessObjects frees it).
TCasePreferences& GetCasePreferences();

}  // namespace qz
