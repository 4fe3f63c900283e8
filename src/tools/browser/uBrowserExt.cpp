#include "tools/browser/uBrowserExt.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

#include "base/QZXSysPath.h"

namespace qz::tools::browser {

// ----- variants -------------------------------------------------------------------------------

namespace {

int32_t RoundToInteger(double value) {
  const double rounded = std::nearbyint(value);  // to nearest, ties to even
  if (!std::isfinite(rounded) || rounded < -2147483648.0 || rounded > 2147483647.0) {
    throw EConvertError(u"The number is out of the range of an integer");
  }
  return static_cast<int32_t>(rounded);
}

WideString DoubleText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return AsciiToWide(text);
}

}  // namespace

int32_t TVariant::ToInteger() const {
  if (IsEmpty()) return 0;
  if (const int32_t* i = AsInteger()) return *i;
  if (const double* d = AsDouble()) return RoundToInteger(*d);
  if (const TDate* date = AsDate()) return RoundToInteger(date->Value);
  if (const bool* b = AsBoolean()) return *b ? -1 : 0;
  if (const WideString* s = AsString()) {
    int32_t value = 0;
    if (TryStrToInt(*s, value)) return value;
    throw EConvertError(Format(u"'%s' is not a valid integer value", {*s}));
  }
  throw EConvertError(u"The value cannot be converted to an integer");
}

WideString TVariant::ToText() const {
  if (IsEmpty()) return {};
  if (const WideString* s = AsString()) return *s;
  if (const int32_t* i = AsInteger()) return IntToStr(*i);
  if (const double* d = AsDouble()) return DoubleText(*d);
  if (const TDate* date = AsDate()) return DoubleText(date->Value);
  if (const bool* b = AsBoolean()) return *b ? u"True" : u"False";
  throw EConvertError(u"The value cannot be converted to text");
}

TVariant V8ValueToVariant(const TV8Value& value) {
  if (value.IsInt()) return TVariant::Integer(value.GetIntValue());
  if (value.IsString()) return TVariant::String(value.GetStringValue());
  if (value.IsDouble()) return TVariant::Double(value.GetDoubleValue());
  if (value.IsDate()) return TVariant::Date(value.GetDateValue());
  if (value.IsBool()) return TVariant::Boolean(value.GetBoolValue());
  return TVariant();
}

std::optional<TV8Value> VariantToV8Value(const TVariant& value) {
  if (const WideString* s = value.AsString()) return TV8Value::String(*s);
  if (const TVariant::TDate* d = value.AsDate()) return TV8Value::Date(d->Value);
  if (const int32_t* i = value.AsInteger()) return TV8Value::Int(*i);
  if (const double* d = value.AsDouble()) return TV8Value::Double(*d);
  if (const bool* b = value.AsBoolean()) return TV8Value::Bool(*b);
  if (value.IsEmpty() || value.IsNull()) return TV8Value::Null();
  return std::nullopt;
}

// ----- origins --------------------------------------------------------------------------------

WideString OriginOf(WideStringView url) {
  const size_t colon = url.find(u':');
  if (colon == WideStringView::npos || colon == 0) return {};
  const WideString scheme = LowerCase(url.substr(0, colon));
  for (WideChar c : scheme) {
    const bool ok =
        (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!ok) return {};
  }
  if (scheme == u"file") return u"file://";
  if (url.substr(colon + 1, 2) != u"//") return {};  // about:, data:, javascript: have none
  WideStringView authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of(u"/?#\\"));
  const size_t at = authority.rfind(u'@');
  if (at != WideStringView::npos) authority = authority.substr(at + 1);
  WideString host = LowerCase(authority);
  if ((scheme == u"https" && EndsText(u":443", host)) ||
      (scheme == u"http" && EndsText(u":80", host))) {
    host.resize(host.rfind(u':'));
  }
  if (host.empty()) return {};
  return scheme + u"://" + host;
}

// ----- the handler ----------------------------------------------------------------------------

namespace {

constexpr TVexChromilla::TPublishedMethod kMethodTable[] = {
    {u"initHostHandle", &TVexChromilla::initHostHandle},
    {u"returnData", &TVexChromilla::returnData},
    {u"sendDataToHost", &TVexChromilla::sendDataToHost},
    {u"postCmdToHost", &TVexChromilla::postCmdToHost},
    {u"sayHello", &TVexChromilla::sayHello},
    {u"getParam", &TVexChromilla::getParam},
    {u"setParam", &TVexChromilla::setParam},
};

TVariant Arg(const std::vector<TVariant>& args, size_t index) {
  return index < args.size() ? args[index] : TVariant();
}

// Standard UTF-8, as pages and the host read it; a lone surrogate becomes U+FFFD.
RawByteString PageTextToUTF8(WideStringView text) {
  RawByteString out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUTF8CodePoint(out, c);
  }
  return out;
}

