#include "model/QZTermLists.h"

#include <algorithm>
#include <cerrno>

#include "base/QZProcessObject.h"
#include "base/QZScopeGuard.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

namespace {

constexpr WideStringView kTermListType = u"TermListType";
constexpr WideStringView kTermListsFile = u"TermLists.dat";

// Holds a list among the objects of a hashed string list, which frees its holders.
class TTermListHolder : public TObject {
 public:
  explicit TTermListHolder(TQZTermListPtr AList) : List(std::move(AList)) {}
  TQZTermListPtr List;
};

WideStringView ItemTypeElement(TQZCateItemType AItemType) {
  return AItemType == itNote ? u"Note" : u"Ref";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQZTermList
// ---------------------------------------------------------------------------------------------

TQZTermList::TQZTermList(TQZCateItemType AItemType, WideString AFieldName)
    : FItemType(AItemType), FFieldName(std::move(AFieldName)) {}

TQZTermList::~TQZTermList() = default;

const TQZTermListClass& TQZTermList::Class() {
  static const TQZTermListClass cls(
      u"TQZTermList", nullptr,
      MakeZnFactory<TQZTermList, TQZTermList, TQZCateItemType, WideString>());
  return cls;
}

WideString TQZTermList::GetItemText(int32_t Index) const {
  return FTerms[static_cast<size_t>(Index)].Text;
}

TQZTermListPtr TQZTermList::ForDatabase(TObject* ADBManager) { return shared_from_this(); }

int32_t TQZTermList::GetTotalCount() {
  LoadItems();
  return TermCount();
}

void TQZTermList::SaveOptionsToXML(TXmlNode ANode) {
  XmlNodeAddAttribute(ANode, kTermListType, ClassName());
}

void TQZTermList::AddTerm(const WideString& AText, int32_t AImage) {
  FTerms.push_back(TTerm{AText, AImage < 0 ? 0 : AImage + 1});
  FLowerTexts.clear();
}

void TQZTermList::ClearTerms() {
  FTerms.clear();
  FLowerTexts.clear();
}

void TQZTermList::ResetResults() {
  FResults.clear();
  const int32_t count = GetTotalCount();
  FResults.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) FResults.push_back(TResult{i, 1});
}

void TQZTermList::LoadItems() {
  if (FLoaded) return;
  FLoaded = true;
  DoLoadItems();
  ResetResults();
}

WideString TQZTermList::GetItems(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= GetTotalCount()) {
    return Format(Translate(u"<Undefined Term %d>"), {AIndex});
  }
  return GetItemText(AIndex);
}

int32_t TQZTermList::GetImages(int32_t AIndex) {
  LoadItems();
  if (AIndex < 0 || AIndex >= TermCount() || AIndex >= GetTotalCount()) return -1;
  return FTerms[static_cast<size_t>(AIndex)].Image - 1;
}

void TQZTermList::SetImages(int32_t AIndex, int32_t Value) {
  LoadItems();
  if (AIndex < 0 || AIndex >= TermCount() || AIndex >= GetTotalCount()) return;
  FTerms[static_cast<size_t>(AIndex)].Image = Value + 1;
}

const WideString& TQZTermList::LowerText(int32_t Index) {
  // Lower-cased once per term: a lookup runs at every key the user types.
  const int32_t count = GetTotalCount();
  if (static_cast<int32_t>(FLowerTexts.size()) != count) {
    FLowerTexts.clear();
    FLowerTexts.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) FLowerTexts.push_back(WideLowerCase(GetItemText(i)));
  }
  return FLowerTexts[static_cast<size_t>(Index)];
}

