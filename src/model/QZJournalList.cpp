#include "model/QZJournalList.h"

#include <algorithm>
#include <cerrno>

#include "base/QZProcessObject.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"

namespace qz {

namespace {

constexpr const char16_t* kAbbrevLabels[3] = {u"Abbreviation 1", u"Abbreviation 2",
                                              u"Abbreviation 3"};

[[noreturn]] void RaiseDuplicated(WideStringView Label, const WideString& Name) {
  throw EJournalDuplicated(
      Format(Translate(u"Journal %s duplicated: %s"), {Translate(Label), Name}));
}

struct TAbbrevWord {
  WideString Text;
  WideChar Mark;  // "-" when a hyphen ended the word, else "."
  bool Abbreviated = false;
};

// Words end at U+0000, a blank or "-"; units up to U+0020 before a word are skipped. Other
// punctuation stays inside the words ("J." is one word).
std::vector<TAbbrevWord> SplitWords(WideStringView Text) {
  std::vector<TAbbrevWord> words;
  const size_t n = Text.size();
  size_t i = 0;
  while (true) {
    while (i < n && Text[i] >= 0x0001 && Text[i] <= 0x0020) ++i;
    if (i >= n || Text[i] == 0) break;
    const size_t start = i;
    while (i < n && Text[i] != 0 && Text[i] != u' ' && Text[i] != u'-') ++i;
    const bool hyphen = i < n && Text[i] == u'-';
    if (i > start)
      words.push_back({WideString(Text.substr(start, i - start)), hyphen ? u'-' : u'.'});
    if (i >= n || Text[i] == 0) break;
    ++i;
  }
  return words;
}

WideStringView NextColumn(WideStringView Line, size_t& P) {
  while (P < Line.size() && Line[P] == u' ') ++P;
  const size_t start = P;
  while (P < Line.size() && Line[P] != u'\t') ++P;
  const WideStringView value = Line.substr(start, P - start);
  if (P < Line.size()) ++P;  // the tab after it
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TJournalItem
// ---------------------------------------------------------------------------------------------

std::shared_ptr<TJournalItem> TJournalItem::Create(TJournalManager* AOwner,
                                                   const WideString& AFullName) {
  return std::shared_ptr<TJournalItem>(new TJournalItem(AOwner, AFullName));
}

bool TJournalItem::IsListed() const {
  return FOwner != nullptr && TJournalManager::Lookup(FOwner->FFullNameMap, FFullName) == this;
}

void TJournalItem::SetFullName(const WideString& Value) {
  QZ_CHECK(!Value.empty());
  if (Value == FFullName) return;
  if (!IsListed()) {
    FFullName = Value;
    return;
  }
  FOwner->CheckFree(Value, this, u"Full name");
  FOwner->FFullNameMap.Delete(FFullName);
  FFullName = Value;
  FOwner->FFullNameMap.Add(FFullName, this);
}

void TJournalItem::SetAbbrev(int Index, const WideString& Value) {
  WideString& abbrev = FAbbrev[Index];
  if (Value == abbrev) return;
  if (!IsListed()) {
    abbrev = Value;
    return;
  }
  if (!Value.empty()) FOwner->CheckFree(Value, this, kAbbrevLabels[Index]);
  const WideString old = abbrev;
  abbrev = Value;
  if (!old.empty()) {
    bool stillUsed = false;
    for (int i = 0; i < 3; ++i) {
      if (i != Index && WideSameText(FAbbrev[i], old)) stillUsed = true;
    }
    if (!stillUsed) FOwner->UnmapAbbrev(old, *this);
  }
  if (!Value.empty()) FOwner->FAbbrevMap.Add(Value, this);
}

void TJournalItem::SetComment(const WideString& Value) {
  FComment = Value;
  for (WideChar& c : FComment) {
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  }
}

void TJournalItem::SetOwner(TJournalManager* AOwner) {
  QZ_CHECK(!FFullName.empty());
  if (AOwner != nullptr && AOwner == FOwner && IsListed()) return;
  if (AOwner != nullptr) {
    AOwner->CheckFree(FFullName, nullptr, u"Full name");
    for (int i = 0; i < 3; ++i) {
      if (!FAbbrev[i].empty()) AOwner->CheckFree(FAbbrev[i], nullptr, kAbbrevLabels[i]);
    }
  }
  // Keeps the journal alive between the two lists.
  const TJournalItemPtr self = shared_from_this();
  if (IsListed()) FOwner->Extract(FOwner->IndexOf(this));
  FOwner = nullptr;
  if (AOwner != nullptr) AOwner->AddJournal(self);
}

WideString TJournalItem::GetAbbrevWithPeriod(const WideString& Abbrev) const {
  const std::vector<TAbbrevWord> full = SplitWords(FFullName);
  std::vector<TAbbrevWord> words = SplitWords(Abbrev);
  size_t matched = 0;
  for (TAbbrevWord& word : words) {
    for (size_t k = matched; k < full.size(); ++k) {
      const WideString& f = full[k].Text;
      if (f.size() > word.Text.size() && f.compare(0, word.Text.size(), word.Text) == 0) {
        word.Abbreviated = true;
        ++matched;
        break;
      }
    }
  }
  if (matched == 0) return Abbrev;
  WideString result;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0 && words[i - 1].Mark != u'-') result += u' ';
    result += words[i].Text;
    if (words[i].Abbreviated) result += u'.';
    if (words[i].Mark == u'-') result += u'-';
  }
  return result;
}

const TJournalItemPtr& GetNullJournal() {
  static const TJournalItemPtr null = TJournalItem::Create(nullptr, u"");
  return null;
}

// ---------------------------------------------------------------------------------------------
// TJournalManager
// ---------------------------------------------------------------------------------------------

TJournalManager::TJournalManager()
    : FObserver(std::make_unique<TQZCfgFileObserver>([this](void*) { Reload(); }, cftUnknown)) {}

TJournalManager::~TJournalManager() {
  FObserver.reset();
  Clear();
}

TJournalItem* TJournalManager::Lookup(const TMap& Map, WideStringView Name) {
  TJournalItem* journal = nullptr;
  return Map.Find(Name, journal) ? journal : nullptr;
}

void TJournalManager::CheckFree(const WideString& Name, const TJournalItem* Except,
                                WideStringView Label) const {
  for (const TMap* map : {&FFullNameMap, &FAbbrevMap}) {
    const TJournalItem* other = Lookup(*map, Name);
    if (other != nullptr && other != Except) RaiseDuplicated(Label, Name);
  }
}

void TJournalManager::MapJournal(TJournalItem& AJournal) {
  FFullNameMap.Add(AJournal.FFullName, &AJournal);
  for (const WideString& abbrev : AJournal.FAbbrev) {
    if (!abbrev.empty()) FAbbrevMap.Add(abbrev, &AJournal);
  }
}

void TJournalManager::UnmapAbbrev(WideStringView Name, const TJournalItem& AJournal) {
  // The key may have been re-pointed to a journal that was read later with the same
  // abbreviation; that one keeps it.
  if (Lookup(FAbbrevMap, Name) == &AJournal) FAbbrevMap.Delete(Name);
}

void TJournalManager::UnmapJournal(TJournalItem& AJournal) {
  if (Lookup(FFullNameMap, AJournal.FFullName) == &AJournal)
    FFullNameMap.Delete(AJournal.FFullName);
  for (const WideString& abbrev : AJournal.FAbbrev) {
    if (!abbrev.empty()) UnmapAbbrev(abbrev, AJournal);
  }
}

void TJournalManager::AddJournal(const TJournalItemPtr& AJournal) {
  QZ_CHECK(AJournal != nullptr);
  QZ_CHECK(!AJournal->FFullName.empty());
  QZ_CHECK_MSG(Lookup(FFullNameMap, AJournal->FFullName) == nullptr, AJournal->FFullName);
  TJournalManager* previous = AJournal->FOwner;
  if (previous != nullptr && previous != this && AJournal->IsListed()) {
    previous->Extract(previous->IndexOf(AJournal.get()));
  }
  AJournal->FOwner = this;
  FJournals.push_back(AJournal);
  MapJournal(*AJournal);
}

TJournalItemPtr TJournalManager::Extract(int32_t Index) {
  TJournalItemPtr journal = FJournals[static_cast<size_t>(Index)];
  UnmapJournal(*journal);
  FJournals.erase(FJournals.begin() + Index);
  journal->FOwner = nullptr;
  return journal;
}

void TJournalManager::Clear() {
  for (const TJournalItemPtr& journal : FJournals) journal->FOwner = nullptr;
  FJournals.clear();
  FFullNameMap.Clear();
  FAbbrevMap.Clear();
}

void TJournalManager::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  Extract(Index);
}

