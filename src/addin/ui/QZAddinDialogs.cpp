/*
 * Maps a dialog kind to its form class and runs that form through TAddinFrmBase::ShowForm; both
 * functions compare against the same three kinds and have to be extended together.
 */
#include "addin/ui/QZAddinDialogs.h"

#include "addin/ui/QZAddinFrmFormat.h"
#include "addin/ui/QZAddinFrmPreference.h"
#include "addin/ui/QZAddinFrmUnFormat.h"

namespace qz::addin {

bool IsAddinDialogKind(WideStringView AKind) {
  return AKind == TAddinFrmFormat::kKind || AKind == TAddinFrmPreference::kKind ||
         AKind == TAddinFrmUnFormat::kKind;
}

bool ShowAddinDialog(WideStringView AKind, TAddinDialogContext& AContext,
                     platform::HWND AAddinHandle, IAddinDocument* AQZDoc) {
  if (AKind == TAddinFrmFormat::kKind) {
    return TAddinFrmBase::ShowForm<TAddinFrmFormat>(AContext, AAddinHandle, AQZDoc);
  }
  if (AKind == TAddinFrmPreference::kKind) {
    return TAddinFrmBase::ShowForm<TAddinFrmPreference>(AContext, AAddinHandle, AQZDoc);
  }
  if (AKind == TAddinFrmUnFormat::kKind) {
    return TAddinFrmBase::ShowForm<TAddinFrmUnFormat>(AContext, AAddinHandle, AQZDoc);
  }
  // Reached only by a kind that no branch took; it must raise, since there is no answer to return.
  RaiseInternalError(u"No dialog of the kind " + WideString(AKind));
}

}  // namespace qz::addin
