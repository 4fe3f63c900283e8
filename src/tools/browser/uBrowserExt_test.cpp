#include "tools/browser/uBrowserExt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::tools::browser {
namespace {

using namespace std::string_literals;
using platform::LRESULT;
using platform::TMemoryWindowMessages;
using platform::TWindowMessage;

TEST(VexChromillaTest, TheMethodTableInItsOrder) {
  std::vector<std::u16string> names;
  for (const auto& m : TVexChromilla::MethodTable()) names.push_back(m.Name);
  EXPECT_EQ(names,
            (std::vector<std::u16string>{u"initHostHandle", u"returnData", u"sendDataToHost",
                                         u"postCmdToHost", u"sayHello", u"getParam", u"setParam"}));
}

TEST(VexChromillaTest, TheExtensionText) {
  WideString expected = u"var VexChromilla; if(!VexChromilla) VexChromilla = {};\r\n(function() {";
  for (const char16_t* m : {u"initHostHandle", u"returnData", u"sendDataToHost", u"postCmdToHost",
                            u"sayHello", u"getParam", u"setParam"}) {
    const WideString name = m;
    expected += u" VexChromilla." + name + u" = function(){\r\n native function " + name +
                u"();\r\n return " + name + u".apply(this, arguments);};\r\n";
  }
  expected += u"})();";
  EXPECT_EQ(BuildExtensionCode(u"VexChromilla"), expected);

  TMemoryV8Extensions extensions;
  TGlobalHandler(std::make_shared<TMemoryWindowMessages>(), {}).OnWebKitInitialized(extensions);
  ASSERT_EQ(extensions.Extensions.size(), 1u);
  EXPECT_EQ(extensions.Extensions[0].Name, u"VexChromilla");
  EXPECT_EQ(extensions.Extensions[0].Code, expected);
  EXPECT_NE(dynamic_cast<TVexChromilla*>(extensions.Extensions[0].Handler.get()), nullptr);
}

TEST(VexChromillaTest, PageValuesBecomeVariantsAndResultsGoBack) {
  struct Case {
    const char* Name;
    TV8Value Value;
    const char* Kind;
  };
  auto kindOf = [](const TVariant& v) -> std::string {
    if (v.AsInteger()) return "integer " + std::to_string(*v.AsInteger());
    if (v.AsString()) return "string";
    if (v.AsDouble()) return "double";
    if (v.AsDate()) return "date";
    if (v.AsBoolean()) return *v.AsBoolean() ? "true" : "false";
    if (v.IsEmpty()) return "empty";
    return "other";
  };
  const std::vector<Case> cases = {
      {"integer", TV8Value::Int(-7), "integer -7"},
      {"integral double", TV8Value::Double(5.0), "integer 5"},
      {"beyond 32 bits", TV8Value::Double(4294967296.0), "double"},
      {"fraction", TV8Value::Double(2.5), "double"},
      {"string", TV8Value::String(u"12"), "string"},
      {"date", TV8Value::Date(45000.5), "date"},
      {"boolean", TV8Value::Bool(false), "false"},
      {"null", TV8Value::Null(), "empty"},
      {"undefined", TV8Value::Undefined(), "empty"},
      {"object", TV8Value::Object(), "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(kindOf(V8ValueToVariant(c.Value)), c.Kind);
  }

  EXPECT_EQ(VariantToV8Value(TVariant::String(u"x"))->GetStringValue(), u"x");
  EXPECT_EQ(VariantToV8Value(TVariant::Date(3.25))->GetDateValue(), 3.25);
  EXPECT_EQ(VariantToV8Value(TVariant::Integer(4))->GetIntValue(), 4);
  EXPECT_EQ(VariantToV8Value(TVariant::Double(0.5))->GetDoubleValue(), 0.5);
  EXPECT_TRUE(VariantToV8Value(TVariant::Boolean(true))->GetBoolValue());
  EXPECT_TRUE(VariantToV8Value(TVariant())->IsNull());
  EXPECT_TRUE(VariantToV8Value(TVariant::Null())->IsNull());
  EXPECT_EQ(VariantToV8Value(TVariant::Other()), std::nullopt);
}

TEST(VexChromillaTest, OriginsOfPageAddresses) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"file:///opt/bibrix/pages/index.html", u"file://"},
      {u"FILE:///C:/x.html", u"file://"},
      {u"https://Pages.Example.com/a/b?c#d", u"https://pages.example.com"},
      {u"https://pages.example.com:443/", u"https://pages.example.com"},
      {u"https://pages.example.com:8443/", u"https://pages.example.com:8443"},
      {u"http://user:pw@host:80/x", u"http://host"},
      {u"about:blank", u""},
      {u"data:text/html,<b>x</b>", u""},
      {u"javascript:alert(1)", u""},
      {u"no scheme", u""},
      {u"https:///path", u""},
  };
  for (const auto& [url, origin] : cases) {
    SCOPED_TRACE(std::string(url.begin(), url.end()));
    EXPECT_EQ(OriginOf(url), origin);
  }
}

