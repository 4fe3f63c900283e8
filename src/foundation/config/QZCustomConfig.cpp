#include "foundation/config/QZCustomConfig.h"

#include <cerrno>

#include "base/QZScopeGuard.h"
#include "foundation/files/QZXFileUtils.h"

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

QZ_PUBLISH(TQZCustomConfig, QZ_PROP_R(RootName, GetRootName));

WideString TQZCustomConfig::GetRootName() const { return u"QZConfig"; }

WideString TQZCustomConfig::DefaultFileName() const { return WideString(); }

template <class Hook>
void TQZCustomConfig::ForEachNestedConfig(Hook hook) {
  for (const TPropInfo& prop : ClassInfo().Properties()) {
    if (prop.Kind != TPropKind::pkClass || !prop.IsReadWrite() || !prop.IsStored(*this)) continue;
    if (prop.GetObject == nullptr) continue;
    if (auto* nested = dynamic_cast<TQZCustomConfig*>(prop.GetObject(*this))) hook(*nested);
  }
}

void TQZCustomConfig::AfterLoad() {
  ForEachNestedConfig([](TQZCustomConfig& c) { c.AfterLoad(); });
}

void TQZCustomConfig::BeforeSave() {
  ForEachNestedConfig([](TQZCustomConfig& c) { c.BeforeSave(); });
}

void TQZCustomConfig::LoadFromNode(TXmlNode node) {
  FNodeInWork = node;
  auto done = OnScopeExit([this] { FNodeInWork = TXmlNode(); });
  BeforeLoad();
  XmlNodeReadObject(node, *this, true);
  AfterLoad();
}

void TQZCustomConfig::SaveToNode(TXmlNode node) {
  FNodeInWork = node;
  auto done = OnScopeExit([this] { FNodeInWork = TXmlNode(); });
  BeforeSave();
  XmlNodeWriteObject(node, *this, true);
  AfterSave();
}

void TQZCustomConfig::LoadFromFile(const WideString& fileName) {
  FLoadSuccess = false;
  if (!WideFileExists(fileName)) return;
  FLoading = true;
  auto loaded = OnScopeExit([this] { FLoading = false; });
  WideString text;
  // A file that is there but cannot be read is a problem of the file, for the user to mend, not
  // an internal error to report.
  if (!LoadUTF8File(fileName, text, true)) {
    throw EFOpenError(FileOpenErrorMessage(fileName, errno));
  }
  std::unique_ptr<TNativeXml> doc = CreateXmlDocument(GetRootName());
  XmlLoadFromWideString(*doc, text);
  LoadFromNode(doc->Root());
  FLoadSuccess = true;
  FFileName = fileName;
}

void TQZCustomConfig::Load() {
  if (!FFileName.empty()) {
    LoadFromFile(FFileName);
  } else if (const WideString name = DefaultFileName(); !name.empty()) {
    LoadFromFile(name);
  }
}

void TQZCustomConfig::SaveToFile(const WideString& fileName) {
  WideString text;
  {
    std::unique_ptr<TNativeXml> doc = CreateXmlDocument(GetRootName());
    SaveToNode(doc->Root());
    text = XmlSaveToWideString(*doc);
  }
  FSaveSuccess = SaveUTF8File(fileName, text, true);
  FFileName = fileName;
}

void TQZCustomConfig::Save() {
  if (!FFileName.empty()) {
    SaveToFile(FFileName);
  } else if (const WideString name = DefaultFileName(); !name.empty()) {
    SaveToFile(name);
  }
}

}  // namespace qz
