// The groups XML of a citation is stored in documents, which are outside input. The input is
// UTF-8 text whose root element holds the groups; whatever reads without an error must write
// back to XML that reads again to the same groups and the same text, and a callback that takes
// the groups over must see every group the plain reading made.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzSupport.h"
#include "formatter/QZFmtRefGroups.h"
#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "platform/SystemFolders.h"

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
