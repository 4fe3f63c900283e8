#include "foundation/text/HashMaps_Impl.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/text/HashMapGUID.h"
#include "foundation/text/HashMapInt.h"
#include "foundation/text/HashMapWStr.h"
#include "foundation/text/HashMapWStrWStr.h"
#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

TEST(ElfHashTest, HashesLowThenHighByteOfEachUnit) {
  EXPECT_EQ(ElfHash(u""), 0u);
  // "A": bytes 0x41, 0x00 -> 0x41 << 4.
  EXPECT_EQ(ElfHash(u"A"), 0x410u);
  // U+0141: bytes 0x41, 0x01.
  EXPECT_EQ(ElfHash(u"\u0141"), 0x411u);
  // A long text exercises the high-nibble fold; compare with a plain byte-wise reference.
  const WideString text = u"The quick brown fox jumps over the lazy dog \u4E2D\u6587";
  uint32_t h = 0;
  for (WideChar c : text) {
    for (uint32_t b : {uint32_t(c & 0xFF), uint32_t(c >> 8)}) {
      h = (h << 4) + b;
      const uint32_t g = h & 0xF0000000u;
      if (g) h ^= g >> 24;
      h &= ~g;
    }
  }
  EXPECT_EQ(ElfHash(text), h);
  EXPECT_EQ(h & 0xF0000000u, 0u);
}

TEST(HashMapTest, AddReplacesDataOfAnExistingKey) {
  HashMapWStr::TCustomHashMap<> map(7);
  int a = 0, b = 0;
  const uint32_t bucket = map.Add(u"key", &a);
  EXPECT_EQ(bucket, ElfHash(u"key") % 7);
  EXPECT_EQ(map.Add(u"key", &b), bucket);
  EXPECT_EQ(map.Count(), 1);
  void* data = nullptr;
  ASSERT_TRUE(map.Find(u"key", data));
  EXPECT_EQ(data, &b);
  EXPECT_TRUE(map.Exists(u"key"));
  EXPECT_FALSE(map.Exists(u"Key"));
  data = &a;
  EXPECT_FALSE(map.Find(u"other", data));
  EXPECT_EQ(data, &a);  // left as it was
}

TEST(HashMapTest, DeleteUnlinksAnywhereInAChain) {
  // One bucket: every key shares the chain, newest first.
  HashMapInt::TCustomHashMap<int> map(1);
  for (int k : {1, 2, 3}) map.Add(k, k * 10);
  EXPECT_FALSE(map.Delete(4));
  EXPECT_EQ(map.Count(), 3);
  EXPECT_TRUE(map.Delete(2));  // the middle node
  EXPECT_EQ(map.Count(), 2);
  int v = 0;
  EXPECT_TRUE(map.Find(1, v));
  EXPECT_EQ(v, 10);
  EXPECT_TRUE(map.Find(3, v));
  EXPECT_FALSE(map.Exists(2));
  EXPECT_TRUE(map.Delete(3));  // the head
  EXPECT_TRUE(map.Delete(1));  // the last one
  EXPECT_EQ(map.Count(), 0);
  map.Add(5, 50);
  EXPECT_TRUE(map.Exists(5));
}

TEST(HashMapTest, IntegerKeysHashAsUnsigned) {
  HashMapInt::TCustomHashMap<> map(10);
  EXPECT_EQ(map.Add(-1, nullptr), 0xFFFFFFFFu % 10);
  EXPECT_EQ(map.Add(13, nullptr), 3u);
  EXPECT_TRUE(map.Exists(-1));
  EXPECT_FALSE(map.Exists(1));
}

TEST(HashMapTest, IterateVisitsBucketsInOrderNewestFirstAndStopsOnFalse) {
  HashMapInt::TCustomHashMap<int> map(3);
  for (int k : {0, 1, 3, 4, 6}) map.Add(k, k);
  std::vector<int> seen;
  EXPECT_TRUE(map.Iterate([&](const int32_t& name, int& data, void*) {
    seen.push_back(name);
    data *= 2;
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<int>{6, 3, 0, 4, 1}));
  int v = 0;
  map.Find(3, v);
  EXPECT_EQ(v, 6);

  int calls = 0;
  int marker = 0;
  EXPECT_FALSE(map.Iterate(
      [&](const int32_t&, int&, void* user) {
        EXPECT_EQ(user, &marker);
        ++calls;
        return false;
      },
      &marker));
  EXPECT_EQ(calls, 1);

  HashMapInt::TCustomHashMap<int> empty(5);
  calls = 0;
  EXPECT_TRUE(empty.Iterate([&](const int32_t&, int&, void*) { return ++calls, true; }));
  EXPECT_EQ(calls, 0);
}

TEST(HashMapTest, ClearEmptiesAndTheMapStaysUsable) {
  HashMapWStr::TCustomHashMap<int> map(2);
  for (int i = 0; i < 1000; ++i) map.Add(IntToStr(i), i);
  EXPECT_EQ(map.Count(), 1000);
  EXPECT_TRUE(map.Clear());
  EXPECT_EQ(map.Count(), 0);
  EXPECT_FALSE(map.Exists(u"5"));
  map.Add(u"5", 5);
  EXPECT_TRUE(map.Exists(u"5"));
}

TEST(HashMapTest, ZeroBucketsFailTheInternalCheck) {
  EXPECT_RAISES_MESSAGE(HashMapGUID::TCustomHashMap<> map(0), EAssertionFailed,
                        u"Internal error, please contact us: Assertion failure");
}

TEST(HashMapTest, TextToTextMapEmptiesDataOnFailedFind) {
  HashMapWStrWStr::TCustomHashMap map(11);
  WideString key = u"{field}";
  map.Add(key, u"value");
  key = u"changed";  // the map holds its own copy
  WideString data = u"stale";
  EXPECT_FALSE(map.Find(u"absent", data));
  EXPECT_EQ(data, u"");
  EXPECT_TRUE(map.Find(u"{field}", data));
  EXPECT_EQ(data, u"value");
  map.Add(u"{field}", u"other");
  map.Find(u"{field}", data);
  EXPECT_EQ(data, u"other");
}

}  // namespace
}  // namespace qz