platform::WPARAM ToWParam(int32_t value) {
  return static_cast<platform::WPARAM>(static_cast<int64_t>(value));
}

}  // namespace

std::span<const TVexChromilla::TPublishedMethod> TVexChromilla::MethodTable() {
  return kMethodTable;
}

TVexChromilla::TVexChromilla(std::shared_ptr<platform::IWindowMessages> windows,
                             TBridgeSettings settings)
    : FWindows(std::move(windows)), FSettings(std::move(settings)) {}

bool TVexChromilla::Execute(const WideString& name, const TV8CallContext& context,
                            const std::vector<TV8Value>& arguments, std::optional<TV8Value>& retVal,
                            WideString& exception) {
  const TPublishedMethod* method = nullptr;
  for (const TPublishedMethod& m : kMethodTable) {
    if (name == m.Name) method = &m;
  }
  if (method == nullptr) return false;
  const WideString origin = OriginOf(context.FrameUrl);
  bool trusted = false;
  for (const WideString& t : FSettings.TrustedOrigins) {
    if (!origin.empty() && OriginOf(t) == origin) trusted = true;
  }
  if (!trusted) {
    exception = u"VexChromilla is not available to pages of this origin";
    return true;
  }
  std::vector<TVariant> args;
  args.reserve(arguments.size());
  for (const TV8Value& a : arguments) args.push_back(V8ValueToVariant(a));
  try {
    retVal = VariantToV8Value((this->*(method->Method))(args));
  } catch (const Exception& e) {
    exception = e.Message();
  }
  return true;
}

TVariant TVexChromilla::initHostHandle(const std::vector<TVariant>& args) {
  const int32_t handle = Arg(args, 0).ToInteger();
  const auto window = static_cast<platform::HWND>(static_cast<uint32_t>(handle));
  // Only the main application's own window may receive what pages send.
  FHostHandle = handle > 0 && FWindows->WindowHasClass(window, FSettings.HostWindowClass)
                    ? window
                    : platform::kNoWindow;
  return TVariant::Null();
}

TVariant TVexChromilla::SendText(const std::vector<TVariant>& args, bool reply) {
  const int32_t wParam = Arg(args, 0).ToInteger();
  const int32_t id = Arg(args, 1).ToInteger();
  const WideString text = Arg(args, 2).ToText();
  if (FHostHandle == platform::kNoWindow) return TVariant::Integer(-1);
  RawByteString bytes = PageTextToUTF8(text);
  bytes += '\0';
  const auto record = static_cast<uint64_t>(static_cast<int64_t>(id) * 2 + (reply ? 1 : 0));
  const platform::LRESULT answer =
      FWindows->SendCopyData(FHostHandle, ToWParam(wParam), record, bytes);
  return TVariant::Integer(static_cast<int32_t>(answer));
}

TVariant TVexChromilla::returnData(const std::vector<TVariant>& args) {
  return SendText(args, true);
}

TVariant TVexChromilla::sendDataToHost(const std::vector<TVariant>& args) {
  return SendText(args, false);
}

TVariant TVexChromilla::postCmdToHost(const std::vector<TVariant>& args) {
  const int32_t wParam = Arg(args, 0).ToInteger();
  const int32_t lParam = Arg(args, 1).ToInteger();
  // Without a host the message goes out to no window and reaches nobody.
  FWindows->PostMessage(FHostHandle, WM_POSTCMDTOHOST, ToWParam(wParam), lParam);
  return TVariant::Null();
}

TVariant TVexChromilla::sayHello(const std::vector<TVariant>&) { return TVariant::Null(); }

TVariant TVexChromilla::getParam(const std::vector<TVariant>&) { return TVariant::String({}); }

TVariant TVexChromilla::setParam(const std::vector<TVariant>&) { return TVariant::Null(); }

// ----- the extension --------------------------------------------------------------------------

WideString BuildExtensionCode(WideStringView name) {
  const WideString n(name);
  WideString code = u"var " + n + u"; if(!" + n + u") " + n + u" = {};\r\n(function() {";
  for (const TVexChromilla::TPublishedMethod& m : TVexChromilla::MethodTable()) {
    const WideString method = m.Name;
    code += u" " + n + u"." + method + u" = function(){\r\n native function " + method +
            u"();\r\n return " + method + u".apply(this, arguments);};\r\n";
  }
  code += u"})();";
  return code;
}

TGlobalHandler::TGlobalHandler(std::shared_ptr<platform::IWindowMessages> windows,
                               TBridgeSettings settings)
    : FWindows(std::move(windows)), FSettings(std::move(settings)) {}

void TGlobalHandler::OnWebKitInitialized(IV8Extensions& extensions) {
  extensions.RegisterExtension(u"VexChromilla", BuildExtensionCode(u"VexChromilla"),
                               std::make_shared<TVexChromilla>(FWindows, FSettings));
}

}  // namespace qz::tools::browser
