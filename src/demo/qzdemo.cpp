// The main road of the system, as far as it is built, run on the sample data folder: the output
// styles are read from their encrypted files (upgraded where old), the references that the main
// application hands over are read from their items XML, their author lists are parsed into
// person names, and each reference gets the citation field code and bibliography bookmark that
// the add-ins will put into the document.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/addin/QZAddinUtils.h"
#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXUtils.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZItemClasses.h"
#include "model/QZPersonNames.h"
#include "model/QZStyleClasses.h"

namespace fs = std::filesystem;
using namespace qz;

namespace {

void Print(const WideString& text) { std::printf("%s\n", WideToUTF8(text).c_str()); }

// Reads one style file: decrypt, parse, bring the definition up to the current version (an
// older file is written back upgraded), read its properties.
void ShowStyle(const fs::path& file) {
  TStyleConfigFile style;
  try {
    style.LoadFromFile(UTF8ToWide(file.string()));
  } catch (const Exception& e) {
    Print(u"  " + e.Message());
    return;
  }
  Print(Format(u"  %s \"%s\" (version %d%s): %d layer(s), pages joined by \"%s\"",
               {style.Name(), style.Title(), style.Version(),
                WideString(style.IsUpgradePending() ? u", upgraded" : u""),
                style.Layers().Count(), style.PageSeparator()}));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const fs::path samples = argc > 1 ? argv[1] : "samples";

    Print(u"Output styles:");
    std::vector<fs::path> styles;
    for (const auto& e : fs::directory_iterator(samples / "styles")) {
      if (e.path().extension() == ".qzs") styles.push_back(e.path());
    }
    std::sort(styles.begin(), styles.end());
    for (const auto& s : styles) ShowStyle(s);

    Print(u"\nReferences handed over by the main application:");
    TNativeXml xml;
    if (!XmlLoadFromFile(xml, UTF8ToWide((samples / "references.xml").string()), false)) {
      Print(u"  cannot read references.xml");
      return 1;
    }
    TReferences refs(true, true);
    refs.LoadFromXML(xml.Root());
    for (int32_t i = 0; i < refs.Count(); ++i) {
      TReference& ref = *refs.GetItems(i);
      Print(Format(u"  [%d] %s (%d)", {ref.ID(), ref.Title(), ref.Year()}));
      TPersonNames names;
      names.Parse(ref.Author());
      for (int32_t n = 0; n < names.Count(); ++n) {
        const TPersonName& name = names.Names(n);
        Print(u"      author: surname \"" + name.ComposeSurname(false) + u"\", given \"" +
              name.ComposeGivenNames(true) + u"\"");
      }
      const WideString id = GUIDToWideString(ref.UID());
      Print(u"      citation field:" + BuildFieldCode(u"QZ.Ref", id, u""));
      Print(u"      bibliography bookmark: " + GUIDToBookmarkName(ref.UID()));
    }
    return 0;
  } catch (const Exception& e) {
    std::fprintf(stderr, "qzdemo: %s\n", e.what());
    return 1;
  }
}
