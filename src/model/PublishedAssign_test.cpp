// Assign copies everything a class saves: for every class of the model that publishes properties,
// an object with a value of its own in every published property (nested objects and collection
// items included) is copied into a fresh one, and both must save the same. The dialogs edit
// copies of styles through Assign; a property that a copy loses is lost at the next save.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/ModelTestEnv_test.h"
#include "model/QZStyleClasses.h"
#include "testsupport/FixedClock.h"
#include "testsupport/PublishedAssign.h"

namespace qz {
namespace {

// The whole file: the description part too, whose values are no published properties.
WideString SavedStyleFile(TPersistent& object) {
  WideString text;
  dynamic_cast<TStyleConfigFile&>(object).SaveToString(text, u"Style");
  return text;
}

// Every description value of the file, each a text of its own.
void Describe(TPersistent& object) {
  auto& style = dynamic_cast<TStyleConfigFile&>(object);
  using TSetter = void (TIndependentConfigFile::*)(const WideString&);
  int n = 0;
  for (TSetter set : {&TIndependentConfigFile::SetCategory, &TIndependentConfigFile::SetCreator,
                      &TIndependentConfigFile::SetData, &TIndependentConfigFile::SetDependedModule,
                      &TIndependentConfigFile::SetMemo, &TIndependentConfigFile::SetSource,
                      &TIndependentConfigFile::SetSubject, &TIndependentConfigFile::SetTitle}) {
    (style.*set)(u"Description " + IntToStr(++n));
  }
}

std::vector<test::TAssignCase> Cases() {
  using test::Maker;
  return {
      {"TQZStyleFont", Maker<TQZStyleFont>()},
      {"TQZStyleText", Maker<TQZStyleText>()},
      {"TQZStyleLayoutParagraph", Maker<TQZStyleLayoutParagraph>()},
      {"TQZStyleLayout", Maker<TQZStyleLayout>()},
      {"TQZStyleDependence", Maker<TQZStyleDependence>()},
      {"TQZStyleDependences", Maker<TQZStyleDependences>()},
      {"TQZStyleTemplateField", Maker<TQZStyleTemplateField>()},
      {"TQZStyleTemplateFields", Maker<TQZStyleTemplateFields>()},
      {"TQZStyleTemplate", Maker<TQZStyleTemplate>()},
      {"TQZStyleTemplates", Maker<TQZStyleTemplates>()},
      {"TQZStyleAuthorSeparator", Maker<TQZStyleAuthorSeparator>()},
      {"TQZStyleAuthorAbbrev", Maker<TQZStyleAuthorAbbrev>()},
      {"TQZStyleKeepLastAuthor", Maker<TQZStyleKeepLastAuthor>()},
      {"TQZStyleAuthorLists", Maker<TQZStyleAuthorLists>()},
      {"TQZStyleAmbiguousSetting", Maker<TQZStyleAmbiguousSetting>()},
      {"TQZStyleDualLanguageSetting", Maker<TQZStyleDualLanguageSetting>()},
      {"TQZStyleGroupOptions", Maker<TQZStyleGroupOptions>()},
      {"TQZStyleFootnoteRepeated", Maker<TQZStyleFootnoteRepeated>()},
      {"TQZStyleFootnotes", Maker<TQZStyleFootnotes>()},
      {"TQZStyleCitation", Maker<TQZStyleCitation>()},
      {"TQZStyleBibliography", Maker<TQZStyleBibliography>()},
      {"TQZStyleFormatReferences", Maker<TQZStyleFormatReferences>()},
      {"TQZStyleFormatComments", Maker<TQZStyleFormatComments>()},
      {"TQZStyleLayer", Maker<TQZStyleLayer>()},
      {"TQZStyleLayers", Maker<TQZStyleLayers>()},
      {"TStyleConfigFile", Maker<TStyleConfigFile>()},
      {"TStyleConfigFile (file)", Maker<TStyleConfigFile>(), &SavedStyleFile, &Describe},
  };
}

// Bases that are never made on their own; their properties are filled through the cases above.
const std::set<std::string> kBases = {"TQZStyleCustomLists", "TQZStyleFormat"};

class PublishedAssignTest : public testing::Test {
 protected:
  test::ModelEnv FEnv;
  test::TFixedClock FClock{2024, 3, 5, 14, 7, 9};
};

TEST_F(PublishedAssignTest, ACopySavesWhatTheOriginalSaves) {
  test::ExpectCopiesSaveAlike(Cases());
}

TEST_F(PublishedAssignTest, EveryClassThatPublishesPropertiesIsChecked) {
  test::ExpectEveryPublishingClassIn(std::string(QZ_SOURCE_DIR) + "/src/model", Cases(), kBases);
}

}  // namespace
}  // namespace qz
