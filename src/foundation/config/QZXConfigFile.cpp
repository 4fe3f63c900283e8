#include "foundation/config/QZXConfigFile.h"

#include <cerrno>
#include <exception>
#include <vector>

#include "base/QZScopeGuard.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

QZ_PUBLISH(TIndependentConfigFile);

// ---------------------------------------------------------------------------------------------
// Raisers
// ---------------------------------------------------------------------------------------------

void RaiseConfigFileError(const WideString& message) { throw EQZConfigFile(message); }

void RaiseLoadConfigFileError(const WideString& fileName) {
  throw EQZConfigFile(Format(Translate(u"Load config file \"%s\" error"), {fileName}));
}

void RaiseConfigContentError() {
  throw EQZConfigFile(Translate(u"Load config file content error"));
}

void RaiseSaveConfigFileError(const WideString& fileName, int error) {
  WideString message = Format(Translate(u"Save config file \"%s\" error"), {fileName});
  // The reason in the operating system's words, as the file streams give it.
  if (error != 0) message += u". " + SysErrorMessage(error);
  throw EQZConfigFile(message);
}

void RaiseUpgradeError(const WideString& displayTitle) {
  throw EQZConfigFile(Format(Translate(u"Your config file \"%s\" is in an older format and can "
                                       u"not be upgraded automatically, please contact us"),
                             {displayTitle}));
}

void RaiseDependedModuleError(const WideString& title) {
  throw EQZConfigFile(Format(
      Translate(u"The depended module of your config file \"%s\" is not found, please contact us"),
      {title}));
}

// ---------------------------------------------------------------------------------------------
// TIndependentConfigFile
// ---------------------------------------------------------------------------------------------

namespace {

bool IsBlank(const char* text) {
  for (; *text != 0; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
  }
  return true;
}

// The child nodes of an element as the file holds them: elements, comments, processing
// instructions and text. Blanks between elements are layout, not nodes.
std::vector<TXmlNode> ChildNodes(TXmlNode node) {
  std::vector<TXmlNode> result;
  for (pugi::xml_node child : node.Handle().children()) {
    if (child.type() == pugi::node_pcdata && IsBlank(child.value())) continue;
    result.emplace_back(child);
  }
  return result;
}

// The document of a configuration file: its root's comments count as children.
std::unique_ptr<TNativeXml> NewDocument() {
  std::unique_ptr<TNativeXml> document = CreateXmlDocument(u"");
  document->KeepComments = true;
  return document;
}

void AddAttributeIfNotEmpty(TXmlNode node, WideStringView name, const WideString& value) {
  if (!value.empty()) XmlNodeAddAttribute(node, name, value);
}

}  // namespace

TIndependentConfigFile::TIndependentConfigFile() : FDocument(NewDocument()) {}

TIndependentConfigFile::~TIndependentConfigFile() = default;

int32_t TIndependentConfigFile::Version() const {
  return FVersion.has_value() ? *FVersion : CurrentVersion();
}

void TIndependentConfigFile::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TIndependentConfigFile*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  FCategory = other->FCategory;
  FCreator = other->FCreator;
  FDependedModule = other->FDependedModule;
  FData = other->FData;
  FDateCreated = other->FDateCreated;
  FDateModified = other->FDateModified;
  FMemo = other->FMemo;
  FSource = other->FSource;
  FTitle = other->FTitle;
  FName = other->FName;
  FVersion = other->Version();
  FSubject = other->FSubject;
  FIsDirty = false;
}

void TIndependentConfigFile::SetText(WideString& field, const WideString& value) {
  if (field == value) return;
  field = value;
  Changed();
}

void TIndependentConfigFile::SetCategory(const WideString& value) { SetText(FCategory, value); }
void TIndependentConfigFile::SetCreator(const WideString& value) { SetText(FCreator, value); }
void TIndependentConfigFile::SetData(const WideString& value) { SetText(FData, value); }
void TIndependentConfigFile::SetDependedModule(const WideString& value) {
  SetText(FDependedModule, value);
}
void TIndependentConfigFile::SetMemo(const WideString& value) { SetText(FMemo, value); }
void TIndependentConfigFile::SetSource(const WideString& value) { SetText(FSource, value); }
void TIndependentConfigFile::SetSubject(const WideString& value) { SetText(FSubject, value); }
void TIndependentConfigFile::SetTitle(const WideString& value) { SetText(FTitle, value); }

void TIndependentConfigFile::SetVersion(int32_t value) {
  if (Version() == value) return;
  FVersion = value;
  Changed();
}

void TIndependentConfigFile::Changed() { FIsDirty = true; }
WideString TIndependentConfigFile::GetDisplayTitle() const { return FTitle; }
bool TIndependentConfigFile::GetIsEmpty() const { return FName.empty(); }
void TIndependentConfigFile::ReadDef(TXmlNode) {}
bool TIndependentConfigFile::CheckRoot(TXmlNode) { return true; }
void TIndependentConfigFile::PrepareRoot(TXmlNode) {}
void TIndependentConfigFile::WriteDef(TXmlNode) {}
void TIndependentConfigFile::AfterFileIO(const WideString&) {}
void TIndependentConfigFile::AfterFileSaved(const WideString&) {}
void TIndependentConfigFile::SetNameFromFile(const WideString& name) { FName = name; }
void TIndependentConfigFile::UpgradeDef(TXmlNode) {}

