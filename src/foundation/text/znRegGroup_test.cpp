#include "foundation/text/znRegGroup.h"

#include <gtest/gtest.h>

#include "base/QZProcessObject.h"
#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

// A small family of classes made from a name: a base frame and two kinds of frame.
class TFrame {
 public:
  explicit TFrame(WideString name) : Name(std::move(name)) {}
  virtual ~TFrame() = default;
  virtual WideString Kind() const { return u"frame"; }
  WideString Name;
};
class TFrameList : public TFrame {
 public:
  using TFrame::TFrame;
  WideString Kind() const override { return u"list"; }
};
class TFrameDetail : public TFrameList {
 public:
  using TFrameList::TFrameList;
  WideString Kind() const override { return u"detail"; }
};

using TFrameClass = TZnClassOf<TFrame, WideString>;

const TFrameClass& FrameClass() {
  static const TFrameClass cls(u"TFrame", nullptr);  // abstract: no factory
  return cls;
}
const TFrameClass& FrameListClass() {
  static const TFrameClass cls(u"TFrameList", &FrameClass(),
                               MakeZnFactory<TFrameList, TFrame, WideString>());
  return cls;
}
const TFrameClass& FrameDetailClass() {
  static const TFrameClass cls(u"TFrameDetail", &FrameListClass(),
                               MakeZnFactory<TFrameDetail, TFrame, WideString>());
  return cls;
}

TEST(ZnRegGroupTest, DuplicateNamesAreRefusedWhateverTheirCase) {
  TZnRegGroup g;
  TZnClass a(u"TAlpha");
  TZnClass alpha(u"TALPHA");
  g.RegisterObjClass(&a);
  for (TZnClassRef c : {static_cast<TZnClassRef>(&a), static_cast<TZnClassRef>(&alpha)}) {
    EXPECT_RAISES_MESSAGE(g.RegisterObjClass(c), EZnRegGroup,
                          u"A class named " + c->ClassName() + u" already exists");
  }
  EXPECT_EQ(g.Classes().size(), 1u);
}

TEST(ZnRegGroupTest, LookupIgnoresCase) {
  TZnRegGroup g;
  TZnClass a(u"TAlpha"), b(u"TBeta");
  g.RegisterObjClass(&a);
  g.RegisterObjClass(&b);
  EXPECT_EQ(g.GetObjClass(u"talpha"), &a);
  EXPECT_EQ(g.GetObjClass(u"TBETA"), &b);
  EXPECT_EQ(g.GetObjClass(u"TGamma"), nullptr);
  EXPECT_EQ(g.GetObjClass(u""), nullptr);
  EXPECT_EQ(g.FindObjClass(u"tbeta"), &b);
  EXPECT_RAISES_MESSAGE(g.FindObjClass(u"TGamma"), EZnRegGroup, u"Class TGamma not found");
}

TEST(ZnRegGroupTest, SubclassesAreTheRegisteredDescendantsInRegistrationOrder) {
  TZnClass a(u"A");
  TZnClass b(u"B", &a);
  TZnClass c(u"C", &b);
  TZnClass d(u"D", &a);  // never registered
  TZnClass e(u"E", &d);  // registered, derives from A through D
  TZnRegGroup g;
  for (TZnClassRef cls : {&a, &c, &b, &e}) g.RegisterObjClass(cls);

  struct Case {
    const char16_t* parent;
    std::vector<TZnClassRef> expected;
  };
  const Case cases[] = {{u"A", {&c, &b, &e}}, {u"b", {&c}}, {u"C", {}}, {u"D", {}}, {u"Z", {}}};
  for (const auto& k : cases) {
    std::vector<TZnClassRef> list = {&d};  // cleared first, whatever the answer
    g.GetSubObjClasses(k.parent, list);
    EXPECT_EQ(list, k.expected) << WideToAscii(k.parent);
  }
  EXPECT_TRUE(c.InheritsFrom(&a));
  EXPECT_TRUE(c.InheritsFrom(&c));
  EXPECT_FALSE(a.InheritsFrom(&c));
  EXPECT_FALSE(e.InheritsFrom(&b));
}

TEST(ZnRegGroupTest, ObjectsAreCreatedFromTheClassFoundByName) {
  TZnRegGroup g;
  g.RegisterObjClass(&FrameClass());
  g.RegisterObjClass(&FrameListClass());
  g.RegisterObjClass(&FrameDetailClass());

  std::vector<TZnClassRef> subs;
  g.GetSubObjClasses(u"TFrame", subs);
  ASSERT_EQ(subs.size(), 2u);
  std::vector<WideString> made;
  for (TZnClassRef cls : subs) {
    std::unique_ptr<TFrame> f = ZnClassAs<TFrameClass>(cls).Create(u"main");
    made.push_back(f->Kind() + u":" + f->Name);
  }
  EXPECT_EQ(made, (std::vector<WideString>{u"list:main", u"detail:main"}));

  // The abstract base has no factory, and a class is only made as the kind it was declared as.
  EXPECT_FALSE(FrameClass().CanCreate());
  EXPECT_RAISES_MESSAGE(ZnClassAs<TFrameClass>(g.FindObjClass(u"tframe")).Create(u"x"), EZnRegGroup,
                        u"Class TFrame cannot be created");
  using TOtherKind = TZnClassOf<TFrame, int>;
  EXPECT_THROW(ZnClassAs<TOtherKind>(&FrameListClass()), EZnRegGroup);
}

TEST(ZnRegGroupTest, ProcessWideRegistryIsCreatedOnFirstUseAndFreedAtStop) {
  ResetProcessObjects();
  EXPECT_EQ(GetObjClass(u"TFrameList"), nullptr);
  if (GetObjClass(u"TFrameList") == nullptr) RegisterObjClass(&FrameListClass());
  RegisterObjClass(&FrameDetailClass());
  EXPECT_THROW(RegisterObjClass(&FrameListClass()), EZnRegGroup);
  EXPECT_EQ(GetObjClass(u"tframelist"), &FrameListClass());
  std::vector<TZnClassRef> subs;
  GetSubObjClasses(u"TFrameList", subs);
  EXPECT_EQ(subs, std::vector<TZnClassRef>{&FrameDetailClass()});
  ResetProcessObjects();
  EXPECT_EQ(GetObjClass(u"TFrameList"), nullptr);
  ResetProcessObjects();
}

}  // namespace
}  // namespace qz
