// Name fields come from references, which are outside input. The input is read as UTF-16LE code
// units (a last odd byte is dropped), parsed as a name list and as single names in both orders
// and under both initial rules, and every composed form, comparison and the pinyin translation
// is run over the result; what they answer must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "ScratchFolders.h"
#include "base/QZBuildProfile.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "model/QZCfgTermList.h"
#include "model/QZPersonNames.h"
#include "model/QZPinyin.h"

namespace {

using namespace qz;

// A configuration folder of our own with a few titles, particles and readings.
void SetUpConfigFolder() {
  const WideString config = fuzz::ScratchConfigFolder("qzname");
  const bool written =
      SaveUTF8File(config + u"NameTitleList.dat", u"Dr.\r\nJr.\r\nProf.\r\nSir", false) &&
      SaveUTF8File(config + u"NameParticleList.dat", u"van\r\nvan der\r\nde\r\nde la\r\nvon\r\nd'",
                   false) &&
      SaveUTF8File(config + u"UnicodeMap.dat",
                   u"738B (wang2)\r\n5C0F (xiao3)\r\n660E (ming2)\r\n4E2D (zhong1,zhong4)\r\n"
                   u"5B89 (an1)\r\n6B27 (ou1)\r\n9633 (yang2)\r\n674E (li3)\r\n7EA2 (hong2)\r\n"
                   u"4E91 ()\r\n3042 (a1)",
                   true);
  if (!written) std::abort();
}

using fuzz::Check;

void Compose(TPersonName& name) {
  Check(name.GivenNameCount() >= 0 && name.GivenNameCount() <= 4);
  for (int32_t i = 0; i < name.GivenNameCount(); ++i) Check(!name.GivenNames(i).empty());
  (void)name.ComposeAll();
  (void)name.ComposeSurname(true);
  (void)name.ComposeSurname(false);
  (void)name.ComposeGivenNames(true);
  (void)name.ComposeGivenNames(false);
  (void)name.ComposeGivenNames(u"-");
  for (const char16_t* sep : {u". ", u".", u" ", u"", u".-", u"-"}) {
    (void)name.ComposeGivenNamesAbbrev(sep);
  }
  (void)name.ComposeGivenNamePinyin();
  TPersonName copy;
  copy.Assign(name);
  Check(copy.SameTo(name));
  for (int32_t initialLen = -1; initialLen <= 4; ++initialLen) {
    Check(TPersonName::Match(name, copy, initialLen));
  }
}

void RunList(const WideString& text) {
  TPersonNames names;
  const int32_t count = names.Parse(text);
  Check(count == names.Count());
  for (int32_t i = 0; i < count; ++i) Compose(names.Names(i));

  TPersonNames copy;
  copy.Assign(names);
  Check(copy.SameTo(names));
  const WideString stored = copy.FormatInternal();
  TPersonNames again;
  again.Parse(stored);
  for (int32_t i = 0; i < again.Count(); ++i) Compose(again.Names(i));
  for (int32_t initialLen = -1; initialLen <= 4; ++initialLen) {
    for (const int32_t n : {-1, 0, 1, 2, count, count + 1}) {
      Check(names.Like(names, n, initialLen));
      (void)names.Like(again, n, initialLen);
      (void)again.Like(names, n, initialLen);
    }
  }
  try {
    (void)TranslateNamesToPinyin(text);
  } catch (const EPinyinMapError&) {
    std::abort();  // the table is there
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (SetUpConfigFolder(), true);
  (void)ready;
  const WideString text = fuzz::Utf16LEText(data, size);

  for (const TBuildProfile profile :
       {TBuildProfile::bpWordAddinX64, TBuildProfile::bpWordAddinX86}) {
    SetBuildProfile(profile);
    RunList(text);
    for (const bool surnameFirst : {false, true}) {
      TPersonName name;
      const bool found = name.Parse(text, surnameFirst);
      if (!found) Check(name.Surname().empty() && name.GivenNameCount() == 0);
      Compose(name);
      (void)name.FormatInternal();
    }
  }
  SetBuildProfile(TBuildProfile::bpWordAddinX64);
  return 0;
}
