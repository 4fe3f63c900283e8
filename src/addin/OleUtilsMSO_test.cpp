/*
 * Exercises finding, starting and showing Word, removing a template bar, and the button bitmaps,
 * against an in-memory host, clipboard and Word object. The fixture makes a Word for each test,
 * but the host learns of it through RegisterWordApplication, so a test can choose between no Word,
 * a running one and one reachable through its class. Pictures on a button are read back with
 * DIBToBitmap, so those checks rest on both conversions agreeing.
 */
#include "addin/OleUtilsMSO.h"

#include <gtest/gtest.h>

#include "hosts/word/WordApplication.h"

namespace qz::addin {
namespace {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;

class WordApplicationTest : public testing::Test {
 protected:
  TMemoryAddinEnvironment Host;
  TMemoryClipboard Clipboard;
  // Built after Clipboard, which it is given: members are initialised in declaration order, so
  // this one has to stay below it.
  std::shared_ptr<IWordApplication> Word =
      qz::hosts::word::CreateWordApplication({.Clipboard = Clipboard});
};

TEST_F(WordApplicationTest, TheRunningWordIsFoundAndShown) {
  EXPECT_EQ(GetWordApplication(Host.Env(), false), nullptr);  // none runs, none registered
  EXPECT_EQ(GetWordApplication(Host.Env(), true), nullptr);   // and none can be made
  const TWordRegistration registration = RegisterWordApplication(Host.Com, Word);
  // Hidden first, so that the visible state checked below must come from GetWordApplication.
  Word->SetVisible(false);
  EXPECT_EQ(GetWordApplication(Host.Env(), false), Word);
  EXPECT_TRUE(Word->Visible());
  RevokeWordApplication(Host.Com, registration);
}

TEST_F(WordApplicationTest, WordIsMadeThroughItsClassWhenNoneRuns) {
  const TWordRegistration registration = RegisterWordApplication(Host.Com, Word);
  // With the active object revoked and the class still registered, Word is installed but not
  // running.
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

namespace qz::addin {
namespace {

TEST(ButtonFace, TheMaskIsWhiteWhereTheFaceHasTheColourOfItsFirstPixel) {
  constexpr uint32_t T = 0xFF00FF, R = 0xFF0000, G = 0x00FF00;
  const TWDBitmap face{3, 2, false, {T, R, T, G, T, R}};
  TWDBitmap mask;
  TWDButtonFace(&face).GetMaskBitmap(&mask);
  // The face reads T R T over G T R; the three T pixels match pixel (0, 0) and turn white.
  EXPECT_EQ(mask, (TWDBitmap{3, 2, true, {0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0}}));
  EXPECT_THROW(TWDButtonFace(&face).GetMaskBitmap(nullptr), EAssertionFailed);
  TWDBitmap empty;
  TWDButtonFace(&empty).GetMaskBitmap(&mask);
  EXPECT_TRUE(mask.Pixels.empty());
}

TEST(ButtonFace, BitmapsRoundTripThroughTheirDeviceIndependentForm) {
  // The widths exercise row padding: 3 bytes grow to 4, 15 grow to 16, and nine monochrome pixels
  // spill into a second byte.
  const TWDBitmap bitmaps[] = {
      {1, 1, false, {0x123456}},
      {5, 3, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {9, 2, true,
       std::vector<uint32_t>{0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0, 0, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0,
                             0xFFFFFF, 0xFFFFFF}},
  };
  for (const TWDBitmap& bitmap : bitmaps) {
    const auto dib = BitmapToDIB(bitmap);
    EXPECT_EQ(dib[14], bitmap.Monochrome ? 1 : 24);
    EXPECT_EQ(DIBToBitmap(dib), bitmap);
  }
  EXPECT_THROW(DIBToBitmap({1, 2, 3}), EConvertError);
  auto truncated = BitmapToDIB(bitmaps[1]);
  // The byte cut off is padding of the last stored row (15 pixel bytes in 16), and the length
  // check counts it too.
  truncated.resize(truncated.size() - 1);
  EXPECT_THROW(DIBToBitmap(truncated), EConvertError);
}

TEST_F(WordApplicationTest, AButtonGetsItsFaceAndMask) {
  auto bar = Word->CommandBars()->Add(u"Bibrix", msoBarTop, false, true);
  auto control = bar->Controls()->Add(msoControlButton);
  auto button = std::dynamic_pointer_cast<ICommandBarButton>(control);
  ASSERT_NE(button, nullptr);
  const TWDBitmap face{2, 1, false, {0xFFFFFF, 0x0000FF}};
  SetButtonFace(*button, face);
  EXPECT_EQ(DIBToBitmap(button->Picture()->Bits()), face);
  EXPECT_EQ(DIBToBitmap(button->Mask()->Bits()), (TWDBitmap{2, 1, true, {0xFFFFFF, 0}}));
}

}  // namespace
}  // namespace qz::addin

namespace qz::addin {
namespace {

TEST_F(WordApplicationTest, Word2000FacesTakeTheirMaskThroughOfficesFormats) {
  auto bar = Word->CommandBars()->Add(u"Bibrix", msoBarTop, false, true);
  auto button =
      std::dynamic_pointer_cast<ICommandBarButton>(bar->Controls()->Add(msoControlButton));
  Clipboard.RegisterFormat(u"Rich Text Format");  // a registered format that holds no face
  const TWDBitmap face{3, 1, false, {0x00FF00, 0x0000FF, 0x00FF00}};
  PasteButtonFace(*button, face, &Clipboard);
  EXPECT_EQ(DIBToBitmap(button->Picture()->Bits()), face);
  // SetFaceBitmap puts no mask on the clipboard, so a mask on the button shows that the second
  // PasteFace took the rewritten formats.
  ASSERT_NE(button->Mask(), nullptr);
  EXPECT_EQ(DIBToBitmap(button->Mask()->Bits()), (TWDBitmap{3, 1, true, {0xFFFFFF, 0, 0xFFFFFF}}));
}

}  // namespace
}  // namespace qz::addin
