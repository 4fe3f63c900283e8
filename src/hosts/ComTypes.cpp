#include "hosts/ComTypes.h"

#include <new>

#include "foundation/encoding/QZXIconv.h"

namespace qz::hosts {

TComResult CurrentExceptionResult() noexcept {
  try {
    try {
      throw;
    } catch (const EOleSysError& e) {
      return TComResult::Fail(e.ErrorCode(), e.Message());
    } catch (const qz::EAbort& e) {
      return TComResult::Fail(E_ABORT, e.Message());
    } catch (const qz::Exception& e) {
      return TComResult::Fail(E_UNEXPECTED, e.Message());
    } catch (const std::bad_alloc&) {
      return TComResult::Fail(E_OUTOFMEMORY, u"Out of memory");
    } catch (const std::exception& e) {
      return TComResult::Fail(E_UNEXPECTED, qz::UTF8ToWide(e.what()));
    } catch (...) {
      return TComResult::Fail(E_UNEXPECTED, u"Unknown exception");
    }
  } catch (...) {
    // Building the result itself ran out of memory: the code alone still gets through.
    return TComResult{E_OUTOFMEMORY, {}};
  }
}

qz::WideString ComErrorText(HRESULT code) {
  return u"Error 0x" + qz::IntToHex(static_cast<uint32_t>(code), 8);
}

void OleCheck(const TComResult& result) {
  if (result.Succeeded()) return;
  throw EOleException(result.Message.empty() ? ComErrorText(result.Code) : result.Message,
                      result.Code);
}

}  // namespace qz::hosts
