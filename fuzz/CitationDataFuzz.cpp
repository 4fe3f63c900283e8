// The stored data of a citation come with the document, which anyone may have written. The input
// is read as UTF-16LE code units (a last odd byte is dropped) and becomes the stored data of a
// reference citation and of a comment citation of a document; the document is enumerated as the
// add-in enumerates it before a command. Nothing may fail: each field becomes one citation, which
// either has groups (and the groups of what it saves read back alike) or is a broken citation the
// document knows of.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "addin/doc/QZAddinDocs.h"
#include "addin/word/WDOleAddinClasses.h"
#include "hosts/UserInterface.h"
#include "hosts/word/WordApplication.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  using namespace qz::hosts;
  using namespace qz::hosts::word;
  using namespace qz;
  using namespace qz::addin;
  static TMemoryClipboard clipboard;
  static const auto app = CreateWordApplication({.Clipboard = clipboard});
  static TQZConfigAddinUser settings;
  static TScriptedUserInterface ui;
  static const auto info = std::make_shared<TQZWordEditorInfo>(WordAddinPolicy(nullptr, false));
  const WideString text = fuzz::Utf16LEText(data, size);

  const WideString ref = u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
  const WideString cmt = u"{11111111-2222-3333-4444-555555555555}";
  auto doc = app->Documents()->Add();
  BuildWordDocument(*doc, u"See {F| ADDIN QZ.Ref." + ref + u"|(old)} and {F| ADDIN QZ.Cmt." + cmt +
                              u"|note}.¶");
  doc->Variables()->Add(u"QZ.Ref" + ref, u" ADDIN QZ.Ref." + ref + text);
  doc->Variables()->Add(u"QZ.Cmt" + cmt, u" ADDIN QZ.Cmt." + cmt + text);
  {
    TQZDocManager manager(info, TQZDocContext{settings, ui});
    TQZDoc& model = manager.GetItems(doc);
    model.NewSession();
    model.Enumerate(true);
    for (TFormatManager* kind : {&model.RefMgr(), &model.CommentMgr()}) {
      TCitationManager& citations = kind->CitationMgr();
      fuzz::Check(citations.Count() == 1);
      TCitation& citation = *citations.Items(0);
      const int32_t groups = citation.Groups().Count();
      if (groups == 0) {
        fuzz::Check(model.HasBrokenCitation());
        continue;
      }
      citation.SaveData();
      citation.LoadData();
      fuzz::Check(citation.Groups().Count() == groups);
    }
  }
  doc->Close(wdDoNotSaveChanges);
  return 0;
}
