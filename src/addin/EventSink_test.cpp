// The event sinks: the argument decoder in both orders with named arguments, by-reference
// Booleans written back, unknown ids; and sinks connected to the stand-in word processor.
#include "addin/EventSink.h"

#include <gtest/gtest.h>

#include "hosts/word/WordApplication.h"
#include "platform/Clipboard.h"

namespace qz::addin {
namespace {

using namespace qz::hosts;
using namespace qz::hosts::word;

// The decoded parameters as text: each parameter's value, "-" for a missing one.
std::string Decoded(TDispParams params, int count, TArgOrder order) {
  std::string out;
  for (TVariant* arg : DecodeEventArguments(params, count, order)) {
    if (!out.empty()) out += ",";
    out += arg ? WideToAscii(arg->Value().AsString()) : "-";
  }
  return out;
}

TEST(EventSinkTest, DecodesPositionalAndNamedArguments) {
  struct Case {
    const char* Name;
    std::vector<TVariant> Args;
    std::vector<std::pair<DISPID, TVariant>> Named;
    int Count;
    TArgOrder Order;
    std::string Want;
  };
  const Case cases[] = {
      {"call order", {u"a", u"b", u"c"}, {}, 3, TArgOrder::aoCallOrder, "a,b,c"},
      {"last-first", {u"a", u"b", u"c"}, {}, 3, TArgOrder::aoLastFirst, "c,b,a"},
      {"fewer than the event has", {u"a"}, {}, 3, TArgOrder::aoCallOrder, "a,-,-"},
      {"more than the event has", {u"a", u"b", u"c"}, {}, 2, TArgOrder::aoCallOrder, "a,b"},
      {"named by id", {u"a"}, {{2, TVariant(u"n2")}}, 3, TArgOrder::aoCallOrder, "a,-,n2"},
      {"named out of range", {}, {{5, TVariant(u"x")}, {-3, TVariant(u"y")}}, 2,
       TArgOrder::aoLastFirst, "-,-"},
      {"named after last-first", {u"a", u"b"}, {{2, TVariant(u"n")}}, 3, TArgOrder::aoLastFirst,
       "b,a,n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Decoded({c.Args, c.Named}, c.Count, c.Order), c.Want);
  }
}

class SinkTest : public testing::Test {
 protected:
  platform::TMemoryClipboard Clipboard;
  std::shared_ptr<IWordApplication> App = CreateWordApplication({.Clipboard = Clipboard});
};

TEST_F(SinkTest, WordEventsReachTheirHandlersAndCancelIsWrittenBack) {
  auto sink = std::make_shared<TWordApplicationEvents2Sink>();
  std::vector<std::string> seen;
  sink->DocumentChange = [&](auto&) { seen.push_back("change"); };
  sink->NewDocument = [&](auto&, const auto& doc) { seen.push_back(doc ? "new" : "new?"); };
  sink->DocumentBeforeClose = [&](auto&, const auto&, bool& cancel) {
    seen.push_back("close");
    cancel = true;
  };
  ASSERT_TRUE(sink->Connect(App));
  EXPECT_NE(sink->Connection(), 0u);
  auto doc = App->Documents()->Add();
  doc->Close(wdDoNotSaveChanges);
  EXPECT_EQ(App->Documents()->Count(), 1);  // the handler kept it open
  EXPECT_EQ(seen, (std::vector<std::string>{"new", "change", "close"}));
  EXPECT_TRUE(sink->Disconnect(App));
  EXPECT_EQ(sink->Connection(), 0u);
  App->Documents()->Add();
  EXPECT_EQ(seen.size(), 3u);
  // Connecting twice keeps one connection.
  ASSERT_TRUE(sink->Connect(App));
  ASSERT_TRUE(sink->Connect(App));
  App->Documents()->Add();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "new"), 2);
}

TEST_F(SinkTest, InvokeAnswersUnknownIdsAndOtherKinds) {
  auto sink = std::make_shared<TWordApplicationEvents2Sink>();
  TDispParams params;
  EXPECT_EQ(sink->Invoke(99, DISPATCH_METHOD, params, nullptr).Code, DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(sink->Invoke(99, DISPATCH_PROPERTYGET, params, nullptr).Code, S_OK);
  std::vector<DISPID> ids;
  EXPECT_EQ(sink->GetIDsOfNames({u"Quit"}, ids).Code, E_NOTIMPL);
  EXPECT_NE(sink->QueryInterface(DIID_ApplicationEvents2), nullptr);
  EXPECT_EQ(sink->QueryInterface(DIID_CommandBarButtonEvents), nullptr);
  sink->Quit = [](auto&) { throw EWarning(u"no"); };
  const TComResult failed = sink->Invoke(wdeQuit, DISPATCH_METHOD, params, nullptr);
  EXPECT_TRUE(failed.Failed());
  EXPECT_EQ(failed.Message, u"no");
}

TEST_F(SinkTest, AButtonClickCarriesTheButtonAndCancelDefault) {
  auto bar = App->CommandBars()->Add(u"Bar");
  auto control = bar->Controls()->Add();
  control->SetTag(u"T$$$");
  auto sink = std::make_shared<TCommandBarButtonEventsSink>();
  std::vector<WideString> tags;
  sink->OnCommandBarButtonClick = [&](const auto& button, bool& cancel) {
    tags.push_back(button ? button->Tag() : u"?");
    cancel = true;
  };
  ASSERT_TRUE(sink->Connect(control));
  control->Execute();
  EXPECT_EQ(tags, (std::vector<WideString>{u"T$$$"}));
  // Written back through the caller's slot; a call with another count is the base's answer.
  TVariant cancel(false);
  TDispParams params{{TVariant(std::dynamic_pointer_cast<IDispatchObject>(control)),
                      TVariant::ByRef(cancel)},
                     {}};
  EXPECT_EQ(sink->Invoke(1, DISPATCH_METHOD, params, nullptr).Code, S_OK);
  EXPECT_TRUE(cancel.AsBoolean());
  TDispParams one{{TVariant(true)}, {}};
  EXPECT_EQ(sink->Invoke(1, DISPATCH_METHOD, one, nullptr).Code, DISP_E_MEMBERNOTFOUND);
}

}  // namespace
}  // namespace qz::addin
