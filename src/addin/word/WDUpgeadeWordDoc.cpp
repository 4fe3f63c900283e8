#include "addin/word/WDUpgeadeWordDoc.h"

#include <unordered_map>

#include "addin/QZOleAddinClasses.h"
#include "addin/word/QZDocConvertUtils.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/app/Common.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/xml/QZXXml.h"
#include "platform/MessageBoxes.h"
#include "wordstore/WordAutomation.h"

namespace qz::addin {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;
using namespace qz::hosts::mainapp;

namespace {

constexpr WideStringView kOldRoot = u"QZCitation";
constexpr WideStringView kOldItem = u"Item";
// The details of an old reference carried over under their own names.
constexpr WideStringView kOldDetails[] = {u"_accessed",
                                          u"_modified",
                                          u"_keywords",
                                          u"_created",
                                          u"_url",
                                          u"_language",
                                          u"_journal",
                                          u"_volume",
                                          u"_issue",
                                          u"_pages",
                                          u"_date",
                                          u"_short_title",
                                          u"_secondary_author",
                                          u"_translated_author",
                                          u"_tertiary_author",
                                          u"_subsidiary_author",
                                          u"_abstract",
                                          u"_notes"};

// The first child element of exactly that name; nil when none.
TXmlNode FirstChild(TXmlNode node, WideStringView name) {
  for (TXmlNode child = node.FirstElement(); child; child = child.NextElement()) {
    if (XmlNodeIsElement(child, name)) return child;
  }
  return {};
}

WideString ChildText(TXmlNode node, WideStringView name) {
  TXmlNode child = FirstChild(node, name);
  return child ? XmlNodeGetValue(child) : WideString();
}

int32_t ChildInt(TXmlNode node, WideStringView name) {
  return StrToIntDef(Trim(ChildText(node, name)), 0);
}

// The old data parsed; nullptr for a text that is no first-generation data.
std::unique_ptr<TNativeXml> ParseOldData(WideStringView text) {
  if (text.empty()) return nullptr;
  auto xml = std::make_unique<TNativeXml>();
  try {
    XmlLoadFromWideString(*xml, text);
  } catch (const Exception&) {
    return nullptr;
  }
  TXmlNode root = xml->Root();
  if (!root || !XmlNodeIsElement(root, kOldRoot)) return nullptr;
  return xml;
}

void FillFromOldItem(TFmtReference& reference, TXmlNode item) {
  TGUID uid;
  reference.SetUID(CreateGUIDValue(uid));
  reference.SetAuthor(ChildText(item, u"author"));
  reference.SetYear(ChildInt(item, u"year"));
  reference.SetTitle(ChildText(item, u"title"));
  reference.SetTag(ChildInt(item, u"tag"));
  auto setDetail = [&reference](const WideString& name, const WideString& value) {
    if (value.empty()) return;
    try {
      reference.SetValues(name, value);
    } catch (const EConvertError&) {
      // A value the field cannot take is left out; the rest of the reference stays.
    }
  };
  setDetail(u"template", ChildText(item, u"reference_type"));
  for (WideStringView name : kOldDetails) setDetail(WideString(name), ChildText(item, name));
}

// One text per cited work: equal exactly when author, title and year are equal.
WideString CitedWorkKey(const TReference& reference) {
  const WideString& author = reference.Author();
  return IntToStr(reference.Year()) + u"|" + IntToStr(static_cast<int32_t>(author.size())) + u"|" +
         author + reference.Title();
}

bool IsNoReferences(const WideString& answer) {
  return answer.empty() || answer == kNoReferencesXML;
}

}  // namespace

// ----- TRefInfo -------------------------------------------------------------------------------

TRefInfo::TRefInfo() : FFmtReference(MakeItem<TFmtReference>()) {}

// ----- TUpgradeWordDoc ------------------------------------------------------------------------

TUpgradeWordDoc::TUpgradeWordDoc(TRef<IWordDocument> document, TUpgradeServices services)
    : FServices(std::move(services)), FWordDocument(std::move(document)) {}

bool TUpgradeWordDoc::IsQZ1FieldData(WideStringView text) { return ParseOldData(text) != nullptr; }

WideString TUpgradeWordDoc::BuildUpgradeCitationXml(const TFmtRefGroups* groups) {
  return qz::addin::BuildUpgradeCitationXml(groups);
}

bool TUpgradeWordDoc::ExecuteUpGradeAuto() {
  if (!FQZHost && FServices.BindHost) FQZHost = FServices.BindHost();
  if (!FQZHost) {
    ShowError(Translate(u"Failed to launch Bibrix"));
    return false;
  }
  // The library the upgrade works against: the one the user chooses, made current.
  WideString dbID;
  OleCheck(FQZHost->FindSpecReference(u"", u"", kAskLibraryYear, dbID));
  FCurrDBID = dbID;
  // A library that will not open shows in the comparison below.
  if (!FCurrDBID.empty()) (void)FQZHost->OpenDatabase(FCurrDBID);
  WideString current;
  OleCheck(FQZHost->CurrentDBID(current));
  if (current != FCurrDBID) return false;

  FModified = false;
  TRef<IWordRange> story;
  if (wordstore::GetStoryRange(*FWordDocument, story, wdMainTextStory)) UpgradeStory(*story);
  if (wordstore::GetStoryRange(*FWordDocument, story, wdFootnotesStory)) UpgradeStory(*story);
  if (wordstore::GetStoryRange(*FWordDocument, story, wdTextFrameStory)) {
    while (story) {
      UpgradeStory(*story);
      story = story->NextStoryRange();
    }
  }
  if (FIsExportToLib) ExportReferences();
  if (FModified) {
    // The file saved is of the current generation; the mark of the old one, which the open
    // check may have set, must not go into it.
    FWordDocument->Variables()->Item(kDocVarDocVersion)->SetValue(kDocVersionValue);
    if (!SaveUpgradedDocument()) return false;
  }
  FWordDocument->Activate();
  return true;
}

void TUpgradeWordDoc::UpgradeStory(IWordRange& story) {
  ReadFieldDatas(story);
  ParseOldCitations();
  if (FIsExportToLib) CollectExportRefs();
  ConvertFields();
}

void TUpgradeWordDoc::ReadFieldDatas(IWordRange& story) {
  FFieldDatas.clear();
  FStoryFields = story.Fields();
  const int32_t count = FStoryFields->Count();
  for (int32_t i = 1; i <= count; ++i) {
    WideString data;
    try {
      data = FStoryFields->Item(i)->Data();
    } catch (const Exception&) {
      data.clear();
    }
    FFieldDatas.push_back(std::move(data));
  }
}

void TUpgradeWordDoc::ParseOldCitations() {
  FRefInfos.clear();
  FRefInfosOfField.assign(FFieldDatas.size(), {});
  // The first reading of each old record of the story, by its number and database.
  std::unordered_map<WideString, const TRefInfo*> firstReadings;
  for (size_t i = 0; i < FFieldDatas.size(); ++i) {
    // Only first-generation data: a field holding other XML is left alone, its items too.
    auto xml = ParseOldData(FFieldDatas[i]);
    if (!xml) continue;
    int32_t order = 0;
    for (TXmlNode item = xml->Root().FirstElement(); item; item = item.NextElement()) {
      if (!XmlNodeIsElement(item, kOldItem)) continue;
      auto info = std::make_unique<TRefInfo>();
      info->SetDBID(ChildText(item, u"DBid"));
      info->SetOrgID(ChildInt(item, u"ID"));
      info->SetIndexNum(static_cast<int32_t>(i) + 1);
      info->SetOrder(++order);
      // The number first: it holds no "|", so the key tells every number and database apart.
      const auto [earlier, first] =
          firstReadings.try_emplace(IntToStr(info->OrgID()) + u"|" + info->DBID(), info.get());
      if (first) {
        FillFromOldItem(info->FmtReference(), item);
      } else {
        info->FmtReference().Assign(earlier->second->FmtReference());
      }
      FRefInfosOfField[i].push_back(info.get());
      FRefInfos.push_back(std::move(info));
    }
  }
}

WideString TUpgradeWordDoc::FindInLibrary(const TReference& reference) {
  WideString answer;
  if (!FQZHost ||
      !FQZHost->FindSpecReference(reference.Author(), reference.Title(), reference.Year(), answer)
           .Succeeded()) {
    return {};
  }
  return IsNoReferences(answer) ? WideString() : answer;
}

void TUpgradeWordDoc::CollectExportRefs() {
  for (const auto& info : FRefInfos) {
    const TFmtReference& reference = info->FmtReference();
    if (!FindInLibrary(reference).empty()) continue;
    if (!FExportKeys.insert(CitedWorkKey(reference)).second) continue;
    auto copy = MakeItem<TReference>();
    copy->Assign(reference);
    FExportRefs.AddItem(copy);
  }
}

void TUpgradeWordDoc::ConvertFields() {
  for (size_t i = 0; i < FFieldDatas.size(); ++i) {
    if (!IsQZ1FieldData(FFieldDatas[i])) continue;
    const int32_t number = static_cast<int32_t>(i) + 1;
    WriteUpgradedField(number, BuildGroupsXml(number));
    FModified = true;
  }
}

WideString TUpgradeWordDoc::BuildGroupsXml(int32_t fieldNumber) {
  TFmtRefGroupStore groups;
  for (const TRefInfo* info : FRefInfosOfField.at(static_cast<size_t>(fieldNumber) - 1)) {
    auto reference = MakeItem<TFmtReference>();
    const WideString answer = FindInLibrary(info->FmtReference());
    if (!answer.empty()) {
      TReferences found(true, false);
      try {
        found.LoadFromXML(answer, false);
      } catch (const Exception&) {
        found.Clear();
      }
      // An answer that names a match but holds none gives the reference no group rather than
      // ending the upgrade half done.
      if (found.Count() == 0) continue;
      reference->Assign(*found.GetItems(0));
    } else {
      reference->Assign(info->FmtReference());
    }
    reference->SetDBUID(FCurrDBID);
    auto group = TFmtRefGroup::New();
    group->AddReference(reference.get());
    groups.Add(std::move(group));
  }
  return TUpgradeWordDoc::BuildUpgradeCitationXml(&groups.View());
}

void TUpgradeWordDoc::WriteUpgradedField(int32_t fieldNumber, const WideString& data) {
  // Field fieldNumber of the story as read: writing a field's code changes no field's place.
  auto field = FStoryFields->Item(fieldNumber);
  const WideString id = CreateGUIDString();
  field->Code()->SetText(BuildFieldCode(FieldKindCitation, id, {}));
  try {
    field->SetData(BuildFieldCode(FieldKindCitation, id, data));
  } catch (const Exception&) {
  }
}

bool TUpgradeWordDoc::SaveUpgradedDocument() {
  // Saved over the target in one step (the save is atomic): a failed save leaves the file that
  // was there as it was.
  try {
    FWordDocument->SaveAs(FDestFileName);
    return true;
  } catch (const Exception&) {
    ShowError(Format(Translate(u"Can not save document to %s, please check this file's permission"),
                     {FDestFileName}));
    return false;
  }
}

void TUpgradeWordDoc::ExportReferences() {
  if (FExportRefs.Count() == 0) return;
  std::shared_ptr<IQZProgram> program;
  OleCheck(FQZHost->Host(program));
  std::shared_ptr<IQZLibraryUI> library;
  OleCheck(program->Library(library));
  std::shared_ptr<IQZFolder> folder;
  OleCheck(library->SelectFolder(Translate(u"Please select a folder to export your references"), 0,
                                 folder));
  if (!folder) return;
  WideString xml;
  FExportRefs.SaveToXML(xml);
  WideString dbID;
  bool success = false;
  OleCheck(FQZHost->AddReferencesToFolder(xml, dbID, 0, folder, success));
  if (FServices.Notifier) FServices.Notifier->Notify(niMainFormVisible, 0, 0);
}

// ----- the dialog flow ------------------------------------------------------------------------

bool UpgradeOpenDocument(const TRef<IWordDocument>& document, const TUpgradeServices& services) {
  if (!services.UI) RaiseInternalError(u"No user interface");
  WideString fileName;
  for (;;) {
    TSaveFileOptions options;
    options.Title = Translate(u"Please input a file name for update document");
    options.DefaultExt = u"doc";
    options.Filter = u"*.doc|*.doc";
    options.FileName = Format(u"%s Updated", {WideExtractFileBaseName(document->Name())});
    if (!services.UI->PromptSaveFile(options, fileName)) return false;
    if (!WideFileExists(fileName)) break;
    const int answer = AskYesNoCancel(
        Translate(u"The target file had already existed, do you want reweite it?"), 1);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) break;
  }
  TUpgradeWordDoc converter(document, services);
  const int answer = AskYesNoCancel(
      Translate(u"If the references in current document can not found in current library, would "
                u"you like export these references to library?"),
      1);
  if (answer == IDCANCEL) return false;
  converter.SetIsExportToLib(answer == IDYES);
  converter.SetDestFileName(fileName);
  if (!converter.ExecuteUpGradeAuto()) return false;
  ShowInformation(Translate(u"Document Update successful!"));
  return true;
}

}  // namespace qz::addin
