// What the tests of the document model share: the stand-in word processor with fixture
// documents, the sample library (samples/references.xml) and the sample styles staged in the
// style folders of a scratch folder, the sample field definitions and name lists in its
// configuration folder, the stand-in main application serving the library, a scripted user
// interface and in-memory message boxes that record what was shown, and the document manager.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "addin/doc/QZAddinDocs.h"
#include "addin/word/WDOleAddinClasses.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "hosts/AddinEnvironment.h"
#include "hosts/ComObjects.h"
#include "hosts/mainapp/MainApplication.h"
#include "model/QZMetaData.h"
#include "testsupport/ScratchFolders.h"
#include "wordstore/WordFixture_test.h"

namespace qz::addin::test {

using namespace qz::hosts::word;
using wordstore::test::U8;

inline std::filesystem::path SamplesDir() {
  return std::filesystem::path(QZ_SOURCE_DIR) / "samples";
}

// The braced UIDs of the sample library, in its order.
inline const char16_t* const kSampleUIDs[] = {
    u"{6F1C2A40-3B5D-4E7A-9C21-0A1B2C3D4E5F}",  // 0 Smith & van der Berg 2019, article
    u"{0B9E8D7C-6A5F-4E3D-8C2B-1A0F9E8D7C6B}",  // 1 Dupont 2021, generic
    u"{A2B3C4D5-E6F7-4801-9A2B-3C4D5E6F7081}",  // 2 Zhang & Li 2020, article
    u"{3D5E7F91-2A4C-4B6D-8E0F-1A3B5C7D9E02}",  // 3 Smith & van der Berg 2019, article
    u"{5B7D9F13-4C6E-4A80-9B2D-3E5F7A9C1B24}",  // 4 Smith 2019, book
    u"{7D9F1B35-6E80-4C2A-8D4F-5A7B9C1E3D46}",  // 5 Smith R. 2019, book section
};

class DocTest : public wordstore::test::WordFixture {
 protected:
  DocTest() {
    namespace fs = std::filesystem;
    const fs::path config(WideToUTF8(GetConfigFolder()));
    fs::create_directories(config);
    for (const char* name : {"FieldDefsSys.dat", "NameTitleList.dat", "NameParticleList.dat"}) {
      fs::copy_file(SamplesDir() / name, config / name, fs::copy_options::overwrite_existing);
    }
    // The readings of CJK names, which the build generates.
    fs::copy_file(fs::path(QZ_DATA_DIR) / "UnicodeMap.dat", config / "UnicodeMap.dat",
                  fs::copy_options::overwrite_existing);
    const fs::path styles(WideToUTF8(CfgFileInfoMatrices[cftStyle]->PathSys()));
    fs::create_directories(styles);
    for (const auto& entry : fs::directory_iterator(SamplesDir() / "styles")) {
      if (entry.path().extension() == ".qzs") {
        fs::copy_file(entry.path(), styles / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
      }
    }
    GetItemMetaDataManager();
    WideString xml;
    LoadLibraryXML(xml);
    Library.LoadFromXML(xml, false);
    MainApp->Library().AddDatabase(u"DB1").LoadFromXML(xml);
    MainApp->Install(Env.Com);
    MainApp->Start();
    QZ_CHECK(qz::hosts::ComQuery<qz::hosts::mainapp::IQZHost>(MainApp->HostObject(),
                                                              qz::hosts::mainapp::IID_IQZHost)
                 ->Internals(Internals)
                 .Succeeded());
  }
  ~DocTest() override {
    Manager.Clear();
    MainApp->Stop();
  }

  static void LoadLibraryXML(WideString& xml) {
    const std::string bytes = qz::test::ReadFileBytes(SamplesDir() / "references.xml");
    xml = UTF8ToWide(bytes);
  }

  // A document of the markup with its session opened and the style loaded, as the add-in does
  // before a command.
  TQZDoc& Open(WideStringView markup, const WideString& style = u"Author-Date") {
    Word = NewDoc(markup);
    TQZDoc& doc = Manager.GetItems(Word);
    doc.NewSession();
    doc.SetQZHost(Internals);
    doc.LoadStyle(style, false);
    return doc;
  }
  // The markup with a bookmark named after each of the words AAA, BBB and CCC just before it,
  // which tests put the cursor at.
  static WideString Mark(WideStringView markup) {
    WideString text(markup);
    for (const WideString word : {u"AAA", u"BBB", u"CCC"}) {
      const size_t at = text.find(word);
      if (at != WideString::npos) text.insert(at, u"{B:" + word + u"}{/B:" + word + u"}");
    }
    return text;
  }
  // Puts the cursor just before the marked word (Mark).
  void CursorBefore(WideStringView word) {
    const int32_t at = Word->Bookmarks()->Item(word)->Start();
    Word->Range(at, at)->Select();
  }
  // Puts the cursor inside the citation field of that position of the reference list.
  void CursorInCitation(TQZDoc& doc, int32_t position) {
    auto field = static_cast<TQZWordField*>(doc.OleDoc().RefFields().CitationFields().Fields(position));
    auto result = field->WordFieldWorker()->Result();
    const int32_t inside = result->Start() + 1;
    Word->Range(inside, inside)->Select();
  }
  // The next command on the document.
  void Command(TQZDoc& doc) {
    doc.NewSession();
    doc.SetQZHost(Internals);
  }

  // The items XML of library references by their positions.
  WideString Refs(std::initializer_list<int> positions) const {
    TFmtReferences list(false, false);
    for (int p : positions) list.AddItemPtr(Library.GetItems(p));
    WideString xml;
    list.SaveToXML(xml);
    return xml;
  }
  static TGUID UID(int position) { return WideStringToGUID(kSampleUIDs[position]); }

  // The visible results of the reference citations, in document order, one per line.
  static std::string Citations(TQZDoc& doc) {
    std::string text;
    TQZOleFields& fields = doc.OleDoc().RefFields().CitationFields();
    for (const auto& field : fields) text += U8(field->Result()) + "\n";
    return text;
  }
  // The visible text of the first bibliography field ("" without one).
  static std::string Bibliography(TQZDoc& doc, TOleFieldType kind = oftBib) {
    TQZOleFormatFields& fields =
        kind == oftBib ? doc.OleDoc().RefFields() : doc.OleDoc().CommentFields();
    if (fields.BibFields().Count() == 0) return "";
    return U8(fields.BibFields().Fields(0)->Result());
  }
  // The boxes shown, one line each: caption, then text.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> lines;
    for (const auto& call : Services.MessageBoxes.Calls) {
      lines.push_back(U8(call.Caption) + ": " + U8(call.Text));
    }
    return lines;
  }

  qz::test::TScratchFolders Folders;
  qz::hosts::TMemoryAddinEnvironment Env;
  std::shared_ptr<qz::hosts::mainapp::TMainApplication> MainApp =
      qz::hosts::mainapp::TMainApplication::Create();
  std::shared_ptr<qz::hosts::mainapp::IQZInternals> Internals;
  TFmtReferences Library{true, false};
  TQZConfigAddinUser Settings;
  qz::hosts::TScriptedUserInterface UI;
  std::shared_ptr<wordstore::TWordStorePolicy> Policy = WordAddinPolicy(&Services.Sleep, false);
  std::shared_ptr<TQZWordEditorInfo> Info = std::make_shared<TQZWordEditorInfo>(Policy);
  TQZDocManager Manager{Info, TQZDocContext{Settings, UI}};
  TRef<IWordDocument> Word;
};

}  // namespace qz::addin::test
