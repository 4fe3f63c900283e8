// The COM seam's common ground: result codes, the failure result that carries the callee's
// message, the safe-call rule that keeps every exception on the callee's side, and the
// exceptions a caller raises for a failed call.
#pragma once

#include <cstdint>
#include <exception>

#include "base/QZXBase.h"
#include "foundation/text/QZXUtils.h"

namespace qz::hosts {

using HRESULT = int32_t;

// The operating system's codes, so that codes passed through keep their meaning.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);
inline constexpr HRESULT MK_E_UNAVAILABLE = static_cast<HRESULT>(0x800401E3);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);

inline constexpr bool Succeeded(HRESULT code) noexcept { return code >= 0; }
inline constexpr bool Failed(HRESULT code) noexcept { return code < 0; }

// What a call across the seam answers: a code and, for a failure, the callee's message (its
// error information).
struct TComResult {
  HRESULT Code = S_OK;
  qz::WideString Message;

  bool Succeeded() const noexcept { return qz::hosts::Succeeded(Code); }
  bool Failed() const noexcept { return qz::hosts::Failed(Code); }
  static TComResult Fail(HRESULT code, qz::WideString message) {
    return {code, std::move(message)};
  }
};

// A failed call, raised on the caller's side: the code and the callee's message.
class EOleSysError : public qz::Exception {
 public:
  EOleSysError(qz::WideString message, HRESULT code)
      : EOleSysError(RaiseInfo{"EOleSysError", false}, std::move(message), code) {}
  const char* ClassName() const noexcept override { return "EOleSysError"; }
  HRESULT ErrorCode() const noexcept { return FErrorCode; }

 protected:
  EOleSysError(RaiseInfo info, qz::WideString message, HRESULT code)
      : qz::Exception(info, std::move(message)), FErrorCode(code) {}

 private:
  HRESULT FErrorCode;
};

// A failure that an automation object reported with a message of its own.
class EOleException : public EOleSysError {
 public:
  EOleException(qz::WideString message, HRESULT code)
      : EOleSysError(RaiseInfo{"EOleException", false}, std::move(message), code) {}
  const char* ClassName() const noexcept override { return "EOleException"; }
};

// Late binding asked for a member the object does not have.
QZ_DECLARE_EXCEPTION(EOleError, qz::Exception);

// The failure result of the exception being handled (call only inside a catch block): an
// EOleSysError keeps its code, a silent abort gives E_ABORT, exhausted memory E_OUTOFMEMORY,
// every other exception E_UNEXPECTED; the message is the exception's.
TComResult CurrentExceptionResult() noexcept;

// The safe-call rule: runs call and answers success, or the failure result of whatever it
// raised. Nothing it raises leaves here, so nothing crosses the seam.
template <typename Call>
TComResult SafeCall(Call&& call) noexcept {
  try {
    call();
    return {};
  } catch (...) {
    return CurrentExceptionResult();
  }
}

// The caller's side: raises EOleException with the callee's message (or the code's text when it
// gave none) for a failed result.
void OleCheck(const TComResult& result);
// "Error 0x80004005" style text for a code without a message.
qz::WideString ComErrorText(HRESULT code);

// Interface and class identifiers.
using TIID = qz::TGUID;
using TCLSID = qz::TGUID;

namespace detail {
consteval unsigned HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  throw "not a hexadecimal digit";
}
consteval unsigned long long HexAt(qz::WideStringView s, size_t at, size_t digits) {
  unsigned long long v = 0;
  for (size_t i = 0; i < digits; ++i) v = v * 16 + HexDigit(s[at + i]);
  return v;
}
}  // namespace detail

// The identifier written as braced text, "{00000000-0000-0000-C000-000000000046}"; read when
// the program is compiled, so a mistyped identifier does not compile.
consteval qz::TGUID GUIDOf(qz::WideStringView s) {
  if (s.size() != 38 || s[0] != u'{' || s[9] != u'-' || s[14] != u'-' || s[19] != u'-' ||
      s[24] != u'-' || s[37] != u'}') {
    throw "not a braced GUID";
  }
  qz::TGUID g;
  g.D1 = static_cast<uint32_t>(detail::HexAt(s, 1, 8));
  g.D2 = static_cast<uint16_t>(detail::HexAt(s, 10, 4));
  g.D3 = static_cast<uint16_t>(detail::HexAt(s, 15, 4));
  const size_t at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<uint8_t>(detail::HexAt(s, at[i], 2));
  return g;
}

inline constexpr TIID IID_IUnknown = GUIDOf(u"{00000000-0000-0000-C000-000000000046}");
inline constexpr TIID IID_IDispatch = GUIDOf(u"{00020400-0000-0000-C000-000000000046}");
inline constexpr TIID IID_IClassFactory = GUIDOf(u"{00000001-0000-0000-C000-000000000046}");

}  // namespace qz::hosts
