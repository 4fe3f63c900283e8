/*
 * Adapts the shared word-processor routines to the web host: WebHostPolicy builds the settings
 * object, and the other functions forward to their wordstore namesakes with the policy they are
 * given.
 */
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.Utils.h"

#include "webhost/pub/QZW.WA.Pub.EWarning.h"

namespace qzw::wa::oleaddin {

std::shared_ptr<wordstore::TWordStorePolicy> WebHostPolicy(bool wps, ::platform::IThreadSleep* sleeper) {
  auto policy = std::make_shared<wordstore::TWordStorePolicy>(wordstore::WebHostWordPolicy());
  policy->WPSHost = wps;
  policy->Sleeper = sleeper;
  // Turns the shared code's size error into EWarning, the type TWinWordField::WriteData catches to
  // release a field made in the same command.
  policy->RaiseTooLarge = [](const WideString& message) { throw pub::EWarning(message); };
  return policy;
}

WideString ReadDocVariableValue(word::IWordDocument* doc, WideStringView name,
                                const wordstore::TWordStorePolicy& policy) {
  return wordstore::ReadDocVariableValue(doc, name, policy);
}

void WriteDocVariableValue(word::IWordDocument* doc, WideStringView name, WideStringView value,
                           const wordstore::TWordStorePolicy& policy) {
  wordstore::WriteDocVariableValue(doc, name, value, policy);
}

void PasteRTFIntoRange(word::IWordRange& range, const ::qz::RawByteString& rtf,
                       const wordstore::TWordStorePolicy& policy) {
  // Callers get no sign of a failed paste; code that must know calls the wordstore routine
  // directly.
  try {
    wordstore::PasteRTFIntoRange(range, rtf, policy);
  } catch (const ::qz::Exception&) {
  }
}

}  // namespace qzw::wa::oleaddin
