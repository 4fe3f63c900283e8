// The groups XML of a citation is stored in documents, which are outside input. The input is
// UTF-8 text whose root element holds the groups; whatever reads without an error must write
// back to XML that reads again to the same groups and the same text, and a callback that takes
// the groups over must see every group the plain reading made.
//
// The web add-in host reads the same data through its own citations (root "Citation", or
// "Comment" for a comment): the input is also the data of a citation field of each kind, loaded
// into a format system; whatever it loads saves to data that load again to the same groups,
// references and text, and one pooled reference stands for each UID.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzSupport.h"
#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZRtfProducer.h"
#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "platform/SystemFolders.h"
#include "webhost/addin/QZW.WA.Addin.FormatSystem.h"

namespace {

qz::WideString SaveText(const qz::TFmtRefGroups& Groups) {
  auto doc = qz::CreateXmlDocument(u"Citation");
  Groups.SaveXML(doc->Root());
  return qz::XmlSaveToWideString(*doc);
}

int32_t GroupsWithReferences(const qz::TFmtRefGroups& Groups) {
  int32_t count = 0;
  for (qz::TFmtRefGroup* group : Groups) count += group->References().Count() > 0 ? 1 : 0;
  return count;
}

// ----- the web host's citations ------------------------------------------------------------------

using namespace qzw::wa;

// A field that keeps its data in memory.
class TMemoryField final : public oleaddin::TQZOleField {
 public:
  TMemoryField(oleaddin::TQZOleFieldDataProvider* data, qz::TOleFieldType type, qz::WideString stored)
      : TQZOleField(data, type), FStored(std::move(stored)) {}
  qz::WideString ReadCode() override { return {}; }
  qz::WideString ReadData() override { return FStored; }
  int32_t ReadIndex() override { return 1; }
  void WriteData(const qz::WideString& data) override { FStored = data; }
  void ChangeID(const qz::WideString&, const qz::WideString&) override {}
  void GetFieldFont(qz::WideString& name, double& size) override {
    name.clear();
    size = 0;
  }
  void Unlink() override {}
  const qz::WideString& Stored() const noexcept { return FStored; }

 private:
  qz::WideString FStored;
};

// A document without an editor behind it.
class TMemoryDocument final : public oleaddin::TQZOleDocument {
 public:
  TMemoryDocument() : TQZOleDocument(nullptr, nullptr, nullptr) {}
  void AfterFieldCreated(qz::TOleFieldType, qz::TOleFieldPos, const oleaddin::TOleWorker&,
                         oleaddin::TQZOleField&) override {}
  oleaddin::TOleWorker GetFieldRange(qz::TOleFieldType, qz::TOleFieldPos) override { return nullptr; }
  std::unique_ptr<oleaddin::TQZOleField> InsertFieldAt(qz::TOleFieldType type,
                                                       const oleaddin::TOleWorker&) override {
    return std::make_unique<TMemoryField>(&FieldData(), type, qz::WideString());
  }
  oleaddin::TQZOleFieldClass GetFieldClass() override {
    return [](oleaddin::TQZOleFieldDataProvider* data, qz::TOleFieldType type) {
      return std::unique_ptr<oleaddin::TQZOleField>(new TMemoryField(data, type, {}));
    };
  }
  qz::WideString GetDocID(const oleaddin::TOleWorker&) const override { return u"fuzz"; }
  void CollectAllFields(oleaddin::TQZOleFields&) override {}
  bool GetIsValid() override { return true; }
  qz::TQZCustomProducerClass GetProducerClass() override { return &qz::TQZRtfProducerEx::Create; }
  void RestoreTempBookmark(const qz::WideString&) override {}
  void SaveTempBookmark(const qz::WideString&) override {}
  bool InsertRTF(const qz::RawByteString&) override { return false; }
  qz::WideString ReadDocVarible(const qz::WideString&) override { return {}; }
  void WriteDocVarible(const qz::WideString&, const qz::WideString&) override {}
};

class TMemoryEnvironment final : public addin::IFormatSystemEnvironment {
 public:
  bool GetEnumerated() override { return true; }
  bool GetLiveFormat() override { return true; }
  oleaddin::TQZOleDocument* GetOleDoc() override { return Doc.get(); }
  qz::TStyleConfigFile* GetStyle() override { return &Style; }
  void SetCitationUpdating(bool) override {}
  void Enumerate(bool) override {}
  void FullFormatDocument() override {}
  qz::IProgress* GetProgress() override { return nullptr; }
  void BrokenCitationDetected(addin::TCitation*) override {}
  host::IHostManager* GetHostManager() override { return nullptr; }