void TQZTermList::Lookup(const WideString& AKey, bool InFront) {
  LoadItems();
  if (AKey.empty()) {
    ResetResults();
    FLastKey.clear();
    FLastInFront = InFront;
    return;
  }
  const WideString key = WideLowerCase(AKey);
  const bool narrowing = InFront == FLastInFront && !FLastKey.empty() &&
                         FLastKey.size() < key.size() && key.starts_with(FLastKey);
  const int32_t count = GetTotalCount();
  std::vector<TResult> results;
  if (InFront) {
    auto scan = [&](auto&& candidates) {
      bool matched = false;
      for (int32_t index : candidates) {
        if (LowerText(index).starts_with(key)) {
          results.push_back(TResult{index, 1});
          matched = true;
        } else if (FSorted && matched) {
          break;
        }
      }
    };
    std::vector<int32_t> candidates;
    if (narrowing) {
      for (const TResult& r : FResults) candidates.push_back(r.Index);
    } else {
      for (int32_t i = 0; i < count; ++i) candidates.push_back(i);
    }
    scan(candidates);
  } else if (narrowing) {
    for (const TResult& r : FResults) {
      if (LowerText(r.Index).find(key) != WideString::npos) results.push_back(r);
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      const size_t pos = LowerText(i).find(key);
      if (pos != WideString::npos) results.push_back(TResult{i, static_cast<int32_t>(pos) + 1});
    }
    std::stable_sort(results.begin(), results.end(),
                     [](const TResult& a, const TResult& b) { return a.Position < b.Position; });
  }
  FResults = std::move(results);
  FLastInFront = InFront;
  FLastKey = key;
}

int32_t TQZTermList::LookupedCount() {
  LoadItems();
  return static_cast<int32_t>(FResults.size());
}

WideString TQZTermList::GetLookupedItems(int32_t AIndex) {
  LoadItems();
  CheckListIndex(AIndex, static_cast<int64_t>(FResults.size()));
  return GetItemText(FResults[static_cast<size_t>(AIndex)].Index);
}

void TQZTermList::SaveItems(TWideStringList& AList) {
  LoadItems();
  AList.BeginUpdate();
  auto endUpdate = OnScopeExit([&AList] { AList.EndUpdate(); });
  AList.Clear();
  const int32_t count = GetTotalCount();
  for (int32_t i = 0; i < count; ++i) AList.Add(GetItemText(i));
}

// ---------------------------------------------------------------------------------------------
// TQZNullTermList
// ---------------------------------------------------------------------------------------------

const TQZTermListClass& TQZNullTermList::Class() {
  static const TQZTermListClass cls(u"TQZNullTermList", &TQZTermList::Class());
  return cls;
}

const TQZTermListPtr& GetNullTermList() {
  static const TQZTermListPtr null = std::make_shared<TQZNullTermList>();
  return null;
}

// ---------------------------------------------------------------------------------------------
// TQZTermListManager
// ---------------------------------------------------------------------------------------------

TQZTermListManager::TQZTermListManager()
    : FNoteLists(std::make_unique<THashedWideStringList>(271, true)),
      FRefLists(std::make_unique<THashedWideStringList>(271, true)),
      FXmlDoc(CreateXmlDocument(u"TermLists")) {}

TQZTermListManager::~TQZTermListManager() = default;

THashedWideStringList* TQZTermListManager::ListsOf(TQZCateItemType AItemType) const {
  if (AItemType == itNote) return FNoteLists.get();
  if (AItemType == itRef) return FRefLists.get();
  return nullptr;
}

TQZTermListPtr TQZTermListManager::ListAt(const THashedWideStringList& Lists, int32_t Index) {
  return static_cast<const TTermListHolder*>(Lists.Objects(Index))->List;
}

TQZTermListPtr TQZTermListManager::Add(TQZTermListPtr AList) {
  QZ_CHECK(AList != nullptr);
  THashedWideStringList* lists = ListsOf(AList->ItemType());
  QZ_CHECK(lists != nullptr);
  lists->AddObject(AList->FieldName(), new TTermListHolder(AList));
  return AList;
}

void TQZTermListManager::Clear(TQZCateItemType AItemType) {
  if (THashedWideStringList* lists = ListsOf(AItemType)) lists->Clear();
}

int32_t TQZTermListManager::GetCount(TQZCateItemType AItemType) const {
  const THashedWideStringList* lists = ListsOf(AItemType);
  return lists != nullptr ? lists->Count() : 0;
}

TQZTermListPtr TQZTermListManager::GetTermLists(TQZCateItemType AItemType,
                                                const WideString& AFieldName) {
  return GetTermListsEx(AItemType, AFieldName, nullptr);
}

