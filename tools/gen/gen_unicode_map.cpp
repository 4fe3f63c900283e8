// Writes "UnicodeMap.dat", the readings table of the pinyin translator, for the CJK characters
// U+4E00 to U+9FA5. Each line is the character's code in four upper-case hexadecimal digits, a
// blank, and the reading in parentheses: the syllable and its tone digit as ICU's "Han-Latin"
// and "Latin-NumericPinyin" transliterators give them ("4E2D (zhong1)"); a syllable of the
// neutral tone, which the transliterators leave without a digit, takes the digit 5, since the
// reader drops the last character of every reading as its tone. A character whose transliteration
// is not one syllable of Latin letters gets no line. Lines end in CR LF; the file is encrypted
// with the data key of this build.
//
// Usage:
//   gen_unicode_map <output file>          writes the table
//   gen_unicode_map --check <table file>   reads the table back through the pinyin translator
//                                          from a scratch configuration folder and checks a few
//                                          names; exit status 0 when all is well
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/QZXBase.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/QZPinyin.h"
#include "platform/SystemFolders.h"
#include "base/QZProcessObject.h"

namespace {

using qz::WideChar;
using qz::WideString;

constexpr WideChar kFirst = 0x4E00;
constexpr WideChar kLast = 0x9FA5;

bool IsSyllableLetter(WideChar C) { return (C >= u'a' && C <= u'z') || C == 0x00FC; }  // ü

// The reading of one syllable with its tone digit, or empty when the text is no such syllable.
WideString Reading(const icu::UnicodeString& Latin) {
  const WideString text(reinterpret_cast<const WideChar*>(Latin.getBuffer()),
                        static_cast<size_t>(Latin.length()));
  size_t letters = 0;
  while (letters < text.size() && IsSyllableLetter(text[letters])) ++letters;
  if (letters == 0) return {};
  if (letters == text.size()) return text + u'5';
  if (letters + 1 == text.size() && text.back() >= u'1' && text.back() <= u'4') return text;
  return {};
}

int Generate(const std::string& Output) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> toPinyin(icu::Transliterator::createInstance(
      "Han-Latin; Latin-NumericPinyin", UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !toPinyin) {
    std::fprintf(stderr, "gen_unicode_map: no Han-Latin transliterator: %s\n", u_errorName(status));
    return 1;
  }
  WideString table;
  int lines = 0;
  int skipped = 0;
  for (uint32_t code = kFirst; code <= kLast; ++code) {
    icu::UnicodeString text(static_cast<UChar>(code));
    toPinyin->transliterate(text);
    const WideString reading = Reading(text);
    if (reading.empty()) {
      ++skipped;
      continue;
    }
    table += qz::IntToHex(code, 4) + u" (" + reading + u")\r\n";
    ++lines;
  }
  std::filesystem::create_directories(std::filesystem::path(Output).parent_path());
  if (!qz::SaveUTF8File(qz::SysPathToWide(Output), table, true)) {
    std::fprintf(stderr, "gen_unicode_map: cannot write %s\n", Output.c_str());
    return 1;
  }
  std::printf("gen_unicode_map: %d readings written to %s, %d characters without one\n", lines,
              Output.c_str(), skipped);
  return 0;
}

int Check(const std::string& Table) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/qz-unicode-map-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path scratch(pattern);
  auto folders = std::make_unique<platform::TFixedSystemFolders>();
  folders->FAppData = (scratch / "appdata").string();
  folders->FModuleFileName = (scratch / "bin" / "gen_unicode_map").string();
  platform::ProcessSystemFolders.Set(std::move(folders));
  const fs::path config = scratch / "appdata" / "Bibrix" / "Config";
  fs::create_directories(config);
  fs::copy_file(Table, config / "UnicodeMap.dat");

  struct Case {
    const char16_t* Names;
    const char16_t* Pinyin;
  };
  const Case cases[] = {
      {u"王小明; Smith, John", u"Wang, Xiaoming;Smith, John"},
      {u"欧阳, 娜", u"Ouyang, Na"},
      {u"张三", u"Zhang, San"},
      {u"西安", u"Xi, An"},
      {u"\"中国科学\"", u"\"Zhong Guo Ke Xue\""},
  };
  int failures = 0;
  try {
    if (qz::GetPinyinTranslator().Count() < 20000) {
      std::fprintf(stderr, "gen_unicode_map: only %d readings\n",
                   qz::GetPinyinTranslator().Count());
      ++failures;
    }
    for (const Case& c : cases) {
      const WideString pinyin = qz::TranslateNamesToPinyin(c.Names);
      if (pinyin != c.Pinyin) {
        std::fprintf(stderr, "gen_unicode_map: %s gives %s, not %s\n",
                     qz::WideToUTF8(c.Names).c_str(), qz::WideToUTF8(pinyin).c_str(),
                     qz::WideToUTF8(c.Pinyin).c_str());
        ++failures;
      }
    }
  } catch (const qz::Exception& e) {
    std::fprintf(stderr, "gen_unicode_map: %s\n", e.what());
    ++failures;
  }
  qz::ResetProcessObjects();
  fs::remove_all(scratch);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return Generate(argv[1]);
  if (argc == 3 && std::string(argv[1]) == "--check") return Check(argv[2]);
  std::fprintf(stderr, "usage: gen_unicode_map <output file> | --check <table file>\n");
  return 2;
}