int32_t TJournalManager::IndexOf(const TJournalItem* AJournal) const {
  for (size_t i = 0; i < FJournals.size(); ++i) {
    if (FJournals[i].get() == AJournal) return static_cast<int32_t>(i);
  }
  return -1;
}

void TJournalManager::DeleteJournal(const TJournalItem* AJournal) { Delete(IndexOf(AJournal)); }

TJournalItemPtr TJournalManager::GetJournalByAnyName(const WideString& AJnlName) const {
  TJournalItem* journal = Lookup(FFullNameMap, AJnlName);
  if (journal == nullptr) journal = Lookup(FAbbrevMap, AJnlName);
  return journal != nullptr ? journal->shared_from_this() : GetNullJournal();
}

TJournalItemPtr TJournalManager::GetJournalByFullName(const WideString& AFullName) const {
  TJournalItem* journal = Lookup(FFullNameMap, AFullName);
  return journal != nullptr ? journal->shared_from_this() : GetNullJournal();
}

TJournalItemPtr TJournalManager::GetJournalFromIndex(int32_t Index) const {
  if (Index < 0) return GetNullJournal();
  CheckListIndex(Index, Count());
  return FJournals[static_cast<size_t>(Index)];
}

bool TJournalManager::KnowsName(const WideString& AJnlName) const {
  return Lookup(FFullNameMap, AJnlName) != nullptr || Lookup(FAbbrevMap, AJnlName) != nullptr;
}

