#include "formatter/QZCasePrefs.h"

#include <unicode/uchar.h>

#include <memory>

#include "foundation/text/QZXUnicode.h"
#include "base/QZProcessObject.h"

namespace qz {

namespace {

// Characters that end a word and may stand between words.
bool IsDelimiter(WideChar c) {
  switch (c) {
    case u' ':
    case u'!':
    case u'(':
    case u')':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u':':
    case u';':
    case u'?':
    case u'[':
    case u']':
    case u'{':
    case u'}':
      return true;
    default:
      return false;
  }
}

// After these a headline word is capitalised even when the list spells it in lower case.
bool IsHeadlineBreak(WideChar c) {
  return c == u'!' || c == u'-' || c == u'.' || c == u':' || c == u';' || c == u'?';
}

bool IsSentenceEnd(WideChar c) { return c == u'!' || c == u'.' || c == u';' || c == u'?'; }

// One code unit to one code unit, so that no position of the text moves: the full lower-casing
// would turn U+0130 into two units. A unit whose lower case lies outside the 16-bit plane (none
// does today) stays as it is.
void LowerCaseUnits(WideString& s) {
  for (WideChar& c : s) {
    const UChar32 lower = u_tolower(static_cast<UChar32>(c));
    if (lower <= 0xFFFF) c = static_cast<WideChar>(lower);
  }
}

// Upper-cases the first character of the word at First when, looking left past the delimiter
// right before it, a run of delimiters holds one of the marks.
template <typename IsMark>
void UpCaseAfterMark(WideString& V, size_t First, IsMark isMark) {
  // V[First - 1] is the delimiter that ended the word; the examination starts left of it.
  for (size_t j = First - 1; j-- > 0;) {
    if (!IsDelimiter(V[j])) return;
    if (isMark(V[j])) {
      V[First] = WideUpCaseChar(V[First]);
      return;
    }
  }
}

}  // namespace

WideString TCasePreferences::GetFileMainName() const { return u"CasePref.dat"; }

void TCasePreferences::HeadlineCapitalize(WideString& Value) const {
  Capitalize(Value, TCapitalization::Headline);
}

WideString TCasePreferences::HeadlineCapitalize2(WideString Value) const {
  Capitalize(Value, TCapitalization::Headline);
  return Value;
}

void TCasePreferences::SentenceCapitalize(WideString& Value) const {
  Capitalize(Value, TCapitalization::Sentence);
}

WideString TCasePreferences::SentenceCapitalize2(WideString Value) const {
  Capitalize(Value, TCapitalization::Sentence);
  return Value;
}

bool TCasePreferences::ApplyListSpelling(WideString& V, size_t First, size_t Last) const {
  const size_t length = Last - First + 1;
  const int32_t index = IndexOf(WideStringView(V).substr(First, length));
  if (index < 0) return false;
  // The entry replaces the word whole: where the lookup matched a spelling of another length,
  // writing it over the word's characters would run into the text beside it. Everything left
  // of the word, which the scan has still to visit, keeps its place either way.
  V.replace(First, length, Term(index));
  return true;
}

void TCasePreferences::FinishWord(WideString& V, size_t First, size_t Last, bool AfterDelimiter,
                                  TCapitalization Form) const {
  const bool listed = ApplyListSpelling(V, First, Last);
  if (Form == TCapitalization::Headline) {
    if (!listed) {
      V[First] = WideUpCaseChar(V[First]);
    } else if (AfterDelimiter) {
      UpCaseAfterMark(V, First, IsHeadlineBreak);
    }
  } else if (AfterDelimiter) {
    UpCaseAfterMark(V, First, IsSentenceEnd);
  }
}

void TCasePreferences::Capitalize(WideString& Value, TCapitalization Form) const {
  if (Value.empty()) return;
  WideString V = Value;
  LowerCaseUnits(V);
  // The scan runs from the end, so that a listed spelling of another length moves nothing the
  // scan has still to visit. End is one past the last character of the word being collected.
  size_t end = V.size();
  for (size_t i = V.size(); i-- > 0;) {
    const WideChar c = V[i];
    if (IsDelimiter(c)) {
      if (end > i + 1) FinishWord(V, i + 1, end - 1, true, Form);
      end = i;
    } else if (IsHighSurrogate(c)) {
      // The low surrogate right of it already ended the word after it; the pair stays as it is.
      end = i;
    } else if (IsCasedLetterChar(c)) {
      // part of the word
    } else if (c == u'\'' && i > 0 && IsCasedLetterChar(V[i - 1])) {
      // an apostrophe inside a word
    } else {
      if (end > i + 1) FinishWord(V, i + 1, end - 1, false, Form);
      end = i;
    }
  }
  if (end > 0) ApplyListSpelling(V, 0, end - 1);
  if (IsLowerChar(V[0])) V[0] = WideUpCaseChar(V[0]);
  Value = std::move(V);
}

// ---------------------------------------------------------------------------------------------
// Process-wide list
// ---------------------------------------------------------------------------------------------

namespace {

constinit TProcessObject<TCasePreferences> gCasePreferences(
    [] { return TCfgTermList::Create<TCasePreferences>(); });

}  // namespace

TCasePreferences& GetCasePreferences() { return gCasePreferences.Get(); }

}  // namespace qz