// A page of a trusted origin calling the object, with a host window of the main application.
class VexChromillaCallsTest : public ::testing::Test {
 protected:
  VexChromillaCallsTest() {
    Host = Windows->AddWindow(u"TFormSyncMain", u"QZConsole", [this](const TWindowMessage& m) {
      return static_cast<LRESULT>(m.CopyData.size());
    });
  }

  // Calls the native function; the result as text ("null", "-1", "'text'", "none",
  // "exception: ..."), or "unhandled".
  std::string Call(const char16_t* name, std::vector<TV8Value> args,
                   const char16_t* url = u"file:///pages/index.html") {
    std::optional<TV8Value> result;
    WideString exception;
    if (!Bridge.Execute(name, TV8CallContext{url}, args, result, exception)) return "unhandled";
    if (!exception.empty()) return "exception: " + WideToAscii(exception);
    if (!result) return "none";
    if (result->IsNull()) return "null";
    if (result->IsInt()) return std::to_string(result->GetIntValue());
    if (result->IsString()) return "'" + WideToAscii(result->GetStringValue()) + "'";
    return "other";
  }
  std::vector<TMemoryWindowMessages::TDelivery>& Sent() { return Windows->Deliveries; }

  std::shared_ptr<TMemoryWindowMessages> Windows = std::make_shared<TMemoryWindowMessages>();
  platform::HWND Host;
  TBridgeSettings Settings{{u"file://", u"https://pages.example.com"}, u"TFormSyncMain"};
  TVexChromilla Bridge{Windows, Settings};
};

TEST_F(VexChromillaCallsTest, SendsAndRepliesReachTheHostAsCopyData) {
  EXPECT_EQ(Call(u"sendDataToHost", {TV8Value::Int(0), TV8Value::Int(5), TV8Value::String(u"abc")}),
            "-1");  // no host yet
  EXPECT_TRUE(Sent().empty());

  EXPECT_EQ(Call(u"initHostHandle", {TV8Value::Int(static_cast<int32_t>(Host))}), "null");
  EXPECT_EQ(Bridge.HostHandle(), Host);
  EXPECT_EQ(Call(u"sendDataToHost", {TV8Value::Int(0), TV8Value::Int(5), TV8Value::String(u"abc")}),
            "4");
  EXPECT_EQ(Call(u"returnData", {TV8Value::Int(3), TV8Value::Int(5), TV8Value::String(u"abc")}),
            "4");
  EXPECT_EQ(Call(u"sendDataToHost",
                 {TV8Value::Int(1), TV8Value::Int(2), TV8Value::String(u"\x4F60\xE9\xD83D\xDE00")}),
            "10");
  EXPECT_EQ(Call(u"sendDataToHost", {TV8Value::Int(0), TV8Value::String(u"7")}), "1");
  ASSERT_EQ(Sent().size(), 4u);
  struct Expected {
    uint64_t WParam;
    uint64_t Id;
    std::string Bytes;
  };
  const std::vector<Expected> expected = {
      {0, 10, "abc\0"s},
      {3, 11, "abc\0"s},
      {1, 4, "\xE4\xBD\xA0\xC3\xA9\xF0\x9F\x98\x80\0"s},  // UTF-8 bytes, not characters
      {0, 14, "\0"s},                                     // a missing text is empty
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Sent()[i].Window, Host);
    EXPECT_FALSE(Sent()[i].Posted);
    EXPECT_EQ(Sent()[i].Message.Msg, platform::WM_COPYDATA);
    EXPECT_EQ(Sent()[i].Message.WParam, expected[i].WParam);
    EXPECT_EQ(Sent()[i].Message.CopyDataId, expected[i].Id);
    EXPECT_EQ(Sent()[i].Message.CopyData, expected[i].Bytes);
  }
}

