#include "foundation/text/znStrBuff.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(WideStringBufferTest, EmptyBuffersGiveEmptyText) {
  TWideStringBuffer b;
  EXPECT_EQ(b.AsString(), u"");
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_EQ(b.SizeDelta(), 2048);
  b.Add(u"");
  b.Add(u"x", 0);
  EXPECT_EQ(b.AsString(), u"");
  EXPECT_EQ(b.Capacity(), 0);
  b.Add(u"abc");
  b.Clear();
  EXPECT_EQ(b.AsString(), u"");
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), 0);
  b.Add(u"again");
  EXPECT_EQ(b.AsString(), u"again");
}

TEST(WideStringBufferTest, GrowthAddsAtLeastSizeDeltaAndAlsoOnAnExactFit) {
  TWideStringBuffer b;
  b.Add(u"12345");
  EXPECT_EQ(b.Capacity(), 2048);  // max(5, 2048)
  b.Add(WideString(2038, u'a'));
  EXPECT_EQ(b.Length(), 2043);
  EXPECT_EQ(b.Capacity(), 2048);
  b.Add(u"bbbb");  // 4 of 5 free: fits
  EXPECT_EQ(b.Capacity(), 2048);
  b.Add(u"c");  // exactly the one free unit: grows all the same
  EXPECT_EQ(b.Capacity(), 4096);
  b.Add(WideString(5000, u'd'));  // larger than the step: grows by the piece
  EXPECT_EQ(b.Capacity(), 9096);
  EXPECT_EQ(b.AsString(), u"12345" + WideString(2038, u'a') + u"bbbbc" + WideString(5000, u'd'));

  TWideStringBuffer big;
  big.Add(WideString(3000, u'z'));
  EXPECT_EQ(big.Capacity(), 3000);  // max(3000, 2048)

  TWideStringBuffer small;
  small.SetSizeDelta(4);
  small.Add(u"ab");
  EXPECT_EQ(small.Capacity(), 4);
  small.Add(u"cd");  // exact fit
  EXPECT_EQ(small.Capacity(), 8);
}

TEST(WideStringBufferTest, ManyPiecesKeepEveryUnit) {
  TWideStringBuffer b;
  b.SetSizeDelta(7);
  WideString expected;
  const WideString pieces[] = {u"Zhang", WideString(1, u'\0'), u"\U0001F600", u"\u4E2D\u6587",
                               u", "};
  for (int i = 0; i < 500; ++i) {
    const WideString& p = pieces[i % 5];
    b.Add(p);
    expected += p;
  }
  b.Add(expected.data(), 3);
  expected += expected.substr(0, 3);
  EXPECT_EQ(b.AsString(), expected);
  EXPECT_EQ(b.Length(), static_cast<int32_t>(expected.size()));
}

TEST(WideStringBufferTest, BadArgumentsRaise) {
  TWideStringBuffer b;
  EXPECT_THROW(b.Add(u"abc", -1), EArgumentError);
  EXPECT_THROW(b.Add(nullptr, 2), EArgumentError);
  EXPECT_EQ(b.AsString(), u"");
}

}  // namespace
}  // namespace qz
