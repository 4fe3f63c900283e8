/*
 * Turns the exception that ended a command into one trace line and at most one message box, by
 * rethrowing it and sorting it by type.
 */
#include "webhost/pub/QZW.WA.Pub.ExceptionHandler.h"

#include "foundation/encoding/QZXIconv.h"
#include "webhost/pub/QZW.WA.Pub.EWarning.h"
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"

namespace qzw::wa::pub {

using ::qz::WideString;

constinit ::qz::TProcessObject<TDebugTrace> DebugTraceSeam;

void DebugTrace(::qz::WideStringView text) {
  if (const auto& write = DebugTraceSeam.Get().Write) write(text);
}

void HandleCommandException(const std::exception_ptr& error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const ::qz::Exception& e) {
    // Traced before the silent check, so an abort leaves a trace line although it shows no box.
    DebugTrace(::qz::UTF8ToWide(e.ClassName()) + u": \"" + e.Message() + u"\"");
    if (e.IsSilent()) return;
    // Either EWarning type gets the warning box.
    if (dynamic_cast<const EWarning*>(&e) || dynamic_cast<const ::qz::EWarning*>(&e)) {
      ShowWarning(e.Message());
    } else {
      ShowError(e.Message());
    }
  } catch (const std::exception& e) {
    const WideString message = ::qz::UTF8ToWide(e.what());
    DebugTrace(u"std::exception: \"" + message + u"\"");
    ShowError(message);
  }
}

}  // namespace qzw::wa::pub