void TJournalManager::LoadFromText(WideStringView Text) {
  size_t i = 0;
  const size_t n = Text.size();
  while (i < n) {
    while (i < n && (Text[i] == u'\r' || Text[i] == u'\n')) ++i;
    const size_t start = i;
    while (i < n && Text[i] != u'\r' && Text[i] != u'\n') ++i;
    if (i == start) continue;
    const WideStringView line = Text.substr(start, i - start);

    size_t p = 0;
    while (p < line.size() && line[p] == u' ') ++p;
    const size_t nameStart = p;
    while (p < line.size() && line[p] != u'\t') ++p;
    const WideString fullName(line.substr(nameStart, p - nameStart));
    if (p < line.size()) ++p;
    if (fullName.empty() || Lookup(FFullNameMap, fullName) != nullptr) continue;

    TJournalItemPtr journal = TJournalItem::Create(this, fullName);
    for (WideString& abbrev : journal->FAbbrev) abbrev = NextColumn(line, p);
    journal->FCategories = NextColumn(line, p);
    journal->FComment = NextColumn(line, p);
    journal->FImpactFactor = NextColumn(line, p);
    journal->FIndexingBy = NextColumn(line, p);
    journal->FIssn = NextColumn(line, p);
    journal->FTransName = NextColumn(line, p);
    AddJournal(journal);
  }
}

