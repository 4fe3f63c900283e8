// Person names of the name fields of a reference: parsing one name, or a list of names separated
// by semicolons or line breaks, into surname, given names, particle and title, and composing
// texts back from those parts (the stored form, the forms the formatter assembles and the forms
// names are compared by).
//
// Names come from references, which are outside input: every step here stays inside the texts
// it reads, whatever they hold.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/text/QZXUnicode.h"
#include "foundation/xml/QZXPublished.h"

namespace qz {

class TCfgTermList;
class TNameParticles;

// The character classes a name is split by: a word begins at a letter (IsLetterChar) and runs
// over word characters (IsWordChar); blanks and controls (IsWhiteSpaceOrControl) around a name
// are dropped. They answer as those do; a unit in ASCII, as most of a name is, is told without
// the character table.
inline bool IsNameLetter(WideChar C) noexcept {
  if (C < 0x80) return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
  return IsLetterChar(C);
}
inline bool IsNameWordChar(WideChar C) noexcept {
  if (C < 0x80) return IsNameLetter(C) || C == u'\'' || C == u'-';
  return IsWordChar(C);
}
inline bool IsNameBlank(WideChar C) noexcept {
  if (C < 0x80) return C <= 0x20 || C == 0x7F;
  return IsWhiteSpaceOrControl(C);
}

// True when a given name counts as an initial (and so takes a full stop in the composed forms):
// one character of U+F8F5 or below, or, under the x86 add-in's rules, below U+0100.
bool IsGivenNameInitial(WideStringView GivenName) noexcept;

// Splits one name into its parts. The title and particle lists are the process-wide ones
// (GetNameTitles, GetNameParticles) unless others are given.
class TNameParser {
 public:
  TNameParser() = default;
  TNameParser(const TCfgTermList* Titles, const TNameParticles* Particles)
      : FTitles(Titles), FParticles(Particles) {}
  TNameParser(const TNameParser&) = delete;
  TNameParser& operator=(const TNameParser&) = delete;

  // True when Value holds a name (a reserved name or at least one word); false otherwise, with
  // every part empty and both flags false.
  bool Execute(WideStringView Value, bool ForceSurnameFirst);

  const WideString& Surname() const { return FSurname; }
  // The words left as given names, all of them (a name keeps at most four).
  const std::vector<WideString>& GivenNames() const { return FGivenNames; }
  const WideString& Particle() const { return FParticle; }
  const WideString& NameTitle() const { return FNameTitle; }
  bool IsCJK() const { return FIsCJK; }
  bool IsReserved() const { return FIsReserved; }
  // The same parts for a caller that takes them over (moves them out) before the next Execute,
  // which starts from nothing again.
  WideString& TakeSurname() { return FSurname; }
  std::vector<WideString>& TakeGivenNames() { return FGivenNames; }

 private:
  void Clear();
  const TCfgTermList& Titles() const;
  const TNameParticles& Particles() const;
  void LeadingTitles();
  void TrailingTitles();
  // Removes the words P, P-1, ... (N of them; P = -1 is the last word) and puts each in front
  // of the surname.
  void SurnameFrom(int32_t P, int32_t N);
  // Moves the particles found from the first word on into FParticle; with Skipping, words that
  // begin no particle are passed over until one is found, and the number of words after the
  // particle is answered.
  int32_t TakeParticles(bool Skipping);

  WideString FSurname;
  std::vector<WideString> FGivenNames;
  // The words of the name, kept between names for its room.
  std::vector<WideString> FWords;
  WideString FParticle;
  WideString FNameTitle;
  bool FIsCJK = false;
  bool FIsReserved = false;
  const TCfgTermList* FTitles = nullptr;
  const TNameParticles* FParticles = nullptr;
};

// The parser that every TPersonName::Parse on this thread uses, created on first use. It holds
// only the room of the name being parsed, so each thread has its own: names are parsed on
// several threads at once when a document's stored references are read.
TNameParser& GetNameParser();

class TPersonName : public TPersistent {
  QZ_PUBLISHED(TPersonName, TPersistent);

 public:
  TPersonName() = default;
  // A list holds its names by value (TPersonNames), and moves them when it grows.
  TPersonName(TPersonName&& Other) noexcept;
  TPersonName& operator=(TPersonName&& Other) noexcept;

  // Copies every part, the hashes and both flags of another TPersonName; any other source
  // raises EConvertError.
  void Assign(const TPersistent& Source) override;
  // The same from a name known to be one, without the class check.
  void Assign(const TPersonName& Source);

  // Parses AName with the process-wide parser; keeps at most four given names and sets both
  // hashes. Answers what the parser answers.
  bool Parse(WideStringView AName, bool ForceSurnameFirst = false);
  // Appends a given name while fewer than four are held; the hashes are left as they are.
  bool GivenNameAdd(const WideString& AGivenName);

  // "Dr. van der Berg, Jan P." / "王小明".
  WideString ComposeAll() const;
  // The given names joined by a blank, each initial followed by "." when NeedAbbrevDot; for a
  // CJK name its first given name only.
  WideString ComposeGivenNames(bool NeedAbbrevDot) const;
  // The given names joined by Sep; for a CJK name its first given name only.
  WideString ComposeGivenNames(const WideString& Sep) const;
  WideString ComposeGivenNames(const WideChar* Sep) const {
    return ComposeGivenNames(WideString(Sep));
  }
  // The first letter of each given name followed by Sep ("J. P." for ". "); trailing "-" and
  // blanks are removed when Sep is not empty. An empty given name raises ERangeError.
  WideString ComposeGivenNamesAbbrev(const WideString& Sep) const;
  WideString ComposeGivenNamesAbbrev(const WideChar* Sep) const {
    return ComposeGivenNamesAbbrev(WideString(Sep));
  }
  // All given names run together, lower case with the first letter upper case.
  WideString ComposeGivenNamePinyin() const;
  // Particle and surname, with the title in front when NeedTitle; empty without a surname.
  WideString ComposeSurname(bool NeedTitle) const;
  // The stored form ("O'Brien, Mary Ann"). Upper-cases the first letter of lower-case given
  // names in this object.
  WideString FormatInternal();

