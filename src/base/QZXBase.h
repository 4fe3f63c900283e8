// Base types every unit stands on: the UTF-16 string, the exception family, text formatting
// and the Delphi-compatible integer conversions that stored files rely on.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "base/QZXTypes.h"

namespace qz {


// ---------------------------------------------------------------------------------------------
// Exceptions
//
// Every failure of the system is an exception of this family. Each class carries its own name,
// because the exception log writes it; construction is the moment of the raise, so it is then
// that the process-wide raise notifier (the exception log) hears of it. Copies made while the
// exception travels do not notify again. EAbort and its descendants are silent.
// ---------------------------------------------------------------------------------------------
class Exception : public std::exception {
 public:
  struct RaiseInfo {
    const char* ClassName;
    bool Silent;
  };

  explicit Exception(WideString message);
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  ~Exception() override = default;

  const WideString& Message() const noexcept { return FMessage; }
  void SetMessage(WideString message);
  virtual const char* ClassName() const noexcept { return "Exception"; }
  // True for the silent cancel family (EAbort and below).
  bool IsSilent() const noexcept { return FSilent; }
  // UTF-8 form of the message, for std::exception users.
  const char* what() const noexcept override { return FWhat.c_str(); }

 protected:
  Exception(RaiseInfo info, WideString message);

