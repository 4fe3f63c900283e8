// Assign copies everything a class saves: for every class of the foundation that publishes
// properties and can be copied, an object with a value of its own in every published property is
// copied into a fresh one and into a used one, and all must save the same.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/addin/QZAddinConsts.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/PublishedAssign.h"
#include "testsupport/ScratchFolders.h"

namespace qz {
namespace {

// The results themselves are no published properties; the add-in compares them as text.
WideString SavedFootnoteResults(TPersistent& object) {
  return test::SavedProperties(object) + dynamic_cast<TQZFootnoteResults&>(object).ToString();
}

void AddFootnotes(TPersistent& object) {
  auto& results = dynamic_cast<TQZFootnoteResults&>(object);
  for (const char16_t* mark : {u"1", u"2"}) {
    TQZFootnoteResult& result = results.Add();
    result.SetNumbering(mark);
    result.SetOutput(u"{\\rtf1 note " + WideString(mark) + u"}");
  }
}

std::vector<test::TAssignCase> Cases() {
  using test::Maker;
  return {
      {"TQZFootnoteResult", Maker<TQZFootnoteResult>()},
      {"TQZFootnoteResults", Maker<TQZFootnoteResults>(), &SavedFootnoteResults, &AddFootnotes},
      {"TQZAShortcut", Maker<TQZAShortcut>()},
      {"TQZAShortcuts", Maker<TQZAShortcuts>()},
      {"TQZTemplateAuthor", Maker<TQZTemplateAuthor>()},
      {"TQZTemplateAuthors", Maker<TQZTemplateAuthors>()},
  };
}

// Settings objects have no copy of their own: the dialogs edit the process's settings object
// and save it. Assign between two of them is the persistent base's error.
const std::set<std::string> kSettings = {"TQZCustomConfig", "TQZConfigSys", "TQZConfigAddinUser",
                                         "TQZConfigTemplateInfo"};

TEST(PublishedAssignTest, ACopySavesWhatTheOriginalSaves) { test::ExpectCopiesSaveAlike(Cases()); }

TEST(PublishedAssignTest, SettingsObjectsAreNotCopied) {
  test::TScratchFolders folders;
  TQZConfigSys sys;
  TQZConfigAddinUser user;
  EXPECT_RAISES_MESSAGE(sys.Assign(TQZConfigSys()), EConvertError,
                        u"Cannot assign a TQZConfigSys to a TQZConfigSys");
  EXPECT_RAISES_MESSAGE(user.Assign(TQZConfigAddinUser()), EConvertError,
                        u"Cannot assign a TQZConfigAddinUser to a TQZConfigAddinUser");
}

TEST(PublishedAssignTest, EveryClassThatPublishesPropertiesIsChecked) {
  test::ExpectEveryPublishingClassIn(std::string(QZ_SOURCE_DIR) + "/src/foundation", Cases(),
                                     kSettings);
}

}  // namespace
}  // namespace qz
