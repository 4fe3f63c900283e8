// The benchmark documents of the add-ins' Format command, made in the stand-in word processor:
// one citation field per citation of the generated document (CitationDocument.h), each with its
// stored data in a document variable, as an add-in leaves them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <map>
#include <vector>

#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXUtils.h"
#include "foundation/xml/QZXXml.h"
#include "hosts/word/WordApplication.h"
#include "testsupport/CitationDocument.h"

namespace qz::bench {

// The folders a format reads in the scratch folders: the Unicode map in the configuration folder,
// the numbered and the author-year sample styles in the system style folder, and the reference
// field definitions.
inline void StageFormatFolders() {
  namespace fs = std::filesystem;
  if (!WideForceDirectories(GetConfigFolder())) std::abort();
  fs::copy_file(QZ_UNICODE_MAP_FILE, WideToUTF8(GetConfigFolder()) + "UnicodeMap.dat",
                fs::copy_options::overwrite_existing);
  const fs::path styles(WideToUTF8(CfgFileInfoMatrices[cftStyle]->PathSys()));
  fs::create_directories(styles);
  for (const char* name : {"Numbered", "Author-Date"}) {
    fs::copy_file(fs::path(QZ_SOURCE_DIR) / "samples" / "styles" / (std::string(name) + ".qzs"),
                  styles / (std::string(name) + ".qzs"), fs::copy_options::overwrite_existing);
  }
  PrepareCitationMetaData();
}

// Makes the documents of one word processor; the stored data of N references' citations are
// worked out once per N.
class TCitationWordDocuments {
 public:
  hosts::word::TRef<hosts::word::IWordDocument> NewDocument(hosts::word::IWordApplication& App, int64_t N) {
    auto& data = FData[N];
    if (data.empty()) {
      TCitationDocument document(
          TCitationDocumentOptions{.References = static_cast<int32_t>(N), .Seed = 42});
      for (const auto& groups : document.Citations()) {
        TNativeXml xml("Citation");
        groups->SaveXML(xml.Root());
        data.push_back(XmlSaveToWideString(xml));
      }
    }
    WideString markup = u"Text";
    std::vector<WideString> ids;
    for (size_t i = 0; i < data.size(); ++i) {
      ids.push_back(CreateGUIDString());
      markup += u" word {F| ADDIN QZ.Ref." + ids.back() + u"|x}";
    }
    markup += u" {B:End}{/B:End}end.¶";
    auto doc = App.Documents()->Add();
    hosts::word::BuildWordDocument(*doc, markup);
    for (size_t i = 0; i < data.size(); ++i) {
      doc->Variables()->Add(u"QZ.Ref" + ids[i], u" ADDIN QZ.Ref." + ids[i] + data[i]);
    }
    return doc;
  }

 private:
  std::map<int64_t, std::vector<WideString>> FData;
};

}  // namespace qz::bench
