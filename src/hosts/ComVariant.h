// The small variant of late-bound automation: the value kinds that pass between the add-ins,
// the word processor and the main application (nothing, a Boolean, a 32-bit integer, a double,
// text, an automation object), and by-reference slots through which a callee hands values back.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "base/QZXBase.h"

namespace qz::hosts {

class IDispatchObject;

// The kinds, with the operating system's type numbers.
enum TVarType : uint16_t {
  varEmpty = 0,
  varInteger = 3,
  varDouble = 5,
  varOleStr = 8,
  varDispatch = 9,
  varBoolean = 11,
  varByRef = 0x4000,  // added to the kind of the slot's value
};

// A value that does not convert to the kind asked for (DISP_E_TYPEMISMATCH across the seam).
QZ_DECLARE_EXCEPTION(EVariantTypeCastError, qz::Exception);

class TVariant {
 public:
  using TObject = std::shared_ptr<IDispatchObject>;

  TVariant() = default;
  TVariant(bool value) : FValue(value) {}
  TVariant(int32_t value) : FValue(value) {}
  TVariant(double value) : FValue(value) {}
  TVariant(qz::WideString value) : FValue(std::move(value)) {}
  TVariant(qz::WideStringView value) : FValue(qz::WideString(value)) {}
  TVariant(const char16_t* value) : FValue(qz::WideString(value ? value : u"")) {}
  TVariant(TObject value) : FValue(std::move(value)) {}
  TVariant(long) = delete;  // say int32_t or double

  // A slot the callee may write through; slot must outlive every copy of the reference.
  static TVariant ByRef(TVariant& slot) {
    TVariant v;
    v.FValue = &slot;
    return v;
  }

  // The kind; a by-reference slot answers its value's kind plus varByRef.
  uint16_t VarType() const noexcept;
  bool IsEmpty() const noexcept { return Value().FValue.index() == 0; }
  bool IsByRef() const noexcept { return std::holds_alternative<TVariant*>(FValue); }

  // The value itself, through a by-reference slot when this is one.
  const TVariant& Value() const noexcept;
  TVariant& Value() noexcept;
  // Writes through a by-reference slot, else replaces this value.
  void Assign(const TVariant& value);

  // Conversions as automation makes them: nothing gives false, 0 or ""; a Boolean is -1 or 0 as
  // a number and "True" or "False" as text; a double becomes an integer rounded half to even;
  // text converts when it reads as the kind asked for ("True" and "False" ignore case); an
  // object converts to nothing else. Anything else raises EVariantTypeCastError.
  bool AsBoolean() const;
  int32_t AsInteger() const;
  double AsDouble() const;
  qz::WideString AsString() const;
  // The object; nullptr for an empty value.
  TObject AsObject() const;

  // Same kind and equal value (objects by identity), slots compared by their values.
  friend bool operator==(const TVariant& a, const TVariant& b);

 private:
  [[noreturn]] void CastError(const char16_t* target) const;

  std::variant<std::monostate, bool, int32_t, double, qz::WideString, TObject, TVariant*> FValue;
};

// The name of a kind for messages ("Empty", "Integer", "String", ...).
qz::WideString VarTypeName(uint16_t varType);

}  // namespace qz::hosts
