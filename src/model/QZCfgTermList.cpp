#include "model/QZCfgTermList.h"

#include <algorithm>
#include <cerrno>

#include "base/QZProcessObject.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/text/WideStrings.h"

namespace qz {

namespace {

// The lines of a text: breaks are CR LF, LF or CR; every line counts, an empty one too, but a
// break after the last line starts none.
std::vector<WideString> SplitTermLines(WideStringView text) {
  std::vector<WideString> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const WideChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.emplace_back(text.substr(start, i - start));
      i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool TermLess(const WideString& a, const WideString& b) { return WideCompareText(a, b) < 0; }

}  // namespace

TCfgTermList::~TCfgTermList() = default;

void TCfgTermList::Initialize() {
  FFileMainName = GetFileMainName();
  FObserver = std::make_unique<TQZCfgFileObserver>([this](void*) { Reload(); }, cftUnknown);
  Load();
}

WideString TCfgTermList::FileName() const { return GetConfigFolder() + FFileMainName; }

void TCfgTermList::Load() {
  const WideString path = FileName();
  if (!WideFileExists(path)) return;
  WideString text;
  if (!LoadTextFile(path, text)) return;

  std::vector<WideString> lines = SplitTermLines(text);
  FList.clear();
  FList.reserve(lines.size());
  for (WideString& line : lines) FList.push_back(TTerm{std::move(line), 0});
  // Lines that compare equal keep their file order.
  std::stable_sort(FList.begin(), FList.end(),
                   [](const TTerm& a, const TTerm& b) { return TermLess(a.Text, b.Text); });
  FSorted = true;
  UpdateMaxLen();
  DoAfterLoad();
  FObserver->SetFileName(path);
  FObserver->UpdateWriteTime();
}

void TCfgTermList::Save() {
  std::string bytes = "\xFF\xFE";
  auto put = [&bytes](WideChar c) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  };
  for (const TTerm& term : FList) {
    for (WideChar c : term.Text) put(c);
    put(u'\r');
    put(u'\n');
  }
  const WideString path = FileName();
  if (!SaveFileBytes(path, bytes, false)) RaiseFileCreateError(path, errno);
  FObserver->SetFileName(path);
  // The list must not reload what it just wrote.
  FObserver->UpdateWriteTime();
}

void TCfgTermList::Reload() { Load(); }

bool TCfgTermList::Add(const WideString& Value) {
  if (IndexOf(Value) >= 0) return false;
  size_t pos = FList.size();
  if (FSorted) {
    pos = static_cast<size_t>(
        std::upper_bound(FList.begin(), FList.end(), Value,
                         [](const WideString& v, const TTerm& t) { return TermLess(v, t.Text); }) -
        FList.begin());
  }
  FList.insert(FList.begin() + static_cast<std::ptrdiff_t>(pos), TTerm{Value, 0});
  DoItemAdded(static_cast<int32_t>(pos));
  FMaxLen = std::max(FMaxLen, static_cast<int32_t>(Value.size()));
  return true;
}

void TCfgTermList::CheckIndex(int32_t Index) const {
  CheckListIndex<EStringListError>(Index, Count());
}

void TCfgTermList::Delete(int32_t Index) {
  CheckIndex(Index);
  FList.erase(FList.begin() + Index);
  UpdateMaxLen();
}

void TCfgTermList::UpdateMaxLen() {
  FMaxLen = 0;
  for (const TTerm& term : FList)
    FMaxLen = std::max(FMaxLen, static_cast<int32_t>(term.Text.size()));
}

int32_t TCfgTermList::IndexOf(WideStringView Value) const {
  if (static_cast<int64_t>(Value.size()) > FMaxLen) return -1;
  if (FSorted) {
    const auto it = std::lower_bound(
        FList.begin(), FList.end(), Value,
        [](const TTerm& t, WideStringView v) { return WideCompareText(t.Text, v) < 0; });
    if (it != FList.end() && WideCompareText(it->Text, Value) == 0) {
      return static_cast<int32_t>(it - FList.begin());
    }
    return -1;
  }
  for (size_t i = 0; i < FList.size(); ++i) {
    if (WideCompareText(FList[i].Text, Value) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

WideString TCfgTermList::GetItems(int32_t AIndex) const {
  if (AIndex < 0) return {};
  CheckIndex(AIndex);
  return FList[static_cast<size_t>(AIndex)].Text;
}

// ---------------------------------------------------------------------------------------------
// Name titles and particles
// ---------------------------------------------------------------------------------------------

WideString TNameTitles::GetFileMainName() const { return u"NameTitleList.dat"; }

WideString TNameParticles::GetFileMainName() const { return u"NameParticleList.dat"; }

void TNameParticles::UpdateItemFlag(int32_t Index) {
  SetTag(Index, Term(Index).find(u' ') != WideString::npos ? 1 : 0);
}

void TNameParticles::DoItemAdded(int32_t Index) { UpdateItemFlag(Index); }

void TNameParticles::DoAfterLoad() {
  for (int32_t i = 0; i < Count(); ++i) UpdateItemFlag(i);
}

bool TNameParticles::IsParticleStart(WideStringView S) const {
  if (static_cast<int64_t>(S.size()) >= MaxLen()) return false;
  for (int32_t i = 0; i < Count(); ++i) {
    if (Tag(i) != 1) continue;
    const WideString& term = Term(i);
    if (term.size() >= S.size() && WideStrLIComp(term.data(), S.data(), S.size()) == 0) {
      return true;
    }
  }
  return false;
}

int32_t TNameParticles::GreedyIndexOf(std::span<const WideString> Value, int32_t Start,
                                      int32_t& Len) const {
  const auto count = static_cast<int64_t>(Value.size());
  if (Start < 0 || Start >= count) return -1;
  // The candidates from the shortest (one word) to the longest that may still begin a
  // multi-word particle; the longest one that is listed wins.
  std::vector<WideString> candidates;
  WideString s = Value[static_cast<size_t>(Start)];
  int64_t i = Start;
  candidates.push_back(s);
  while (IsParticleStart(s) && i < count - 1) {
    ++i;
    s += u' ';
    s += Value[static_cast<size_t>(i)];
    candidates.push_back(s);
  }
  for (size_t k = candidates.size(); k-- > 0;) {
    const int32_t result = IndexOf(candidates[k]);
    if (result >= 0) {
      Len = static_cast<int32_t>(k + 1);
      return result;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Process-wide lists
// ---------------------------------------------------------------------------------------------

namespace {
constinit TProcessObject<TNameTitles> gNameTitles(&TCfgTermList::Create<TNameTitles>);
constinit TProcessObject<TNameParticles> gNameParticles(&TCfgTermList::Create<TNameParticles>);
}  // namespace

TNameTitles& GetNameTitles() { return gNameTitles.Get(); }

TNameParticles& GetNameParticles() { return gNameParticles.Get(); }

}  // namespace qz