  std::unique_ptr<TMemoryDocument> Doc = oleaddin::TQZOleDocument::New<TMemoryDocument>();
  qz::TStyleConfigFile Style;
};

// The data loaded as a citation of the kind: the groups' and references' counts and the data
// saved from them (empty when nothing was saved).
struct TLoaded {
  int32_t Groups = 0;
  int32_t Refs = 0;
  qz::WideString Saved;
};

TLoaded LoadCitation(const qz::WideString& data, qz::TOleFieldType type) {
  TMemoryEnvironment env;
  addin::TFormatSystem system(&env, type == qz::oftComment ? addin::CmtCitationManagerClass()
                                                           : addin::RefCitationManagerClass());
  oleaddin::TQZOleField* field = system.CitationMgr().FormatFields().CitationFields().Add(
      std::make_unique<TMemoryField>(&env.Doc->FieldData(), type, data));
  addin::TCitation* citation = system.CitationMgr().AddCitation(field);
  TLoaded loaded{citation->Groups().Count(), citation->Groups().RefCount(), {}};
  // One pooled reference per UID, each group registered once in the system's list.
  qz::fuzz::Check(system.GroupMgr().Groups().Count() == loaded.Groups);
  for (const qz::TFmtRefGroup* group : citation->Groups()) {
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      qz::fuzz::Check(system.AddinRefs().Find(group->References().Items(i)->UID()) ==
                      group->References().Items(i));
    }
  }
  citation->SaveData();
  const qz::WideString& stored = static_cast<TMemoryField*>(field)->Stored();
  if (stored != data) loaded.Saved = stored;
  return loaded;
}

void CheckWebCitation(const qz::WideString& text) {
  for (const qz::TOleFieldType type : {qz::oftCitation, qz::oftComment}) {
    const TLoaded first = LoadCitation(text, type);
    if (first.Saved.empty()) continue;
    const TLoaded again = LoadCitation(first.Saved, type);
    qz::fuzz::Check(again.Groups == first.Groups && again.Refs == first.Refs);
    qz::fuzz::Check(again.Saved.empty() || again.Saved == first.Saved);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  using fuzz::Check;
  // No definition files and no readings table: every item gets the null template, and a CJK
  // name without a translated twin raises the table's error.
  static const bool folders = [] {
    auto fixed = std::make_unique<platform::TFixedSystemFolders>();
    fixed->FAppData = "/nonexistent/qz-groups-fuzz";
    fixed->FModuleFileName = "/nonexistent/qz-groups-fuzz/bin/fuzz";
    platform::ProcessSystemFolders.Set(std::move(fixed));
    return true;
  }();
  static_cast<void>(folders);

  const WideString text = UTF8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckWebCitation(text);
  TNativeXml doc;
  TFmtRefGroupStore groups;
  try {
    XmlLoadFromWideString(doc, text);
    groups.LoadXML(doc.Root());
  } catch (const Exception&) {
    return 0;
  }
  for (TFmtRefGroup* group : groups) {
    const TFmtRefGroupList& shared = group->GroupsOfRefs();
    // Every group lists itself among the groups of its own references.
    Check(group->References().Count() == 0 ||
          std::find(shared.begin(), shared.end(), group) != shared.end());
  }

  // The same reading through a callback.
  TFmtRefGroupStore taken;
  TFmtRefGroups plain;
  plain.LoadXML(doc.Root(), [&](std::unique_ptr<TFmtRefGroup> Group, TXmlNode Node, TObject*) {
    Group->References().LoadFromXML(XmlNodeFindChild(Node, u"References"));
    taken.Add(std::move(Group));
  });
  Check(plain.Count() == 0 && taken.Count() == groups.Count() &&
        taken.RefCount() == groups.RefCount());

  const WideString xml = SaveText(groups.View());
  Check(SaveText(taken.View()) == xml);
  TNativeXml again;
  XmlLoadFromWideString(again, xml);
  TFmtRefGroupStore reread;
  reread.LoadXML(again.Root());
  Check(reread.Count() == GroupsWithReferences(groups.View()) &&
        reread.RefCount() == groups.RefCount());
  Check(SaveText(reread.View()) == xml);
  return 0;
}