void TIndependentConfigFile::ReadDesc(TXmlNode node) {
  // The fields are taken as they stand: no setter runs and IsDirty stays.
  FCategory = XmlNodeGetAttribute(node, u"Category");
  FCreator = XmlNodeGetAttribute(node, u"Creator");
  FData = XmlNodeGetAttribute(node, u"Data");
  const TDateTime now = Now();
  FDateModified = StrToDateTimeDef(XmlNodeGetAttribute(node, u"DateModified"), now);
  FDateCreated = StrToDateTimeDef(XmlNodeGetAttribute(node, u"DateCreated"), now);
  FDependedModule = XmlNodeGetAttribute(node, u"DepMod");
  FMemo = XmlNodeGetAttribute(node, u"Memo");
  FSource = XmlNodeGetAttribute(node, u"Source");
  FTitle = XmlNodeGetAttribute(node, u"Title");
  // A file without a readable version counts as current.
  int32_t version = 0;
  FVersion =
      TryStrToInt(XmlNodeGetAttribute(node, u"Version"), version) ? version : CurrentVersion();
  FSubject = XmlNodeGetAttribute(node, u"Subject");
}

void TIndependentConfigFile::LoadFromRoot(TXmlNode root) {
  FLoading = true;
  auto loaded = OnScopeExit([this] { FLoading = false; });
  const std::vector<TXmlNode> children = ChildNodes(root);
  if (!CheckRoot(root) || children.size() != 2) RaiseConfigContentError();
  ReadDesc(children[0]);
  FUpgradeErrorPending = false;
  FUpgradePending = Version() < CurrentVersion();
  if (FUpgradePending) UpgradeDef(children[1]);
  ReadDef(children[1]);
}

void TIndependentConfigFile::ReportUpgradeError() {
  if (!FUpgradeErrorPending) return;
  FUpgradeErrorPending = false;
  RaiseUpgradeError(GetDisplayTitle());
}

void TIndependentConfigFile::LoadFromFile(const WideString& fileName) {
  bool loaded = false;
  // A file that does not decrypt raises EDecodeFileError here, unconverted.
  if (XmlLoadFromFile(*FDocument, fileName, true)) {
    try {
      LoadFromRoot(FDocument->Root());
      SetNameFromFile(WideExtractFileBaseName(fileName));
      loaded = true;
    } catch (const EQZConfigFile&) {
      loaded = false;
    }
  }
  if (!loaded) RaiseLoadConfigFileError(fileName);
  ReportUpgradeError();
  if (FUpgradePending) {
    // The object stays upgraded in memory; a failed write-back upgrades again at the next load.
    try {
      SaveToFile(fileName);
    } catch (const std::exception&) {
    }
  }
  AfterFileIO(fileName);
}

void TIndependentConfigFile::LoadFromString(const WideString& text, const WideString& name) {
  XmlLoadFromWideString(*FDocument, text);
  LoadFromRoot(FDocument->Root());
  SetNameFromFile(name);
  ReportUpgradeError();
}

void TIndependentConfigFile::LoadFromXML(TXmlNode node, const WideString& name) {
  LoadFromRoot(node);
  SetNameFromFile(name);
  ReportUpgradeError();
}

void TIndependentConfigFile::WriteDesc(TXmlNode node) {
  FDateModified = Now();
  if (FDateCreated == 0 || FName.empty()) FDateCreated = FDateModified;
  AddAttributeIfNotEmpty(node, u"Category", FCategory);
  AddAttributeIfNotEmpty(node, u"Creator", FCreator);
  AddAttributeIfNotEmpty(node, u"Data", FData);
  XmlNodeAddAttribute(node, u"DateModified", DateTimeToStrISO(FDateModified));
  XmlNodeAddAttribute(node, u"DateCreated", DateTimeToStrISO(FDateCreated));
  AddAttributeIfNotEmpty(node, u"DepMod", FDependedModule);
  AddAttributeIfNotEmpty(node, u"Memo", FMemo);
  AddAttributeIfNotEmpty(node, u"Source", FSource);
  XmlNodeAddAttribute(node, u"Title", FTitle);
  XmlNodeAddAttribute(node, u"Version", IntToStr(Version()));
  AddAttributeIfNotEmpty(node, u"Subject", FSubject);
}

void TIndependentConfigFile::WriteRoot() {
  FDocument = NewDocument();
  TXmlNode root = FDocument->Root();
  PrepareRoot(root);
  WriteDesc(XmlNodeAddChild(root, u"Desc"));
  WriteDef(XmlNodeAddChild(root, u"Def"));
}

void TIndependentConfigFile::SaveToFile(const WideString& fileName) {
  WriteRoot();
  if (!XmlSaveToFile(*FDocument, fileName, true)) RaiseSaveConfigFileError(fileName, errno);
  SetNameFromFile(WideExtractFileBaseName(fileName));
  AfterFileIO(fileName);
  AfterFileSaved(fileName);
}

void TIndependentConfigFile::SaveToString(WideString& text, const WideString& name) {
  WriteRoot();
  text = XmlSaveToWideString(*FDocument);
  SetNameFromFile(name);
}

}  // namespace qz