WideString TJournalManager::SaveToText() const {
  WideString text;
  for (const TJournalItemPtr& j : FJournals) {
    for (const WideString* column :
         {&j->FFullName, &j->FAbbrev[0], &j->FAbbrev[1], &j->FAbbrev[2], &j->FCategories,
          &j->FComment, &j->FImpactFactor, &j->FIndexingBy, &j->FIssn, &j->FTransName}) {
      text += *column;
      text += u'\t';
    }
    text += u"\r\n";
  }
  return text;
}

void TJournalManager::LoadFromFile(const WideString& AFileName) {
  FFileName = AFileName;
  if (!WideFileExists(AFileName)) return;
  WideString text;
  bool read = false;
  try {
    read = LoadUTF8File(AFileName, text, true);
  } catch (const EDecodeFileError&) {
    // A list left unencrypted by hand is still a list.
    read = LoadTextFile(AFileName, text);
  }
  // A file that cannot be read now (the main application may be writing it) keeps the list.
  if (!read) return;
  Clear();
  LoadFromText(text);
  FObserver->SetFileName(AFileName);
  FObserver->UpdateWriteTime();
}

void TJournalManager::Reload() { LoadFromFile(FObserver->FileName()); }

void TJournalManager::SaveToFile(const WideString& AFileName) {
  if (!SaveUTF8File(AFileName, SaveToText(), true)) RaiseFileCreateError(AFileName, errno);
  FObserver->SetFileName(AFileName);
  FObserver->UpdateWriteTime();
  FFileName = AFileName;
}

void TJournalManager::Save() {
  if (FFileName.empty()) {
    throw EJournalFileNoAssigned(Translate(u"Filename for journal data not assigned!"));
  }
  SaveToFile(FFileName);
}

void TJournalManager::ExportToFile(const WideString& AFileName) const {
  if (!SaveUTF8File(AFileName, SaveToText(), true)) RaiseFileCreateError(AFileName, errno);
}

// ---------------------------------------------------------------------------------------------
// TJournalManagerCombined
// ---------------------------------------------------------------------------------------------

TJournalManagerCombined::TJournalManagerCombined()
    : FJournalManagerSys(std::make_unique<TJournalManager>()),
      FJournalManagerUser(std::make_unique<TJournalManager>()) {}

void TJournalManagerCombined::Load() {
  FJournalManagerSys->LoadFromFile(GetConfigFolder() + u"JournalListNew.dat");
  FJournalManagerUser->LoadFromFile(GetConfigFolder() + u"JournalListUser.dat");
}

void TJournalManagerCombined::Save() {
  FJournalManagerUser->SaveToFile(GetConfigFolder() + u"JournalListUser.dat");
}

void TJournalManagerCombined::AddJournal(const TJournalItemPtr& AJournal) {
  FJournalManagerUser->AddJournal(AJournal);
}

void TJournalManagerCombined::DeleteJournal(const TJournalItem* AJournal) {
  FJournalManagerUser->DeleteJournal(AJournal);
}

TJournalItemPtr TJournalManagerCombined::GetJournalByAnyName(const WideString& AJnlName) const {
  TJournalItemPtr journal = FJournalManagerUser->GetJournalByAnyName(AJnlName);
  if (!journal->FullName().empty()) return journal;
  return FJournalManagerSys->GetJournalByAnyName(AJnlName);
}

bool TJournalManagerCombined::GetUserJournal(const WideString& AJnlName) const {
  return FJournalManagerUser->KnowsName(AJnlName);
}

namespace {
// Kept once loaded: a load that raises keeps nothing.
constinit TProcessObject<TJournalManagerCombined> gJournalManager([] {
  auto manager = std::make_unique<TJournalManagerCombined>();
  manager->Load();
  return manager;
});
}  // namespace

TJournalManagerCombined& GetJournalManager() { return gJournalManager.Get(); }

}  // namespace qz
