#include "addin/QZGUIDIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace qz::addin {
namespace {

TGUID Key(uint32_t n) {
  TGUID g;
  g.D1 = n;
  g.D3 = 0x4000;
  g.D4[0] = 0x80;
  g.D4[7] = static_cast<uint8_t>(n * 7);
  return g;
}

struct KeyLess {
  bool operator()(const TGUID& a, const TGUID& b) const {
    return std::tie(a.D1, a.D2, a.D3) < std::tie(b.D1, b.D2, b.D3) ||
           (std::tie(a.D1, a.D2, a.D3) == std::tie(b.D1, b.D2, b.D3) &&
            std::lexicographical_compare(a.D4, a.D4 + 8, b.D4, b.D4 + 8));
  }
};

// Insertions, erasures and lookups in a random order over a few dozen keys, so that runs of
// neighbouring slots form, wrap round the end of the table and are cut by erasures: the index
// must answer as an ordered map does after every step.
TEST(GUIDIndexTest, AnswersAsAMapThroughInsertsAndErasures) {
  std::mt19937 random(12345);
  std::vector<int> objects(48);
  for (size_t start : {0u, 20u}) {
    TGUIDIndex<int> index(start);
    std::map<TGUID, int*, KeyLess> expected;
    for (int step = 0; step < 20000; ++step) {
      const uint32_t n = random() % objects.size();
      const TGUID key = Key(n);
      switch (random() % 3) {
        case 0: {
          const bool entered = expected.emplace(key, &objects[n]).second;
          EXPECT_EQ(index.Insert(key, &objects[n]), entered);
          break;
        }
        case 1:
          EXPECT_EQ(index.Erase(key), expected.erase(key) == 1);
          break;
        default:
          break;
      }
      ASSERT_EQ(index.Count(), expected.size());
      if (step % 97 == 0) {
        for (uint32_t k = 0; k < objects.size(); ++k) {
          const auto it = expected.find(Key(k));
          ASSERT_EQ(index.Find(Key(k)), it == expected.end() ? nullptr : it->second) << k;
        }
      }
    }
    index.Clear();
    EXPECT_EQ(index.Count(), 0u);
    for (uint32_t k = 0; k < objects.size(); ++k) EXPECT_EQ(index.Find(Key(k)), nullptr);
  }
}

TEST(GUIDIndexTest, TheFirstObjectOfAKeyStays) {
  int first = 1;
  int second = 2;
  TGUIDIndex<int> index;
  EXPECT_EQ(index.Find(Key(1)), nullptr);
  EXPECT_FALSE(index.Erase(Key(1)));
  EXPECT_TRUE(index.Insert(Key(1), &first));
  EXPECT_FALSE(index.Insert(Key(1), &second));
  EXPECT_EQ(index.Find(Key(1)), &first);
  // Growing keeps every key.
  std::vector<int> many(1000);
  for (uint32_t k = 2; k < many.size(); ++k) ASSERT_TRUE(index.Insert(Key(k), &many[k]));
  EXPECT_EQ(index.Find(Key(1)), &first);
  for (uint32_t k = 2; k < many.size(); ++k) ASSERT_EQ(index.Find(Key(k)), &many[k]);
}

}  // namespace
}  // namespace qz::addin