TQZTermListPtr TQZTermListManager::GetTermListsEx(TQZCateItemType AItemType,
                                                  const WideString& AFieldName,
                                                  TObject* ADBManager) {
  THashedWideStringList* lists = ListsOf(AItemType);
  if (lists == nullptr) return GetNullTermList();
  const int32_t index = lists->IndexOf(AFieldName);
  if (index < 0) return GetNullTermList();
  TQZTermListPtr list = ListAt(*lists, index)->ForDatabase(ADBManager);
  return list != nullptr ? list : GetNullTermList();
}

void TQZTermListManager::Load() {
  LoadFromFile(GetConfigFolder() + WideString(kTermListsFile));
  FLoaded = true;
}

void TQZTermListManager::LoadFromFile(const WideString& AFileName) {
  if (!XmlLoadFromFile(*FXmlDoc, AFileName, true)) return;
  LoadFromXML(FXmlDoc->Root());
}

void TQZTermListManager::LoadFromXML(TXmlNode ARoot) {
  if (FLoaded) {
    Clear(itNote);
    Clear(itRef);
  }
  if (!XmlNodeIsElement(ARoot, u"TermLists")) return;
  for (const TQZCateItemType type : {itNote, itRef}) {
    THashedWideStringList& lists = *ListsOf(type);
    const TXmlNode group = XmlNodeFindChild(ARoot, ItemTypeElement(type));
    for (TXmlNode element = group.FirstElement(); element; element = element.NextElement()) {
      const auto* cls = dynamic_cast<const TQZTermListClass*>(
          GetObjClass(XmlNodeGetAttribute(element, kTermListType)));
      if (cls == nullptr || !cls->CanCreate()) continue;
      // A name that is no well-formed UTF-8 would not read back once written: no such field.
      const WideString fieldName = XmlNodeGetName(element);
      if (WideToUTF8(fieldName) != element.Name()) continue;
      const int32_t index = lists.IndexOf(fieldName);
      TQZTermListPtr list =
          index >= 0 ? ListAt(lists, index) : Add(TQZTermListPtr(cls->Create(type, fieldName)));
      list->LoadOptionsFromXML(element);
    }
  }
}

void TQZTermListManager::SaveToXML(TXmlNode ARoot) {
  XmlNodeSetName(ARoot, u"TermLists");
  for (const TQZCateItemType type : {itNote, itRef}) {
    const THashedWideStringList& lists = *ListsOf(type);
    const TXmlNode group = XmlNodeAddChild(ARoot, ItemTypeElement(type));
    for (int32_t i = 0; i < lists.Count(); ++i) {
      const TQZTermListPtr list = ListAt(lists, i);
      TXmlNode element = XmlNodeAddChild(group, list->FieldName());
      list->SaveOptionsToXML(element);
      // Exactly one class attribute, whatever the list wrote.
      int32_t found = -1;
      for (int32_t a = element.AttributeCount() - 1; a >= 0; --a) {
        if (XmlNodeGetAttributeName(element, a) != kTermListType) continue;
        if (found >= 0) element.AttributeDelete(found);
        found = a;
      }
      if (found < 0) XmlNodeAddAttribute(element, kTermListType, list->ClassName());
    }
  }
}

void TQZTermListManager::Save() { SaveToFile(GetConfigFolder() + WideString(kTermListsFile)); }

void TQZTermListManager::SaveToFile(const WideString& AFileName) {
  FXmlDoc = CreateXmlDocument(u"TermLists");
  SaveToXML(FXmlDoc->Root());
  if (!XmlSaveToFile(*FXmlDoc, AFileName, true)) RaiseFileCreateError(AFileName, errno);
}

void TQZTermListManager::RegisterTermListClass(const TQZTermListClass& AClass) {
  if (GetObjClass(AClass.ClassName()) == nullptr) RegisterObjClass(&AClass);
}

namespace {
constinit TProcessObject<TQZTermListManager> gTermListManager;
}  // namespace

TQZTermListManager& GetTermListManager(bool ALoad) {
  TQZTermListManager& manager = gTermListManager.Get();
  if (ALoad && !manager.Loaded()) manager.Load();
  return manager;
}

void TQZTermList::LoadOptionsFromXML(TXmlNode) {}

}  // namespace qz
