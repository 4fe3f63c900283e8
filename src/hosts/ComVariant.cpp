#include "hosts/ComVariant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace qz::hosts {

using qz::WideString;

namespace {

constexpr uint16_t kKinds[] = {varEmpty, varBoolean, varInteger, varDouble, varOleStr, varDispatch};

// The shortest text that reads back as the value, as the system writes a double: plain digits
// for exponents from -5 to 14, else a mantissa and "E" with the exponent ("1E20", "1.5E-7").
WideString FloatText(double value) {
  char buffer[64];
  const double magnitude = std::fabs(value);
  const int exponent = magnitude == 0 || !std::isfinite(value)
                           ? 0
                           : static_cast<int>(std::floor(std::log10(magnitude)));
  const bool plain = exponent >= -5 && exponent < 15;
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 plain ? std::chars_format::fixed : std::chars_format::scientific)
                       .ptr;
  std::string text(buffer, end - buffer);
  if (!plain) {
    // "1.5e-07" becomes "1.5E-7", "1e+20" becomes "1E20".
    const size_t e = text.find('e');
    if (e != std::string::npos) {
      std::string mantissa = text.substr(0, e);
      std::string power = text.substr(e + 1);
      const bool negative = !power.empty() && power[0] == '-';
      if (!power.empty() && (power[0] == '-' || power[0] == '+')) power.erase(0, 1);
      power.erase(0, std::min(power.find_first_not_of('0'), power.size() - 1));
      text = mantissa + "E" + (negative ? "-" : "") + power;
    }
  }
  return qz::AsciiToWide(text);
}

}  // namespace

WideString VarTypeName(uint16_t varType) {
  WideString name;
  switch (varType & ~varByRef) {
    case varEmpty:
      name = u"Empty";
      break;
    case varBoolean:
      name = u"Boolean";
      break;
    case varInteger:
      name = u"Integer";
      break;
    case varDouble:
      name = u"Double";
      break;
    case varOleStr:
      name = u"String";
      break;
    case varDispatch:
      name = u"Dispatch";
      break;
    default:
      name = u"Unknown";
  }
  return (varType & varByRef) ? name + u" (by reference)" : name;
}

uint16_t TVariant::VarType() const noexcept {
  if (IsByRef()) return static_cast<uint16_t>(Value().VarType() | varByRef);
  return kKinds[FValue.index()];
}

const TVariant& TVariant::Value() const noexcept {
  const TVariant* v = this;
  while (auto slot = std::get_if<TVariant*>(&v->FValue)) v = *slot;
  return *v;
}

TVariant& TVariant::Value() noexcept {
  return const_cast<TVariant&>(static_cast<const TVariant&>(*this).Value());
}

void TVariant::Assign(const TVariant& value) {
  TVariant copy = value.Value();  // a slot holds values, never another slot
  Value().FValue = std::move(copy.FValue);
}

void TVariant::CastError(const char16_t* target) const {
  throw EVariantTypeCastError(qz::Format(u"Could not convert variant of type (%s) into type (%s)",
                                         {VarTypeName(Value().VarType()), target}));
}

bool TVariant::AsBoolean() const {
  const auto& v = Value().FValue;
  switch (v.index()) {
    case 0:
      return false;
    case 1:
      return std::get<bool>(v);
    case 2:
      return std::get<int32_t>(v) != 0;
    case 3:
      return std::get<double>(v) != 0.0;
    case 4: {
      const WideString& s = std::get<WideString>(v);
      if (qz::SameText(qz::Trim(s), u"True")) return true;
      if (qz::SameText(qz::Trim(s), u"False")) return false;
      double d = 0;
      if (qz::TryStrToFloat(s, d)) return d != 0.0;
      break;
    }
  }
  CastError(u"Boolean");
}

int32_t TVariant::AsInteger() const {
  const auto& v = Value().FValue;
  double d = 0;
  switch (v.index()) {
    case 0:
      return 0;
    case 1:
      return std::get<bool>(v) ? -1 : 0;
    case 2:
      return std::get<int32_t>(v);
    case 3:
      d = std::get<double>(v);
      break;
    case 4:
      if (!qz::TryStrToFloat(std::get<WideString>(v), d)) CastError(u"Integer");
      break;
    default:
      CastError(u"Integer");
  }
  const double r = qz::RoundHalfEven(d);
  if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())) {
    CastError(u"Integer");
  }
  return static_cast<int32_t>(r);
}

double TVariant::AsDouble() const {
  const auto& v = Value().FValue;
  switch (v.index()) {
    case 0:
      return 0.0;
    case 1:
      return std::get<bool>(v) ? -1.0 : 0.0;
    case 2:
      return std::get<int32_t>(v);
    case 3:
      return std::get<double>(v);
    case 4: {
      double d = 0;
      if (qz::TryStrToFloat(std::get<WideString>(v), d)) return d;
      break;
    }
  }
  CastError(u"Double");
}

WideString TVariant::AsString() const {
  const auto& v = Value().FValue;
  switch (v.index()) {
    case 0:
      return {};
    case 1:
      return std::get<bool>(v) ? u"True" : u"False";
    case 2:
      return qz::IntToStr(std::get<int32_t>(v));
    case 3:
      return FloatText(std::get<double>(v));
    case 4:
      return std::get<WideString>(v);
  }
  CastError(u"String");
}

TVariant::TObject TVariant::AsObject() const {
  const auto& v = Value().FValue;
  if (v.index() == 0) return nullptr;
  if (auto object = std::get_if<TObject>(&v)) return *object;
  CastError(u"Dispatch");
}

bool operator==(const TVariant& a, const TVariant& b) {
  return a.Value().FValue == b.Value().FValue;
}

}  // namespace qz::hosts