 private:
  WideString FMessage;
  std::string FWhat;
  bool FSilent = false;
};

// Called at every raise of a system exception (not for silent ones). The exception log installs
// one; nullptr removes it. The notifier must not raise.
using TRaiseNotifier = void (*)(const Exception& e, const char* className);
void SetRaiseNotifier(TRaiseNotifier notifier) noexcept;
TRaiseNotifier GetRaiseNotifier() noexcept;

// While one lives, raises on its thread do not reach the notifier: for work done ahead on the
// chance that it is wanted, whose faults are met again, and reported once, where the work is
// done for real.
class TUnreportedRaises {
 public:
  TUnreportedRaises() noexcept;
  ~TUnreportedRaises();
  TUnreportedRaises(const TUnreportedRaises&) = delete;
  TUnreportedRaises& operator=(const TUnreportedRaises&) = delete;
};

// Declares an exception class Name derived from Base, in one line.
#define QZ_DECLARE_EXCEPTION(Name, Base)                                                   \
  class Name : public Base {                                                               \
   public:                                                                                 \
    explicit Name(::qz::WideString message)                                                \
        : Base(::qz::Exception::RaiseInfo{#Name, false}, std::move(message)) {}             \
    const char* ClassName() const noexcept override { return #Name; }                      \
                                                                                           \
   protected:                                                                              \
    Name(::qz::Exception::RaiseInfo info, ::qz::WideString message)                         \
        : Base(info, std::move(message)) {}                                                \
  }

// The silent cancel of an operation: never logged, never shown.
class EAbort : public Exception {
 public:
  EAbort();
  explicit EAbort(WideString message);
  const char* ClassName() const noexcept override { return "EAbort"; }

 protected:
  EAbort(RaiseInfo info, WideString message);
};

QZ_DECLARE_EXCEPTION(EWarning, Exception);           // shown to the user as a warning
QZ_DECLARE_EXCEPTION(EConvertError, Exception);      // a text that does not convert
QZ_DECLARE_EXCEPTION(EAssertionFailed, Exception);   // a failed internal check
QZ_DECLARE_EXCEPTION(EArgumentError, Exception);     // a caller passed a value out of range
QZ_DECLARE_EXCEPTION(EInOutError, Exception);        // a file or stream operation failed
QZ_DECLARE_EXCEPTION(EOSError, Exception);           // the operating system refused a call
QZ_DECLARE_EXCEPTION(ERangeError, Exception);        // a value outside the range of its type
QZ_DECLARE_EXCEPTION(EAbstractError, Exception);     // an operation only descendants supply

// Raises EAbort: cancels the current operation silently.
[[noreturn]] void Abort();

// Raises EAbstractError: a base class was asked for an operation that its descendants supply.
[[noreturn]] void AbstractError();

// The message of a failed internal check; an empty text stands for a check without a message.
WideString InternalErrorMessage(WideStringView message);
// Raises EAssertionFailed with InternalErrorMessage(message).
[[noreturn]] void RaiseInternalError(WideStringView message = {});

// QZ_CHECK(cond) and QZ_CHECK_MSG(cond, u"...") raise EAssertionFailed when cond is false.
#define QZ_CHECK(cond)                                                     \
  do {                                                                     \
    if (!(cond)) ::qz::RaiseInternalError();                               \
  } while (0)
#define QZ_CHECK_MSG(cond, msg)                                            \
  do {                                                                     \
    if (!(cond)) ::qz::RaiseInternalError(msg);                            \
  } while (0)

// ---------------------------------------------------------------------------------------------
// Translation of user-visible texts. The catalogue installs the translator when it starts; until
// then, and for texts it does not know, a text translates to itself.
// ---------------------------------------------------------------------------------------------
using TTranslator = WideString (*)(WideStringView text);
void SetTranslator(TTranslator translator) noexcept;
WideString Translate(WideStringView text);

// ---------------------------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------------------------

// One argument of Format: an integer, an unsigned integer, a floating value or a text.
class FormatArg {
 public:
  FormatArg(int v) : FValue(static_cast<int64_t>(v)) {}
  FormatArg(long v) : FValue(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : FValue(static_cast<int64_t>(v)) {}
  FormatArg(unsigned v) : FValue(static_cast<uint64_t>(v)) {}
  FormatArg(unsigned long v) : FValue(static_cast<uint64_t>(v)) {}
  FormatArg(unsigned long long v) : FValue(static_cast<uint64_t>(v)) {}
  FormatArg(double v) : FValue(v) {}
  FormatArg(const WideChar* v) : FValue(WideString(v ? v : u"")) {}
  FormatArg(WideStringView v) : FValue(WideString(v)) {}
  FormatArg(const WideString& v) : FValue(v) {}
  FormatArg(WideChar) = delete;  // ambiguous: a character or a number

  const std::variant<int64_t, uint64_t, double, WideString>& Value() const { return FValue; }

 private:
  std::variant<int64_t, uint64_t, double, WideString> FValue;
};

// Delphi-style Format: %s %d %u %x %X %f %e %g %n %%, with optional "index:", "-", width and
// ".precision" ("*" takes the width or precision from the arguments). A directive whose
// argument is missing or of the wrong kind raises EConvertError("Format '%s' invalid or
// incompatible with argument").
WideString Format(WideStringView format, std::initializer_list<FormatArg> args);

// ---------------------------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------------------------

// Delphi Trim family: removes every unit up to U+0020 (blanks and control characters).
WideString Trim(WideStringView s);
WideString TrimLeft(WideStringView s);
WideString TrimRight(WideStringView s);
// Whether Trim leaves nothing, without making the trimmed text.
bool IsBlank(WideStringView s) noexcept;

// Upper and lower case of the letters a-z / A-Z only; every other unit stays.
WideString UpperCase(WideStringView s);
WideString LowerCase(WideStringView s);
// Equality and ordering with a-z folded to A-Z only.
bool SameText(WideStringView a, WideStringView b) noexcept;
int CompareText(WideStringView a, WideStringView b) noexcept;
// Ordinal comparison of code units: negative, zero or positive.
int CompareStr(WideStringView a, WideStringView b) noexcept;

bool StartsText(WideStringView prefix, WideStringView s) noexcept;  // a-z folded
bool StartsStr(WideStringView prefix, WideStringView s) noexcept;
bool EndsText(WideStringView suffix, WideStringView s) noexcept;    // a-z folded

// Replaces every occurrence of from by to (exact match).
WideString StringReplaceAll(WideStringView s, WideStringView from, WideStringView to);

// Plain ASCII widening and narrowing for literals and numbers; a unit above U+007F narrows to '?'.
WideString AsciiToWide(std::string_view s);
std::string WideToAscii(WideStringView s);

// ---------------------------------------------------------------------------------------------
// Integer text conversion, as Delphi's Val reads it: optional leading blanks, an optional sign,
// decimal digits or a hexadecimal number ("$", "0x" or "x" prefix); nothing may follow.
// ---------------------------------------------------------------------------------------------
WideString IntToStr(int64_t value);
WideString IntToHex(uint64_t value, int digits);
bool TryStrToInt(WideStringView s, int32_t& value) noexcept;
bool TryStrToInt64(WideStringView s, int64_t& value) noexcept;
// Raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(WideStringView s);
int64_t StrToInt64(WideStringView s);
int32_t StrToIntDef(WideStringView s, int32_t def) noexcept;
int64_t StrToInt64Def(WideStringView s, int64_t def) noexcept;

// ---------------------------------------------------------------------------------------------
// Floating-point text conversion and rounding, as Delphi's StrToFloat and Round work with "." as
// the decimal separator.
// ---------------------------------------------------------------------------------------------

// Optional blanks, an optional sign, digits with an optional "." and fraction (at least one digit
// in all), an optional exponent ("e" or "E", optional sign, digits), optional blanks; nothing
// else. A value beyond the range of double fails.
bool TryStrToFloat(WideStringView s, double& value) noexcept;
// The nearest whole number, halves to the even neighbour ("16.5" gives 16, "17.5" gives 18),
// whatever the floating-point rounding mode.
double RoundHalfEven(double x) noexcept;

}  // namespace qz
