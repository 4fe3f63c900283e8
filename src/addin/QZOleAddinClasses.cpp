#include "addin/QZOleAddinClasses.h"

#include <algorithm>
#include <unordered_set>

#include "base/QZScopeGuard.h"
#include "base/QZXClasses.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/app/Common.h"
#include "foundation/text/QZXUtils.h"
#include "wordstore/WordStorage.h"

namespace qz::addin {

// ----- TQZOleField ------------------------------------------------------------------------------

TQZOleField::TQZOleField(TQZOleDoc* document, TOleFieldType kind)
    : FDocument(document), FFieldType(kind) {}

TQZOleField::~TQZOleField() = default;

WideString TQZOleField::GetCode() {
  if (FCode.empty()) ReadCode(FCode);
  return FCode;
}

void TQZOleField::LoadID() { GetCode(); }

void TQZOleField::ResetID() {
  QZ_CHECK_MSG(FFieldType == oftCitation || FFieldType == oftComment,
               u"Only citation and comment fields get new IDs");
  const WideString id = CreateGUIDString();
  const WideString code = BuildFieldCode(FieldKindOfType(FFieldType), id, u"");
  WriteCode(id, code);
  FUID = id;
  FCode = code;
}

void TQZOleField::Assign(const TQZOleField& source) {
  FDocument = source.FDocument;
  FFieldType = source.FFieldType;
  FPageNumber = source.FPageNumber;
  FFieldStory = source.FFieldStory;
  FCode = source.FCode;
  FData = source.FData;
  FFieldWorker = source.FFieldWorker;
  FUID = source.FUID;
  FListIndex = source.FListIndex;
}

void TQZOleField::WriteFootnotes(const TQZFootnoteResults& results) {
  WideString text = results.ToString();
  if (text == FCacheFootnote) return;
  DoWriteFootnotes(results);
  FCacheFootnote = std::move(text);
}

void TQZOleField::WriteResult(const WideString& text, bool isRTF) {
  if (text == FCacheInText) return;
  DoWriteResult(text, isRTF);
  FCacheInText = text;
  FCacheIsRTF = isRTF;
}

const WideString& TQZOleField::Data() {
  if (FData.empty()) ReadData(FData);
  return FData;
}

void TQZOleField::SetData(const WideString& data) {
  WriteData(data);
  FData = data;
  wordstore::FollowWrittenCode(FFieldType, FCode, [this] { return ID(); });
}

WideString TQZOleField::ID() {
  if (FUID.empty()) LoadID();
  if (FUID.empty()) FUID = CreateGUIDString();
  return FUID;
}

int32_t TQZOleField::Index() {
  if (FDocIndex == -1) FDocIndex = ReadIndex();
  return FDocIndex;
}

// ----- TQZOleFields -----------------------------------------------------------------------------

TQZOleFields::TQZOleFields(TQZOleDoc* document, TOleFieldType kind)
    : FDocument(document), FFieldClass(document->FieldClass()), FFieldType(kind) {}

TQZOleField* TQZOleFields::Fields(int32_t index) const {
  CheckListIndex(index, Count());
  return FList[static_cast<size_t>(index)].get();
}

TQZOleField* TQZOleFields::Add(TOleWorker worker) {
  std::unique_ptr<TQZOleField> field = FFieldClass(FDocument, FFieldType);
  field->SetFieldWorker(std::move(worker));
  return Add(std::move(field));
}

TQZOleField* TQZOleFields::Add(std::unique_ptr<TQZOleField> field) {
  QZ_CHECK(field != nullptr);
  field->FListIndex = Count();
  FList.push_back(std::move(field));
  return FList.back().get();
}

TQZOleField* TQZOleFields::AddUnique(std::unique_ptr<TQZOleField> field) {
  QZ_CHECK(field != nullptr);
  if (IndexOfID(field->ID()) >= 0) field->ResetID();
  return Add(std::move(field));
}

void TQZOleFields::Clear() { FList.clear(); }

void TQZOleFields::Delete(TQZOleField* field) {
  const int32_t index = IndexOf(field);
  if (index >= 0) Delete(index);
}

void TQZOleFields::Delete(int32_t index) { Extract(index); }

std::unique_ptr<TQZOleField> TQZOleFields::Extract(int32_t index) {
  CheckListIndex(index, Count());
  auto it = FList.begin() + index;
  std::unique_ptr<TQZOleField> field = std::move(*it);
  FList.erase(it);
  field->FListIndex = -1;
  Renumber(static_cast<size_t>(index));
  return field;
}

void TQZOleFields::Renumber(size_t from) {
  for (size_t i = from; i < FList.size(); ++i) FList[i]->FListIndex = static_cast<int32_t>(i);
}

int32_t TQZOleFields::IndexOf(const TQZOleField* field) const {
  const auto it = std::find_if(FList.begin(), FList.end(),
                               [&](const auto& member) { return member.get() == field; });
  return it == FList.end() ? -1 : static_cast<int32_t>(it - FList.begin());
}

int32_t TQZOleFields::IndexOfID(const WideString& id) const {
  for (size_t i = 0; i < FList.size(); ++i) {
    if (FList[i]->ID() == id) return static_cast<int32_t>(i);
  }
  return -1;
}

TQZOleField* TQZOleFields::New(TOleFieldType kind, TOleFieldPos position) {
  return Add(FDocument->CreateField(kind, position));
}

void TQZOleFields::Unlink() {
  for (const auto& field : FList) field->Unlink();
}

void TQZOleFields::InvalidateIndexes() {
  for (const auto& field : FList) field->InvalidateIndex();
}

// ----- TQZOleFormatFields -----------------------------------------------------------------------

namespace {

TOleFieldType CheckedCitationKind(TOleFieldType kind) {
  QZ_CHECK_MSG(kind == oftCitation || kind == oftComment,
               u"Field lists are made for citations or comments");
  return kind;
}

}  // namespace

TQZOleFormatFields::TQZOleFormatFields(TQZOleDoc* document, TOleFieldType citationKind)
    : FCitationFields(document, CheckedCitationKind(citationKind)),
      FBibFields(document, citationKind == oftCitation ? oftBib : oftCommentList),
      FReportFields(document, oftCheckReport) {}

TQZOleField* TQZOleFormatFields::FindValidCitation(const WideString& id) {
  for (const auto& field : FCitationFields) {
    if (field->Validate() && field->ID() == id) return field.get();
  }
  return nullptr;
}

TQZOleField* TQZOleFormatFields::NewCitationField() {
  return FCitationFields.New(CitationFieldType(), ofpSelection);
}

TQZOleField* TQZOleFormatFields::NewBibField() { return FBibFields.New(BibFieldType(), ofpEnd); }

TQZOleField* TQZOleFormatFields::NewReportField() {
  return FReportFields.New(oftCheckReport, ofpEnd);
}

void TQZOleFormatFields::Clear() {
  FCitationFields.Clear();
  FBibFields.Clear();
  FReportFields.Clear();
}

void TQZOleFormatFields::InvalidateIndexes() {
  FBibFields.InvalidateIndexes();
  FCitationFields.InvalidateIndexes();
  FReportFields.InvalidateIndexes();
}

// ----- TQZOleDoc --------------------------------------------------------------------------------

TQZOleDoc::TQZOleDoc(TCreateKey, TOleWorker worker,
                     std::shared_ptr<const TQZOleEditorInfo> editorInfo)
    : FWorker(std::move(worker)), FEditorInfo(std::move(editorInfo)) {
  if (!FEditorInfo) FEditorInfo = std::make_shared<TQZOleEditorInfoNull>();
}

TQZOleDoc::~TQZOleDoc() = default;

void TQZOleDoc::Initialize() {
  FCommentFields = std::make_unique<TQZOleFormatFields>(this, oftComment);
  FRefFields = std::make_unique<TQZOleFormatFields>(this, oftCitation);
  FNullField = std::make_unique<TQZOleFieldNull>(this);
  FLocateBibCode.clear();
  LoadDocState();
}

void TQZOleDoc::DoBeginUpdate() { BeginWaitCursor(); }

void TQZOleDoc::DoEndUpdate() { EndWaitCursor(platform::crDefault); }

std::unique_ptr<TQZOleField> TQZOleDoc::GetCurrentField() { return FieldClass()(this, oftNone); }

TOleEditorProp& TQZOleDoc::GetOleEditorProp() {
  if (!FOleEditorProp) FOleEditorProp = std::make_unique<TOleEditorProp>();
  return *FOleEditorProp;
}

void TQZOleDoc::LoadDocState() {
  FStyleName = ReadDocVarible(WideString(kDocVarStyleName));
  FHasQZ2Flag = !ReadDocVarible(WideString(kDocVarDocVersion)).empty();
}

std::unique_ptr<TQZCustomProducer> TQZOleDoc::CreateProducer() { return ProducerClass()(); }

void TQZOleDoc::BeginUpdate() {
  if (FUpdateCount == 0) DoBeginUpdate();
  ++FUpdateCount;
}

void TQZOleDoc::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0) DoEndUpdate();
}

