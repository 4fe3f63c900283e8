#include "addin/OleUtilsMSO.h"

#include <gtest/gtest.h>

#include "hosts/word/WordApplication.h"

namespace qz::addin {
namespace {

using namespace platform;

class WordApplicationTest : public testing::Test {
 protected:
  TMemoryAddinEnvironment Host;
  TMemoryClipboard Clipboard;
  std::shared_ptr<IWordApplication> Word = platform::CreateWordApplication({.Clipboard = Clipboard});
};

TEST_F(WordApplicationTest, TheRunningWordIsFoundAndShown) {
  EXPECT_EQ(GetWordApplication(Host.Env(), false), nullptr);  // none runs, none registered
  EXPECT_EQ(GetWordApplication(Host.Env(), true), nullptr);   // and none can be made
  const TWordRegistration registration = RegisterWordApplication(Host.Com, Word);
  Word->SetVisible(false);
  EXPECT_EQ(GetWordApplication(Host.Env(), false), Word);
  EXPECT_TRUE(Word->Visible());
  RevokeWordApplication(Host.Com, registration);
}

TEST_F(WordApplicationTest, WordIsMadeThroughItsClassWhenNoneRuns) {
  const TWordRegistration registration = RegisterWordApplication(Host.Com, Word);
  Host.Com.RevokeActiveObject(registration.ActiveCookie);
  EXPECT_EQ(GetWordApplication(Host.Env(), false), nullptr);
  Word->SetVisible(false);
  EXPECT_EQ(GetWordApplication(Host.Env(), true), Word);
  EXPECT_TRUE(Word->Visible());
  Word->SetVisible(false);
  EXPECT_EQ(CreateWordApplication(Host.Env(), false), Word);
  EXPECT_FALSE(Word->Visible());
  Host.Com.RevokeClassObject(registration.ClassCookie);
}

TEST_F(WordApplicationTest, ATemplateBarIsRemovedAndFailuresIgnored) {
  Word->CommandBars()->Add(u"Bibrix", msoBarTop, false, false);
  RemoveTemplateCommandBar(*Word, u"Bibrix");
  EXPECT_THROW(Word->CommandBars()->Item(u"Bibrix"), Exception);
  RemoveTemplateCommandBar(*Word, u"Bibrix");  // gone: nothing raised
}

}  // namespace
}  // namespace qz::addin
