// Writes the items XML of a generated library for qzfmtbench: the seeded mix of the citation
// benchmark (testsupport/CitationDocument.h: journal articles, books, chapters, theses and web
// pages; 1 to 12 authors, about a third with Chinese names; repeated author lists and years), or
// one reference with a given number of authors.
//
//   qzfmtgen --n N [--seed S] --out ITEMS.xml
//   qzfmtgen --authors A [--seed S] --out ITEMS.xml
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "base/QZXBase.h"
#include "formatter/QZFmtReferences.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "testsupport/CitationDocument.h"
#include "testsupport/ScratchFolders.h"

using namespace qz;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qzfmtgen --n N [--seed S] --out ITEMS.xml\n"
               "       qzfmtgen --authors A [--seed S] --out ITEMS.xml\n");
  return 2;
}

// One journal article by A authors, Western and Chinese names mixed.
void AddManyAuthors(TFmtReferences& Refs, int32_t A, uint32_t Seed) {
  static const char16_t* const kSurnames[] = {u"Smith",    u"Garcia", u"Müller", u"Rossi",
                                              u"Kowalski", u"Tanaka", u"Nguyen", u"Silva"};
  static const char16_t kChinese[] = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭";
  std::mt19937 random(Seed);
  WideString authors;
  for (int32_t k = 0; k < A; ++k) {
    if (k > 0) authors += u"; ";
    if (random() % 3 == 0) {
      authors += kChinese[random() % (std::size(kChinese) - 1)];
      authors += kChinese[random() % (std::size(kChinese) - 1)];
    } else {
      authors += kSurnames[random() % std::size(kSurnames)];
      authors += u", ";
      authors += static_cast<WideChar>(u'A' + random() % 26);
      authors += u".";
    }
  }
  auto ref = MakeItem<TFmtReference>();
  ref->SetID(1);
  ref->SetUID(WideStringToGUID(u"{00000001-0000-4000-8000-000000000000}"));
  ref->SetMetaTemplateName(u"Journal Article");
  ref->SetTitle(u"Observation of a new particle in a large collaboration");
  ref->SetAuthor(authors);
  ref->SetYear(2012);
  ref->SetValues(u"_journal", u"Physics Letters B");
  ref->SetValues(u"_volume", u"716");
  ref->SetValues(u"_pages", u"1-29");
  Refs.AddItem(ref);
}

}  // namespace

int main(int argc, char** argv) {
  int32_t n = -1;
  int32_t authors = -1;
  uint32_t seed = 42;
  std::string out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--n") == 0) {
      n = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--authors") == 0) {
      authors = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    } else if (std::strcmp(argv[i], "--out") == 0) {
      out = argv[i + 1];
    } else {
      return Usage();
    }
  }
  if (out.empty() || (n < 0) == (authors < 0)) return Usage();
  try {
    // The generator's field definitions live in the process's metadata manager, which reads
    // the configuration folder: a scratch one.
    test::TScratchFolderNames names;
    names.Module = "bin/qzfmtgen";
    names.ModuleIsLibrary = false;
    test::TScratchFolders folders(names);
    if (!WideForceDirectories(GetConfigFolder())) return 1;
    bench::PrepareCitationMetaData();
    WideString xml;
    if (n >= 0) {
      bench::TCitationDocument document(
          bench::TCitationDocumentOptions{.References = n, .Seed = seed, .RecitedEvery = 0});
      document.References().SaveToXML(xml);
    } else {
      TFmtReferences refs(true, false);
      AddManyAuthors(refs, authors, seed);
      refs.SaveToXML(xml);
    }
    if (!SaveUTF8File(UTF8ToWide(out), xml, false)) {
      std::fprintf(stderr, "qzfmtgen: cannot write %s\n", out.c_str());
      return 1;
    }
    return 0;
  } catch (const Exception& e) {
    std::fprintf(stderr, "qzfmtgen: %s\n", e.what());
    return 1;
  }
}
