// The main road of the system, as far as it is built, run on the sample data folder: the data
// files of the main application (field definitions, name lists, the pinyin table) are put where
// the formatter reads them, the references that the main application hands over are read from
// their items XML and the citations of a sample document from its stored groups, and the whole
// document is formatted with each sample output style as the add-ins format it: bibliography
// with its sort, numbers and ambiguity marks, citations in document order, footnotes for a
// footnote style, and the proofread report. For each style the plain citation texts are shown
// and one RTF document holding citations, bibliography and report is written.
//
//   qzdemo [SAMPLES [OUTPUT]]    SAMPLES defaults to "samples", OUTPUT to "qzdemo-output"
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZStyleClasses.h"
#include "tools/fmtroad/QZFmtRoad.h"
#include "tools/fmtroad/QZFmtRoadData.h"
#include "tools/fmtroad/QZFmtRoadProgress.h"

namespace fs = std::filesystem;
using namespace qz;
using namespace qz::tools::fmtroad;

namespace {

void Print(const WideString& text) { std::printf("%s\n", WideToUTF8(text).c_str()); }

void LoadXml(TNativeXml& Xml, const fs::path& File) {
  if (!XmlLoadFromFile(Xml, UTF8ToWide(File.string()), false)) {
    throw EInOutError(u"Cannot read " + UTF8ToWide(File.string()));
  }
}

// Formats the sample document with one style and writes its RTF document into Output.
void FormatWithStyle(const fs::path& Samples, const fs::path& StyleFile, const fs::path& Output) {
  TStyleConfigFile style;
  style.LoadFromFile(UTF8ToWide(StyleFile.string()));
  TFmtRoadDocument document;
  TNativeXml library;
  LoadXml(library, Samples / "references.xml");
  document.LoadLibrary(library.Root());
  TNativeXml stored;
  LoadXml(stored, Samples / "document.xml");
  document.LoadCitations(stored.Root());

  TTerminalProgress progress(std::cerr);
  TFmtPassSettings settings;
  settings.Context.Progress = &progress;
  TFmtRoad road(document, style, settings);
  road.Run();
  progress.Close();

  Print(u"\nStyle \"" + style.Title() + u"\" (" + style.Subject() + u"):");
  for (int32_t i = 0; i < road.CitationCount(); ++i) {
    const TFmtPassCitationResult& result = road.CitationResult(i);
    Print(Format(u"  %2d. %s", {i + 1, result.Text}));
    for (size_t k = 0; k < result.FootnoteTexts.size(); ++k) {
      Print(u"        " + result.Footnotes.Items(static_cast<int>(k)).Numbering() + u" " +
            result.FootnoteTexts[k]);
    }
  }
  const fs::path file = Output / (StyleFile.stem().string() + ".rtf");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << road.DocumentRtf();
  out.close();
  if (!out) throw EInOutError(u"Cannot write " + UTF8ToWide(file.string()));
  const WideString parts = road.FootnoteStyle()             ? u"Citations as footnotes"
                           : road.BibliographyRtf().empty() ? u"Citations"
                                                            : u"Citations, bibliography";
  Print(u"  " + parts + u" and proofread report in one RTF document: " +
        UTF8ToWide(fs::absolute(file).lexically_normal().string()));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const fs::path samples = argc > 1 ? argv[1] : "samples";
    const fs::path output = argc > 2 ? argv[2] : "qzdemo-output";
    fs::create_directories(output);

    // The main application's data files, where the formatter reads them during the run.
    TFmtRoadData data({samples / "FieldDefsSys.dat", samples / "NameTitleList.dat",
                       samples / "NameParticleList.dat", fs::path(QZ_UNICODE_MAP_FILE)});
    if (!data.LoadFieldDefs()) {
      Print(u"(the sample field definitions do not read with this build's key: built-in ones)");
    }

    std::vector<fs::path> styles;
    for (const auto& e : fs::directory_iterator(samples / "styles")) {
      if (e.path().extension() == ".qzs") styles.push_back(e.path());
    }
    std::sort(styles.begin(), styles.end());
    Print(u"The sample document (" + UTF8ToWide((samples / "document.xml").string()) +
          u") formatted with each sample style:");
    for (const fs::path& style : styles) FormatWithStyle(samples, style, output);
    return 0;
  } catch (const Exception& e) {
    std::fprintf(stderr, "qzdemo: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qzdemo: %s\n", e.what());
    return 1;
  }
}