  // Same surname, particle and given names (by the locale, ignoring case) and equal hashes;
  // titles and flags are not compared.
  bool SameTo(const TPersonName& AName) const;
  // The comparison that TPersonNames::Like runs for one pair of names.
  static bool Match(const TPersonName& A, const TPersonName& B, int32_t InitialLen);

  int32_t GivenNameCount() const { return FGivenNameCount; }
  // Index 0 to 3; any other index reads as the empty text and is not written.
  WideString GivenNames(int32_t Index) const;
  void SetGivenNames(int32_t Index, const WideString& Value);
  uint32_t HashSurname() const { return FHashSurname; }
  uint32_t HashGivenNames() const { return FHashGivenNames; }
  bool IsCJK() const { return FIsCJK; }
  bool IsReserved() const { return FIsReserved; }
  void SetIsReserved(bool Value) { FIsReserved = Value; }
  const WideString& Particle() const noexcept { return FRare ? FRare->Particle : NoText(); }
  void SetParticle(const WideString& Value);
  const WideString& Surname() const { return FSurname; }
  void SetSurname(const WideString& Value) { FSurname = Value; }
  const WideString& Title() const noexcept { return FRare ? FRare->Title : NoText(); }
  void SetTitle(const WideString& Value);

 private:
  // What most names lack: given names two to four, the particle and the title. A name holds
  // them in a block made when the first of them is set, which keeps a name in a parsed list
  // small (every reference holds one per author).
  struct TRareParts {
    std::array<WideString, 3> MoreGiven;
    WideString Particle;
    WideString Title;
  };
  static constexpr size_t kGivenSlots = 4;
  static const WideString& NoText() noexcept;
  TRareParts& Rare();
  // Given name slot K (0 to 3).
  const WideString& Given(size_t K) const noexcept {
    if (K == 0) return FGiven0;
    return FRare ? FRare->MoreGiven[K - 1] : NoText();
  }
  WideString& EditGiven(size_t K) { return K == 0 ? FGiven0 : Rare().MoreGiven[K - 1]; }
  void SetGiven(size_t K, const WideString& Value);

  static bool ReservedMatch(const TPersonName& R, const TPersonName& O, int32_t InitialLen);
  // The surname with the particle and then the title in front, each only when the surname is
  // not empty.
  WideString SurnameWithParts(const WideString& S) const;

  // Assign and the moves take every member below.
  int32_t FGivenNameCount = 0;
  uint32_t FHashSurname = 0;
  uint32_t FHashGivenNames = 0;
  bool FIsCJK = false;
  bool FIsReserved = false;
  WideString FSurname;
  WideString FGiven0;
  std::unique_ptr<TRareParts> FRare;
};

// A list shares its names with the lists it was assigned from or to until one of them changes
// (copy on write): a formatting pass copies every reference it works on, and most copies never
// change their names. Reading never copies; every change (Add, Clear, Delete, Parse, the
// writable Names, FormatInternal) first takes a list of its own, so a change is never seen by
// another list. A writable name or the address Add answers is valid until the list changes or
// is assigned again.
class TPersonNames : public TPersistent {
  QZ_PUBLISHED(TPersonNames, TPersistent);

 public:
  TPersonNames() = default;

  // A new empty name, appended; the address holds until the list changes again.
  TPersonName* Add();
  void Clear();
  // An index outside the list raises EListError.
  void Delete(int32_t Index);
  // The names of another TPersonNames (shared until either list changes); any other source
  // raises EConvertError.
  void Assign(const TPersistent& Source) override;
  // The same from a list known to be one, without the class check.
  void Assign(const TPersonNames& Source);

  // Splits ANames at ";", the full-width semicolon and line ends (curly quotation marks read as
  // straight ones) and parses each item into a new name; an item without letters still adds an
  // empty name. Answers the number of names.
  int32_t Parse(WideStringView ANames);
  // The stored forms of all names, joined by "; ".
  WideString FormatInternal();
  bool SameTo(const TPersonNames& ANames) const;
  // True when the first NameCnt names of both lists match pairwise under the comparison
  // InitialLen selects (0 to 3); true for NameCnt 0 or less. A list shorter than NameCnt takes
  // part with all its names, so two such lists match only with equal counts.
  bool Like(const TPersonNames& ANames, int32_t NameCnt, int32_t InitialLen) const;

  int32_t Count() const noexcept { return FNames ? static_cast<int32_t>(FNames->size()) : 0; }
  // An index outside the list raises EListError. The writable form takes a list of its own.
  TPersonName& Names(int32_t Index);
  const TPersonName& Names(int32_t Index) const;

 private:
  using TNameVector = std::vector<TPersonName>;

  void CheckIndex(int32_t Index) const;
  // The names, made or copied when shared, for a change.
  TNameVector& Own();

  // By value: a list of several names is one allocation besides the shared block; nullptr for
  // a list that never had names.
  std::shared_ptr<TNameVector> FNames;
};

}  // namespace qz