void TQZOleDoc::EnumerateAllFields() {
  FRefFields->Clear();
  FCommentFields->Clear();
  TQZOleFields all(this, oftNone);
  CollectAllFields(all);
  // The fields leave the collected list one by one from its front, and a citation or comment
  // that repeats an ID of its list gets a new one (as AddUnique gives it), with the IDs of each
  // list kept in a set: large documents take time in proportion to their fields.
  std::vector<std::unique_ptr<TQZOleField>> fields;
  fields.reserve(static_cast<size_t>(all.Count()));
  while (all.Count() > 0) fields.push_back(all.Extract(all.Count() - 1));
  std::reverse(fields.begin(), fields.end());
  std::unordered_set<WideString> refIDs;
  std::unordered_set<WideString> commentIDs;
  auto addUnique = [](TQZOleFields& list, std::unordered_set<WideString>& ids,
                      std::unique_ptr<TQZOleField> field) {
    if (!ids.insert(field->ID()).second) {
      field->ResetID();
      ids.insert(field->ID());
    }
    list.Add(std::move(field));
  };
  for (std::unique_ptr<TQZOleField>& field : fields) {
    const TOleFieldType kind = GetFieldTypeOfCode(field->Code());
    field->SetFieldType(kind);
    switch (kind) {
      case oftCitation:
        addUnique(FRefFields->CitationFields(), refIDs, std::move(field));
        break;
      case oftBib:
        FRefFields->BibFields().Add(std::move(field));
        break;
      case oftComment:
        addUnique(FCommentFields->CitationFields(), commentIDs, std::move(field));
        break;
      case oftCommentList:
        FCommentFields->BibFields().Add(std::move(field));
        break;
      case oftCheckReport:
        FRefFields->ReportFields().Add(std::move(field));
        break;
      default:
        break;  // plain fields, footnotes, figures: dropped
    }
  }
}