TEST_F(VexChromillaCallsTest, PostsAndTheMethodsThatDoNothing) {
  EXPECT_EQ(Call(u"postCmdToHost", {}), "null");  // no host: to no window
  Call(u"initHostHandle", {TV8Value::Int(static_cast<int32_t>(Host))});
  EXPECT_EQ(Call(u"postCmdToHost", {}), "null");
  EXPECT_EQ(Call(u"postCmdToHost", {TV8Value::Int(7)}), "null");
  EXPECT_EQ(Call(u"postCmdToHost", {TV8Value::Int(-1), TV8Value::Int(9)}), "null");
  ASSERT_EQ(Sent().size(), 4u);
  EXPECT_EQ(Sent()[0].Window, platform::kNoWindow);
  EXPECT_FALSE(Sent()[0].Delivered);
  const std::vector<std::pair<uint64_t, int64_t>> params = {{0, 0}, {0, 0}, {7, 0}, {~0ull, 9}};
  for (size_t i = 0; i < params.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Sent()[i].Posted);
    EXPECT_EQ(Sent()[i].Message.Msg, 1096u);
    EXPECT_EQ(Sent()[i].Message.WParam, params[i].first);
    EXPECT_EQ(Sent()[i].Message.LParam, params[i].second);
  }
  EXPECT_EQ(
      Call(u"getParam", {TV8Value::String(u"x"), TV8Value::String(u"y"), TV8Value::String(u"z")}),
      "''");
  EXPECT_EQ(Call(u"sayHello", {}), "null");
  EXPECT_EQ(Call(u"setParam", {TV8Value::Int(1)}), "null");
  EXPECT_EQ(Call(u"noSuchMethod", {}), "unhandled");
  EXPECT_EQ(Sent().size(), 4u);
}

TEST_F(VexChromillaCallsTest, OnlyALiveWindowOfTheMainApplicationBecomesHost) {
  const platform::HWND other = Windows->AddWindow(u"TOtherClass", u"QZConsole",
                                                  [](const TWindowMessage&) { return LRESULT{1}; });
  struct Case {
    const char* Name;
    std::vector<TV8Value> Args;
    platform::HWND Host;
  };
  const std::vector<Case> cases = {
      {"the host", {TV8Value::Int(static_cast<int32_t>(Host))}, Host},
      {"a window of another class", {TV8Value::Int(static_cast<int32_t>(other))}, 0},
      {"no window", {TV8Value::Int(0x7654321)}, 0},
      {"a text naming the host", {TV8Value::String(IntToStr(static_cast<int64_t>(Host)))}, Host},
      {"no argument", {}, 0},
      {"negative", {TV8Value::Int(-5)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Call(u"initHostHandle", {TV8Value::Int(static_cast<int32_t>(Host))});
    EXPECT_EQ(Call(u"initHostHandle", c.Args), "null");
    EXPECT_EQ(Bridge.HostHandle(), c.Host);
  }
  // Without a host the sends answer -1 and send nothing.
  EXPECT_EQ(Call(u"sendDataToHost", {TV8Value::Int(0), TV8Value::Int(1), TV8Value::String(u"x")}),
            "-1");
  EXPECT_TRUE(Sent().empty());
}

TEST_F(VexChromillaCallsTest, PagesOfUntrustedOriginsReachNothing) {
  const std::vector<const char16_t*> urls = {u"https://evil.example.net/",
                                             u"http://pages.example.com/", u"about:blank",
                                             u"data:text/html,x", u""};
  for (size_t i = 0; i < urls.size(); ++i) {
    const char16_t* url = urls[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(Call(u"initHostHandle", {TV8Value::Int(static_cast<int32_t>(Host))}, url),
              "exception: VexChromilla is not available to pages of this origin");
  }
  EXPECT_EQ(Bridge.HostHandle(), platform::kNoWindow);
  EXPECT_EQ(Call(u"initHostHandle", {TV8Value::Int(static_cast<int32_t>(Host))},
                 u"https://pages.example.com:443/app"),
            "null");
  EXPECT_EQ(Bridge.HostHandle(), Host);
  EXPECT_EQ(Call(u"postCmdToHost", {}, u"https://evil.example.net/"),
            "exception: VexChromilla is not available to pages of this origin");
  EXPECT_TRUE(Sent().empty());
}

TEST_F(VexChromillaCallsTest, ArgumentsThatAreNoNumbersFailTheCall) {
  Call(u"initHostHandle", {TV8Value::Int(static_cast<int32_t>(Host))});
  struct Case {
    const char* Name;
    std::vector<TV8Value> Args;
    std::string Result;
  };
  const std::vector<Case> cases = {
      {"text", {TV8Value::String(u"seven")}, "exception: 'seven' is not a valid integer value"},
      {"too large",
       {TV8Value::Double(1e12)},
       "exception: The number is out of the range of an integer"},
      {"rounds half to even", {TV8Value::Double(2.5)}, "null"},
      {"true is -1", {TV8Value::Bool(true)}, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Call(u"postCmdToHost", c.Args), c.Result);
  }
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[0].Message.WParam, 2u);
  EXPECT_EQ(Sent()[1].Message.WParam, ~0ull);
}

}  // namespace
}  // namespace qz::tools::browser
