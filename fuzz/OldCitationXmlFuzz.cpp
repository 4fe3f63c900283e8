// Documents of the first generation keep their citations as XML in a field's Data, which anyone
// may have written. The input is read as UTF-16LE code units (a last odd byte is dropped) and
// becomes the Data of a citation field; the story is then upgraded as the add-in upgrades it,
// with no library to match against, and with the pinyin readings table in the user's
// configuration folder, as the installed product has it. The system's own exceptions are
// refusals the add-in reports; nothing else may fail. A field holding first-generation data
// becomes a citation of the current storage whose groups read back; any other field keeps its
// code and Data.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ScratchFolders.h"
#include "addin/word/WDUpgeadeWordDoc.h"
#include "base/QZScopeGuard.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/xml/QZXXml.h"
#include "hosts/word/WordApplication.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  using namespace qz::hosts;
  using namespace qz::hosts::word;
  using namespace qz;
  static const bool folders = (fuzz::ScratchFoldersWithPinyinTable("qz-old-citation-fuzz"), true);
  static_cast<void>(folders);
  static TMemoryClipboard clipboard;
  static const auto app = CreateWordApplication({.Clipboard = clipboard});
  const WideString text = fuzz::Utf16LEText(data, size);

  auto doc = app->Documents()->Add();
  auto close = OnScopeExit([&doc] { doc->Close(wdDoNotSaveChanges); });
  BuildWordDocument(*doc, u"See {F| ADDIN QZ.Ref|(old)}.¶");
  auto field = doc->Fields()->Item(1);
  field->SetData(text);

  const bool old = addin::TUpgradeWordDoc::IsQZ1FieldData(text);
  try {
    addin::TUpgradeWordDoc converter(doc, {});
    converter.UpgradeStory(*doc->Content());
    fuzz::Check(converter.Modified() == old);
    if (!old) {
      fuzz::Check(field->Data() == text);
      fuzz::Check(field->Code()->Text() == u" ADDIN QZ.Ref");
      return 0;
    }
    WideString id, rest, normCode, kind;
    fuzz::Check(ParseFieldCode(field->Data(), id, rest, normCode, kind));
    fuzz::Check(field->Code()->Text() == normCode);
    auto xml = CreateXmlDocument(u"x");
    XmlLoadFromWideString(*xml, rest);
    TFmtRefGroupStore groups;
    groups.LoadXML(xml->Root());
  } catch (const Exception&) {
    // a refusal the add-in reports to the user
  }
  return 0;
}
