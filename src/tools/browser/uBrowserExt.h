// The JavaScript object "VexChromilla" through which the main application's pages reach a host
// window of the main application: its published methods and their dispatch, the extension text
// that declares them to the page, and the messages they send.
//
// Two rules guard the host: the object answers only pages whose origin is trusted (a setting),
// and initHostHandle takes only a live window of the main application's class.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "base/QZXBase.h"
#include "platform/WindowMessages.h"
#include "tools/browser/BrowserRuntime.h"

namespace qz::tools::browser {

// The variant a published method sees and answers. Other stands for a type the conversions to
// the page do not know.
class TVariant {
 public:
  struct TNull {};
  struct TDate {
    TDateTime Value;
  };
  struct TOther {};

  TVariant() = default;  // empty
  static TVariant Null() { return TVariant(TNull{}); }
  static TVariant Integer(int32_t value) { return TVariant(value); }
  static TVariant Double(double value) { return TVariant(value); }
  static TVariant String(WideString value) { return TVariant(std::move(value)); }
  static TVariant Boolean(bool value) { return TVariant(value); }
  static TVariant Date(TDateTime value) { return TVariant(TDate{value}); }
  static TVariant Other() { return TVariant(TOther{}); }

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(FValue); }
  bool IsNull() const { return std::holds_alternative<TNull>(FValue); }
  const int32_t* AsInteger() const { return std::get_if<int32_t>(&FValue); }
  const double* AsDouble() const { return std::get_if<double>(&FValue); }
  const WideString* AsString() const { return std::get_if<WideString>(&FValue); }
  const bool* AsBoolean() const { return std::get_if<bool>(&FValue); }
  const TDate* AsDate() const { return std::get_if<TDate>(&FValue); }
  bool IsOther() const { return std::holds_alternative<TOther>(FValue); }

  // The value as a 32-bit integer: empty is 0, True -1, a double or date rounds half to even,
  // a text must be a decimal integer. Anything else raises EConvertError.
  int32_t ToInteger() const;
  // The value as text: empty is "", numbers in decimal, Booleans "True" and "False". Null and
  // Other raise EConvertError.
  WideString ToText() const;

 private:
  using TValue =
      std::variant<std::monostate, TNull, int32_t, double, WideString, bool, TDate, TOther>;
  template <typename T>
  explicit TVariant(T value) : FValue(std::move(value)) {}

  TValue FValue;
};

// A page's value as the methods see it, tested in this order: integer, string, double, date,
// Boolean; null, undefined and every other value are empty.
TVariant V8ValueToVariant(const TV8Value& value);
// A method's result for the page: text, date, integer, double, Boolean; empty and null are
// null; any other type gives no return value.
std::optional<TV8Value> VariantToV8Value(const TVariant& value);

// The origin of a page address ("https://host[:port]", default ports left out; "file://" for
// every local file); empty when the address has none.
WideString OriginOf(WideStringView url);

struct TBridgeSettings {
  // Origins (as OriginOf gives them) whose pages get the object.
  std::vector<WideString> TrustedOrigins = {u"file://"};
  // The class of the main application's windows that may serve as host.
  WideString HostWindowClass = u"TFormSyncMain";
};

inline constexpr uint32_t WM_POSTCMDTOHOST = platform::WM_USER + 72;

class TVexChromilla : public IV8Handler {
 public:
  using TMethod = TVariant (TVexChromilla::*)(const std::vector<TVariant>& args);
  struct TPublishedMethod {
    const char16_t* Name;
    TMethod Method;
  };
  // The published methods in the order of the method table.
  static std::span<const TPublishedMethod> MethodTable();

  TVexChromilla(std::shared_ptr<platform::IWindowMessages> windows, TBridgeSettings settings);

  // Dispatches a native function to the published method of its name; false when there is
  // none. A page of an untrusted origin gets an exception and reaches nothing.
  bool Execute(const WideString& name, const TV8CallContext& context,
               const std::vector<TV8Value>& arguments, std::optional<TV8Value>& retVal,
               WideString& exception) override;

  platform::HWND HostHandle() const { return FHostHandle; }

  // The published methods; missing arguments count as 0 and as the empty text.
  TVariant initHostHandle(const std::vector<TVariant>& args);
  TVariant returnData(const std::vector<TVariant>& args);
  TVariant sendDataToHost(const std::vector<TVariant>& args);
  TVariant postCmdToHost(const std::vector<TVariant>& args);
  TVariant sayHello(const std::vector<TVariant>& args);
  TVariant getParam(const std::vector<TVariant>& args);
  TVariant setParam(const std::vector<TVariant>& args);

 private:
  // Copy data of the page's text as UTF-8 with its NUL; -1 without a host.
  TVariant SendText(const std::vector<TVariant>& args, bool reply);

  std::shared_ptr<platform::IWindowMessages> FWindows;
  TBridgeSettings FSettings;
  platform::HWND FHostHandle = platform::kNoWindow;
};

// The extension's JavaScript: declares object Name and one stub per published method of the
// handler's class and its ancestors (the runtime's handler base publishes none).
WideString BuildExtensionCode(WideStringView name);

// Registers the "VexChromilla" extension with a new handler when the runtime's WebKit is ready.
class TGlobalHandler {
 public:
  TGlobalHandler(std::shared_ptr<platform::IWindowMessages> windows, TBridgeSettings settings);
  void OnWebKitInitialized(IV8Extensions& extensions);

 private:
  std::shared_ptr<platform::IWindowMessages> FWindows;
  TBridgeSettings FSettings;
};

}  // namespace qz::tools::browser
