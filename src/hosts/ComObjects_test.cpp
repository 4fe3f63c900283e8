/*
 * Checks variants, late-bound automation and connection points from the caller's side. Small
 * automation objects publish members whose lambdas work on state the test can see; the tests reach
 * them by name through the Ole helpers or by id through Invoke, and compare values, result codes
 * and messages. Steps within a test often build on each other, as with a counter whose value runs
 * on from call to call, so inserting or moving a call can change the numbers expected after it.
 */
#include "hosts/ComObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "hosts/ComConnectionPoints.h"

namespace qz::hosts {
namespace {

using qz::WideString;

TEST(Variant, ConvertsAsAutomationDoes) {
  // An empty asBool or asInt means that the conversion must raise EVariantTypeCastError.
  struct Case {
    const char* what;
    TVariant value;
    std::optional<bool> asBool;
    std::optional<int32_t> asInt;
    std::optional<WideString> asText;
  };
  // True becomes -1 as an integer. Halves go to the even neighbour, 16.5 to 16 and 17.5 to 18, and
  // 1e10 is past the 32-bit limit of 2147483647. The text TRUE reads as a boolean but not as an
  // integer, and the blanks around 12 are ignored for the number yet kept in the text.
  const Case cases[] = {
      {"empty", TVariant(), false, 0, WideString()},
      {"true", TVariant(true), true, -1, WideString(u"True")},
      {"false", TVariant(false), false, 0, WideString(u"False")},
      {"integer", TVariant(int32_t{42}), true, 42, WideString(u"42")},
      {"half rounds to even", TVariant(16.5), true, 16, WideString(u"16.5")},
      {"and up to even", TVariant(17.5), true, 18, WideString(u"17.5")},
      {"too big for 32 bits", TVariant(1e10), true, std::nullopt, WideString(u"10000000000")},
      {"number text", TVariant(u" 12 "), true, 12, WideString(u" 12 ")},
      {"boolean text", TVariant(u"TRUE"), true, std::nullopt, WideString(u"TRUE")},
      {"other text", TVariant(u"abc"), std::nullopt, std::nullopt, WideString(u"abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asBool) {
      EXPECT_EQ(c.value.AsBoolean(), *c.asBool);
    } else {
      EXPECT_THROW(c.value.AsBoolean(), EVariantTypeCastError);
    }
    if (c.asInt) {
      EXPECT_EQ(c.value.AsInteger(), *c.asInt);
    } else {
      EXPECT_THROW(c.value.AsInteger(), EVariantTypeCastError);
    }
    // Each case gives a text, so asText is read without a check; a case without one would
    // dereference an empty optional.
    EXPECT_EQ(c.value.AsString(), *c.asText);
  }
  const std::pair<double, const char16_t*> texts[] = {
      {0.25, u"0.25"}, {-3.0, u"-3"}, {1e20, u"1E20"}, {1.5e-7, u"1.5E-7"}, {0.0, u"0"}};
  for (const auto& [value, text] : texts) {
    SCOPED_TRACE(value);
    EXPECT_EQ(TVariant(value).AsString(), text);
  }
  try {
    TVariant(u"abc").AsDouble();
    FAIL();
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(), u"Could not convert variant of type (String) into type (Double)");
  }
}

TEST(Variant, ByReferenceSlotsReadAndWriteTheCallersValue) {
  TVariant slot(int32_t{1});
  TVariant ref = TVariant::ByRef(slot);
  EXPECT_TRUE(ref.IsByRef());
  EXPECT_EQ(ref.VarType(), varInteger | varByRef);
  EXPECT_EQ(ref.AsInteger(), 1);
  // Writing through the reference replaces the slot's type along with its value: the integer
  // becomes a string.
  ref.Assign(u"changed");
  EXPECT_EQ(slot.AsString(), u"changed");
  EXPECT_EQ(slot.VarType(), varOleStr);
  // A copy of the reference still names the caller's slot.
  TVariant copy = ref;
  copy.Assign(TVariant::ByRef(copy));  // a slot never ends up holding a slot
  EXPECT_FALSE(slot.IsByRef());
  EXPECT_EQ(slot.AsString(), u"changed");
  EXPECT_TRUE(ref == TVariant(u"changed"));
}

// An automation object of a test: a counter with a method that takes named arguments, an
// out parameter, and members that fail in every way a member can.
class TCounter : public TAutoObject {
 public:
  TCounter() : TAutoObject(u"TCounter") {
    AddProperty(
        u"Value", 1, [this](const TDispArgs&) { return TVariant(FValue); },
        [this](const TDispArgs&, const TVariant& v) { FValue = v.AsInteger(); });
    AddMethod(u"Add", 2,
              [this](const TDispArgs& a) {
                // Has(1) keeps a missing Times from raising in Value(1); it then counts as 1.
                FValue += a.Value(0).AsInteger() * (a.Has(1) ? a.Value(1).AsInteger() : 1);
                return TVariant(FValue);
              },
              {u"Amount", u"Times"});
    AddMethod(u"Read", 3, [this](const TDispArgs& a) {
      // Arg gives the slot itself, so the value reaches the caller's variable when that was passed
      // by reference.
      a.Arg(0).Assign(TVariant(FValue));
      return TVariant();
    });
    AddMethod(u"FailWarning", 10,
              [](const TDispArgs&) -> TVariant { throw qz::EWarning(u"No documents are open"); });
    AddMethod(u"FailForeign", 11,
              [](const TDispArgs&) -> TVariant { throw std::runtime_error("vector too long"); });
    AddMethod(u"FailCode", 12, [](const TDispArgs&) -> TVariant {
      throw EOleSysError(u"Call was rejected by callee.", static_cast<HRESULT>(0x80010001));
    });
    AddMethod(u"FailAbort", 13, [](const TDispArgs&) -> TVariant { qz::Abort(); });
    AddMethod(u"FailOther", 14, [](const TDispArgs&) -> TVariant { throw 42; });
  }
  int32_t FValue = 0;
};

TEST(Automation, MembersAreFoundByNameOrIdAndTakeNamedAndByReferenceArguments) {
  auto counter = std::make_shared<TCounter>();
  IDispatchObject& d = *counter;
  // The value runs on from here: 5, then 5 + 2 = 7, then 7 + 1 * 3 = 10 with the named arguments,
  // and 11 after the call by id.
  OleSetProperty(d, u"value", TVariant(int32_t{5}));
  EXPECT_EQ(OleGetProperty(d, u"VALUE").AsInteger(), 5);
  EXPECT_EQ(OleInvoke(d, u"add", {TVariant(int32_t{2})}).AsInteger(), 7);
  // Named arguments in any order, positional ones first.
  EXPECT_EQ(OleInvoke(d, u"Add", {},
                      {{u"times", TVariant(int32_t{3})}, {u"AMOUNT", TVariant(int32_t{1})}})
                .AsInteger(),
            10);
  TVariant out;
  OleInvoke(d, u"Read", {TVariant::ByRef(out)});
  EXPECT_EQ(out.AsInteger(), 10);
  // The same by dispatch id.
  TDispParams params;
  params.Args = {TVariant(int32_t{1})};
  TVariant result;
  ASSERT_TRUE(d.Invoke(2, DISPATCH_METHOD, params, &result).Succeeded());
  EXPECT_EQ(result.AsInteger(), 11);

  std::vector<DISPID> ids;
  EXPECT_EQ(d.GetIDsOfNames({u"Add", u"Times", u"Nope"}, ids).Code, DISP_E_UNKNOWNNAME);
  // Add has id 2 and Times is its parameter at position 1; the unknown name does not stop the
  // others from being filled.
  EXPECT_EQ(ids, (std::vector<DISPID>{2, 1, DISPID_UNKNOWN}));
  try {
    OleInvoke(d, u"Subtract");
    FAIL();
  } catch (const EOleError& e) {
    EXPECT_EQ(e.Message(), u"Method 'Subtract' not supported by automation object");
  }
  EXPECT_EQ(d.Invoke(99, DISPATCH_METHOD, params, nullptr).Code, DISP_E_MEMBERNOTFOUND);
  // Value has no method part, and DISPATCH_METHOD alone does not allow the getter.
  EXPECT_EQ(d.Invoke(1, DISPATCH_METHOD, params, nullptr).Code, DISP_E_MEMBERNOTFOUND);
  TDispParams none;
  EXPECT_EQ(d.Invoke(3, DISPATCH_METHOD, none, nullptr).Code, DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(ComQuery<IDispatchObject>(counter, IID_IDispatch).get(), &d);
  EXPECT_EQ(counter->QueryInterface(IID_IClassFactory), nullptr);
}

TEST(Automation, WhatAMemberRaisesComesBackAsAFailureWithItsMessage) {
  auto counter = std::make_shared<TCounter>();
  // The result expected for each kind of raise: a warning, a standard exception and a bare int
  // give E_UNEXPECTED, an EOleSysError keeps its own code and an abort gives E_ABORT. The int
  // carries no text, so a fixed message takes its place.
  const struct {
    DISPID member;
    HRESULT code;
    const char16_t* message;
  } cases[] = {
      {10, E_UNEXPECTED, u"No documents are open"},
      {11, E_UNEXPECTED, u"vector too long"},
      {12, static_cast<HRESULT>(0x80010001), u"Call was rejected by callee."},
      {13, E_ABORT, u"Operation aborted"},
      {14, E_UNEXPECTED, u"Unknown exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    TDispParams params;
    TComResult r;
    // Invoke is noexcept, so an exception that escaped it would end the process rather than fail
    // this line; r carries the outcome.
    EXPECT_NO_THROW(r = counter->Invoke(c.member, DISPATCH_METHOD, params, nullptr));
    EXPECT_EQ(r.Code, c.code);
    EXPECT_EQ(r.Message, c.message);
  }
  // The caller's side raises again, with the callee's message.
  try {
    OleInvoke(*counter, u"FailWarning");
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message(), u"No documents are open");
    EXPECT_EQ(e.ErrorCode(), E_UNEXPECTED);
  }
}

// Members declared on the first late-bound call, with constructor-time ones beside them.
class TLazyCounter : public TAutoObject {
 public:
  // Id 7 is in the table before DeclareMembers adds id 1, so the late step has to add to the table
  // and not replace it.
  TLazyCounter() : TAutoObject(u"TLazyCounter") {
    AddMethod(u"Early", 7, [](const TDispArgs&) { return TVariant(int32_t{70}); });
  }
  int Declared = 0;
  int32_t FValue = 0;

 protected:
  void DeclareMembers() override {
    ++Declared;
    AddProperty(
        u"Value", 1, [this](const TDispArgs&) { return TVariant(FValue); },
        [this](const TDispArgs&, const TVariant& v) { FValue = v.AsInteger(); });
  }
};

TEST(Automation, MembersDeclaredOnFirstUseAnswerByNameOrIdOnce) {
  // First call by id, without a name lookup before it; then by name.
  {
    auto lazy = std::make_shared<TLazyCounter>();
    EXPECT_EQ(lazy->Declared, 0);
    TDispParams put;
    put.Named = {{DISPID_PROPERTYPUT, TVariant(int32_t{4})}};
    // Invoke itself must declare the members: with no lookup before it, id 1 would otherwise be
    // missing.
    ASSERT_TRUE(lazy->Invoke(1, DISPATCH_PROPERTYPUT, put, nullptr).Succeeded());
    EXPECT_EQ(OleGetProperty(*lazy, u"value").AsInteger(), 4);
    EXPECT_EQ(OleInvoke(*lazy, u"Early").AsInteger(), 70);
    // Five calls have reached the object by now: one direct Invoke, and a lookup plus an Invoke
    // for each of the two helpers.
    EXPECT_EQ(lazy->Declared, 1);
  }
  // First call by name; an unknown name still fails as before.
  {
    auto lazy = std::make_shared<TLazyCounter>();
    std::vector<DISPID> ids;
    ASSERT_TRUE(lazy->GetIDsOfNames({u"VALUE"}, ids).Succeeded());
    EXPECT_EQ(ids, (std::vector<DISPID>{1}));
    EXPECT_EQ(lazy->GetIDsOfNames({u"Nope"}, ids).Code, DISP_E_UNKNOWNNAME);
    TDispParams none;
    EXPECT_EQ(lazy->Invoke(99, DISPATCH_METHOD, none, nullptr).Code, DISP_E_MEMBERNOTFOUND);
    OleSetProperty(*lazy, u"Value", TVariant(int32_t{9}));
    EXPECT_EQ(OleGetProperty(*lazy, u"Value").AsInteger(), 9);
    EXPECT_EQ(lazy->Declared, 1);
  }
}

class TSink : public TAutoObject {
 public:
  // The vector is held by reference and must outlive the firings.
  explicit TSink(std::vector<int>& calls, int id, bool fail) : TAutoObject(u"TSink") {
    AddMethod(u"DocumentBeforeClose", 1, [&calls, id, fail](const TDispArgs& a) -> TVariant {
      calls.push_back(id);
      // Raised after the sink is recorded but before Cancel is set, so a failing sink shows in
      // calls and leaves the caller's variable alone.
      if (fail) throw qz::EWarning(u"sink failed");
      a.Arg(1).Assign(TVariant(true));  // Cancel
      return {};
    });
  }
};

TEST(ConnectionPoints, AdviseAnswersCookiesAndEventsReachEverySinkInOrder) {
  TConnectionPointContainer container;
  constexpr TIID events = GUIDOf(u"{000209FE-0000-0000-C000-000000000046}");
  container.AddConnectionPoint(events);
  TConnectionPoint* point = nullptr;
  ASSERT_TRUE(container.FindConnectionPoint(events, point).Succeeded());
  EXPECT_EQ(container.FindConnectionPoint(IID_IDispatch, point).Code, CONNECT_E_NOCONNECTION);
  // The failed lookup set point to nullptr, so it is fetched again before use.
  ASSERT_TRUE(container.FindConnectionPoint(events, point).Succeeded());

  std::vector<int> calls;
  uint32_t c1 = 0, c2 = 0, c3 = 0;
  ASSERT_TRUE(point->Advise(std::make_shared<TSink>(calls, 1, false), c1).Succeeded());
  ASSERT_TRUE(point->Advise(std::make_shared<TSink>(calls, 2, true), c2).Succeeded());
  ASSERT_TRUE(point->Advise(std::make_shared<TSink>(calls, 3, false), c3).Succeeded());
  EXPECT_NE(c1, 0u);
  EXPECT_NE(c1, c2);
  EXPECT_NE(c2, c3);
  // Starts at 99 to show that a refused sink sets the cookie to 0, a value no connected sink is
  // given.
  uint32_t none = 99;
  EXPECT_EQ(point->Advise(nullptr, none).Code, CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(none, 0u);

  TVariant cancel(false);
  TDispParams params;
  params.Args = {TVariant(u"Doc1"), TVariant::ByRef(cancel)};
  const auto results = point->Fire(1, params);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));  // the failing sink stops no one
  ASSERT_EQ(results.size(), 3u);
  // Results follow the order of connection, so index 1 belongs to the sink with id 2.
  EXPECT_EQ(results[1].Message, u"sink failed");
  EXPECT_TRUE(cancel.AsBoolean());

  EXPECT_TRUE(point->Unadvise(c2).Succeeded());
  // A cookie is good for one disconnect; one that was never given, as 12345, fails alike.
  EXPECT_EQ(point->Unadvise(c2).Code, CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(12345).Code, CONNECT_E_NOCONNECTION);
  calls.clear();
  point->Fire(1, params);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  // The cookie c2 is free by now, yet the new sink must get one above c3.
  uint32_t c4 = 0;
  point->Advise(std::make_shared<TSink>(calls, 4, false), c4);
  EXPECT_GT(c4, c3);  // cookies are not given twice
}

}  // namespace
}  // namespace qz::hosts
