// Resetting objects to the declared defaults of their published properties.
#include "model/QZTypInfoUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/WideStrings.h"
#include "testsupport/PublishedKinds.h"

namespace qz {
namespace {

QZ_ENUM(TResetMode, rmFirst, rmSecond, rmThird);

class TResetInner : public TPersistent {
  QZ_PUBLISHED(TResetInner, TPersistent);

 public:
  int32_t Level = 5;
};
QZ_PUBLISH(TResetInner, QZ_PROP(Level, Level, 0));

using TResetItems = test::TDemoItems;

// Every kind of property, each starting away from what a reset gives it.
class TResetSample : public TPersistent {
  QZ_PUBLISHED(TResetSample, TPersistent);

 public:
  TResetSample() {
    Items.Add().Title = u"one";
    Lines.Add(u"line");
  }

  int32_t Size = 7;                  // default 3
  int32_t Count = 7;                 // no default
  bool Flag = true;                  // no default
  TResetMode Mode = rmThird;         // default rmSecond
  TResetMode Loose = rmThird;        // no default
  TSet<TResetMode> Modes{rmSecond};  // no default
  TSet<TResetMode> Marked{rmFirst};  // default [rmThird]
  double Ratio = 1.5;
  int64_t Big = 99;
  WideString Title = u"x";
  TWideStringList Lines;
  std::unique_ptr<TResetInner> Inner = std::make_unique<TResetInner>();
  TResetItems Items;
  // NumList is stored only while Enabled, the way an abbreviation of an author list is.
  bool Enabled = true;  // default false
  int32_t NumList = 4;  // default 0, stored only while Enabled
  // Published for reading only.
  TResetInner Shown;
  int32_t Fixed = 9;

  const TResetInner& GetShown() const { return Shown; }
  int32_t GetFixed() const { return Fixed; }
  bool IsNumListStored() const { return Enabled; }
};
QZ_PUBLISH(TResetSample, QZ_PROP(Size, Size, 3), QZ_PROP(Count, Count), QZ_PROP(Flag, Flag),
           QZ_PROP(Mode, Mode, rmSecond), QZ_PROP(Loose, Loose), QZ_PROP(Modes, Modes),
           QZ_PROP(Marked, Marked, TSet<TResetMode>{rmThird}), QZ_PROP(Ratio, Ratio),
           QZ_PROP(Big, Big), QZ_PROP(Title, Title), QZ_PROP(Lines, Lines), QZ_PROP(Inner, Inner),
           QZ_PROP(Items, Items), QZ_PROP(Enabled, Enabled, false),
           QZ_PROP(NumList, NumList, 0).StoredIf<&TResetSample::IsNumListStored>(),
           QZ_PROP_R(Shown, GetShown), QZ_PROP_R(Fixed, GetFixed));


const TPropInfo& Prop(WideStringView name) {
  const TPropInfo* prop = TResetSample::StaticClassInfo().Find(name);
  EXPECT_NE(prop, nullptr) << WideToUTF8(name);
  return *prop;
}

struct TResetCase {
  const char16_t* Name;
  // Whether the property holds what one reset of it alone must give.
  std::function<bool(const TResetSample&)> Reset;
};

const TResetCase kResetCases[] = {
    {u"Size", [](const TResetSample& s) { return s.Size == 3; }},
    // Without a declared default an integer takes the marker of a missing default...
    {u"Count", [](const TResetSample& s) { return s.Count == INT32_MIN; }},
    // ...whose low byte makes a boolean false and an enumeration its first value.
    {u"Flag", [](const TResetSample& s) { return !s.Flag; }},
    {u"Mode", [](const TResetSample& s) { return s.Mode == rmSecond; }},
    {u"Loose", [](const TResetSample& s) { return s.Loose == rmFirst; }},
    // A set goes through its text form: the marker's bit names no element, so it ends empty.
    {u"Modes", [](const TResetSample& s) { return s.Modes.Bits() == 0; }},
    {u"Marked", [](const TResetSample& s) { return s.Marked == TSet<TResetMode>{rmThird}; }},
    {u"Ratio", [](const TResetSample& s) { return s.Ratio == 0; }},
    {u"Big", [](const TResetSample& s) { return s.Big == 0; }},
    {u"Title", [](const TResetSample& s) { return s.Title.empty(); }},
    {u"Lines", [](const TResetSample& s) { return s.Lines.Count() == 0; }},
    {u"Inner", [](const TResetSample& s) { return s.Inner->Level == 0; }},
    {u"Items", [](const TResetSample& s) { return s.Items.Count() == 0; }},
    {u"Enabled", [](const TResetSample& s) { return !s.Enabled; }},
    // Reset alone, NumList does not look at its stored test.
    {u"NumList", [](const TResetSample& s) { return s.NumList == 0; }},
    // Read-only properties are left as they are, objects among them.
    {u"Shown", [](const TResetSample& s) { return s.Shown.Level == 5; }},
    {u"Fixed", [](const TResetSample& s) { return s.Fixed == 9; }},
};

TEST(ResetProperty, EachKindGoesBackToItsDeclaredDefault) {
  for (const TResetCase& c : kResetCases) {
    SCOPED_TRACE(WideToUTF8(c.Name));
    TResetSample sample;
    ResetProperty(sample, Prop(c.Name));
    EXPECT_TRUE(c.Reset(sample));
  }
}

TEST(ResetProperties, StoredTestsAreMadeWhenEachPropertyIsReached) {
  TResetSample sample;
  ResetProperties(sample);
  // Enabled, reset first, no longer lets NumList be stored: NumList keeps its value.
  EXPECT_FALSE(sample.Enabled);
  EXPECT_EQ(sample.NumList, 4);
  for (const TResetCase& c : kResetCases) {
    if (WideStringView(c.Name) == u"NumList") continue;
    SCOPED_TRACE(WideToUTF8(c.Name));
    EXPECT_TRUE(c.Reset(sample));
  }
}

TEST(ResetPersistent, EmptiesACollectionAndNeedsAnObject) {
  TResetItems items;
  items.Add().Title = u"a";
  items.Add().Title = u"b";
  ResetPersistent(&items);
  EXPECT_EQ(items.Count(), 0);

  TResetSample sample;
  ResetPersistent(&sample);
  EXPECT_EQ(sample.Size, 3);
  EXPECT_EQ(sample.Items.Count(), 0);
  EXPECT_THROW(ResetPersistent(nullptr), EAssertionFailed);
}

}  // namespace
}  // namespace qz
