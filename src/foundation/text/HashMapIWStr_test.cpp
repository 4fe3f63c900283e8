#include "foundation/text/HashMapIWStr.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz {
namespace {

TEST(HashMapIWStrTest, KeysKeepTheirFirstSpelling) {
  HashMapIWStr::TCustomHashMap<int> map(4093);
  map.Add(u"Nature", 1);
  map.Add(u"NATURE", 2);
  EXPECT_EQ(map.Count(), 1);
  int v = 0;
  EXPECT_TRUE(map.Find(u"nature", v));
  EXPECT_EQ(v, 2);
  std::vector<WideString> names;
  map.Iterate([&](const WideString& name, int&, void*) { return names.push_back(name), true; });
  EXPECT_EQ(names, std::vector<WideString>{u"Nature"});

  // Beyond ASCII: letters fold by Unicode, accents still count.
  map.Add(u"\u00C9TUDES", 3);
  EXPECT_TRUE(map.Find(u"\u00E9tudes", v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(map.Exists(u"etudes"));
  map.Add(u"\u0391\u0392", 4);
  EXPECT_TRUE(map.Exists(u"\u03B1\u03B2"));
  EXPECT_TRUE(map.Delete(u"nAtUrE"));
  EXPECT_EQ(map.Count(), 2);
}

}  // namespace
}  // namespace qz
