#include "foundation/text/HashMapGUID.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz {
namespace {

TGUID MakeGUID(uint32_t d1, uint8_t last) {
  TGUID g;
  g.D1 = d1;
  g.D2 = 0x1234;
  g.D3 = 0x4567;
  g.D4[7] = last;
  return g;
}

TEST(HashMapGUIDTest, KeysAreStoredByValueAndToldApartBeyondTheHash) {
  HashMapGUID::TCustomHashMap<int> map(4093);
  TGUID a = MakeGUID(0xCAFE, 1);
  const TGUID b = MakeGUID(0xCAFE, 2);  // differs only in the last eight bytes
  const uint32_t bucketA = map.Add(a, 1);
  EXPECT_EQ(map.Add(b, 2), bucketA);
  EXPECT_EQ(map.Count(), 2);
  a.D1 = 0;  // the caller's GUID changes; the map keeps its own
  int v = 0;
  EXPECT_TRUE(map.Find(MakeGUID(0xCAFE, 1), v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(map.Find(b, v));
  EXPECT_EQ(v, 2);
  EXPECT_FALSE(map.Exists(a));

  // The hash covers the first eight bytes in memory order: h = h xor (h << 3) xor byte.
  uint32_t h = 0;
  for (uint8_t byte : {0xFE, 0xCA, 0x00, 0x00, 0x34, 0x12, 0x67, 0x45}) h = h ^ (h << 3) ^ byte;
  EXPECT_EQ(HashMapGUID::THash()(b), h);
}

}  // namespace
}  // namespace qz
