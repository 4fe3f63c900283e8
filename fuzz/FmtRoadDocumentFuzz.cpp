// A stored document (the citations with their groups XML) is outside input. Whatever reads
// must give a document whose groups are numbered by position and hold references, whose
// citations list only the document's groups, and whose mirrors (with or without pages) each
// follow a main group that comes earlier and is no mirror itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzSupport.h"
#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "platform/SystemFolders.h"
#include "tools/fmtroad/QZFmtRoadDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  using namespace qz::tools::fmtroad;
  using fuzz::Check;
  // No definition files and no readings table, as in the groups XML target.
  static const bool folders = [] {
    auto fixed = std::make_unique<platform::TFixedSystemFolders>();
    fixed->FAppData = "/nonexistent/qz-road-fuzz";
    fixed->FModuleFileName = "/nonexistent/qz-road-fuzz/bin/fuzz";
    platform::ProcessSystemFolders.Set(std::move(fixed));
    return true;
  }();
  static_cast<void>(folders);

  const WideString text = UTF8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  TFmtRoadDocument document;
  try {
    TNativeXml doc;
    XmlLoadFromWideString(doc, text);
    document.LoadCitations(doc.Root());
  } catch (const Exception&) {
    // What was read before the error stays, and must be as sound as a whole document.
  }
  TFmtRefGroupStore& groups = document.Groups();
  for (int32_t i = 0; i < groups.Count(); ++i) {
    Check(groups.Items(i)->Index() == i && groups.Items(i)->References().Count() > 0);
  }
  for (int32_t c = 0; c < document.CitationCount(); ++c) {
    TFmtRoadCitation& citation = document.Citations(c);
    for (TFmtRefGroup* group : citation.Groups()) {
      Check(groups.IndexOf(group) >= 0 && group->Citation() == &citation);
    }
    citation.RestoreExtras();
  }
  for (const bool footnotes : {false, true}) {
    document.MarkMirrorGroups(footnotes);
    for (TFmtRefGroup* group : groups) {
      if (!group->IsMirror()) continue;
      const TFmtRefGroup* main = group->MirrorMain();
      Check(main != nullptr && !main->IsMirror() && main->Index() < group->Index());
      Check(!footnotes || main->PageNumber() == group->PageNumber());
    }
  }
  return 0;
}
