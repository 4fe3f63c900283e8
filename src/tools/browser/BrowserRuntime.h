// The parts of the embedded browser runtime that the browser sub-process uses, as narrow
// stand-ins: the JavaScript value class, the native function handler, the registration of
// extensions, and the calling page. The runtime itself is not part of this build; tests and the
// stub program drive these directly.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/QZXBase.h"

namespace qz::tools::browser {

// A JavaScript value as the runtime hands it over. A number is an integer when it is integral
// and fits 32 bits, as the runtime's value class tells.
class TV8Value {
 public:
  static TV8Value Undefined() { return TV8Value(TUndefined{}); }
  static TV8Value Null() { return TV8Value(TNull{}); }
  static TV8Value Bool(bool value) { return TV8Value(value); }
  static TV8Value Int(int32_t value) { return TV8Value(static_cast<double>(value)); }
  static TV8Value Double(double value) { return TV8Value(value); }
  static TV8Value Date(TDateTime value) { return TV8Value(TDate{value}); }
  static TV8Value String(WideString value) { return TV8Value(std::move(value)); }
  static TV8Value Object() { return TV8Value(TObject{}); }

  bool IsUndefined() const { return std::holds_alternative<TUndefined>(FValue); }
  bool IsNull() const { return std::holds_alternative<TNull>(FValue); }
  bool IsBool() const { return std::holds_alternative<bool>(FValue); }
  bool IsInt() const;
  bool IsDouble() const { return std::holds_alternative<double>(FValue); }
  bool IsDate() const { return std::holds_alternative<TDate>(FValue); }
  bool IsString() const { return std::holds_alternative<WideString>(FValue); }
  bool IsObject() const { return std::holds_alternative<TObject>(FValue); }

  bool GetBoolValue() const { return std::get<bool>(FValue); }
  int32_t GetIntValue() const { return static_cast<int32_t>(std::get<double>(FValue)); }
  double GetDoubleValue() const { return std::get<double>(FValue); }
  TDateTime GetDateValue() const { return std::get<TDate>(FValue).Value; }
  const WideString& GetStringValue() const { return std::get<WideString>(FValue); }

 private:
  struct TUndefined {};
  struct TNull {};
  struct TDate {
    TDateTime Value;
  };
  struct TObject {};  // objects, arrays and functions alike
  using TValue = std::variant<TUndefined, TNull, bool, double, TDate, WideString, TObject>;
  explicit TV8Value(TValue value) : FValue(std::move(value)) {}

  TValue FValue;
};

// The page a call comes from.
struct TV8CallContext {
  WideString FrameUrl;
};

// The handler behind the native functions of an extension.
class IV8Handler {
 public:
  virtual ~IV8Handler() = default;
  // Runs the native function Name; false when the handler has none of that name. A handled
  // call leaves its result in RetVal (nothing: no return value) or fails with Exception.
  virtual bool Execute(const WideString& name, const TV8CallContext& context,
                       const std::vector<TV8Value>& arguments, std::optional<TV8Value>& retVal,
                       WideString& exception) = 0;
};

// The runtime's extension registration: JavaScript code and the handler of its native functions.
class IV8Extensions {
 public:
  virtual ~IV8Extensions() = default;
  virtual bool RegisterExtension(const WideString& name, const WideString& code,
                                 std::shared_ptr<IV8Handler> handler) = 0;
};

// For tests and the stub program: keeps what was registered.
class TMemoryV8Extensions : public IV8Extensions {
 public:
  struct TExtension {
    WideString Name;
    WideString Code;
    std::shared_ptr<IV8Handler> Handler;
  };
  bool RegisterExtension(const WideString& name, const WideString& code,
                         std::shared_ptr<IV8Handler> handler) override {
    Extensions.push_back({name, code, std::move(handler)});
    return true;
  }
  std::vector<TExtension> Extensions;
};

}  // namespace qz::tools::browser