void TQZOleDoc::GetFootnoteFont(WideString& fontName, double& size) {
  fontName.clear();
  size = 0;
}

std::unique_ptr<TQZOleField> TQZOleDoc::CreateField(TOleFieldType kind, TOleFieldPos position) {
  const TOleWorker range = GetInsertRange(position);
  std::unique_ptr<TQZOleField> field = InsertEditorField(kind, range);
  QZ_CHECK(field != nullptr);
  AfterCreateField(kind, position, range, *field);
  return field;
}

void TQZOleDoc::InvalidateIndexes() {
  FRefFields->InvalidateIndexes();
  FCommentFields->InvalidateIndexes();
}

std::unique_ptr<TQZOleLocation> TQZOleDoc::LocationSave(const WideString& preferredName) {
  const std::unique_ptr<TQZOleField> field = GetCurrentField();
  const TOleFieldType kind = field ? field->FieldType() : oftNone;
  if (kind == oftCitation || kind == oftComment) {
    return std::make_unique<TQZOleLocation>(field->ID(), oltFieldUID);
  }
  if (kind == oftBib) {
    return std::make_unique<TQZOleLocation>(GUIDStrToBookmarkName(GetCurrentBibUID()), oltBookmark);
  }
  SetTempBookmark(preferredName);
  return std::make_unique<TQZOleLocation>(preferredName, oltTempBookmark);
}

bool TQZOleDoc::LocationLoad(std::unique_ptr<TQZOleLocation>& location) {
  QZ_CHECK_MSG(location != nullptr, u"No location to go back to");
  const auto freeLocation = OnScopeExit([&] { location.reset(); });
  const WideString& place = location->Location();
  switch (location->LocationType()) {
    case oltFieldUID: {
      TQZOleField* field = FRefFields->FindValidCitation(place);
      if (field == nullptr) field = FCommentFields->FindValidCitation(place);
      if (field == nullptr) return false;
      field->MoveCursor();
      return true;
    }
    case oltBookmark:
      return LocateBookmark(place);
    case oltTempBookmark:
      RestoreTempBookmark(place);
      return true;
  }
  return false;
}

void TQZOleDoc::RemoveFields() {
  FRemovingFields = true;
  const auto done = OnScopeExit([&] { FRemovingFields = false; });
  FRefFields->CitationFields().Unlink();
  FCommentFields->CitationFields().Unlink();
  FCommentFields->BibFields().Unlink();
  FRefFields->BibFields().Unlink();
}

WideString TQZOleDoc::RequestCrossDocFieldData(TQZOleField& field) {
  if (!FOnReqXDocFldData) return {};
  WideString data = FOnReqXDocFldData(*this, field.ID());
  if (!data.empty()) field.SetData(data);
  return data;
}

void TQZOleDoc::DoProgress(int32_t total, int32_t current) {
  if (FOnProgress) FOnProgress(total, current);
}

void TQZOleDoc::SetStyleName(const WideString& name) {
  if (name == FStyleName) return;
  FStyleName = name;
  WriteDocVarible(WideString(kDocVarStyleName), name);
}

void TQZOleDoc::Touch() {
  if (!FHasQZ2Flag) {
    WriteDocVarible(WideString(kDocVarDocVersion), WideString(kDocVersionValue));
    FHasQZ2Flag = true;
  }
  if (ReadDocVarible(WideString(kDocVarDocSoft)).empty()) {
    WriteDocVarible(WideString(kDocVarDocSoft), FEditorInfo->Name());
  }
}

}  // namespace qz::addin
