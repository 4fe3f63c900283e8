// The dialogs of the command executer, opened by kind (the name of the dialog's form class):
//
//   "TAddinFrmFormat"      the format command's dialog            ShowAddinDialog
//   "TAddinFrmPreference"  the preference command's dialog        ShowAddinDialog
//   "TAddinFrmUnFormat"    the unformat command's dialog          ShowAddinDialog
//   "TAddinFrmEditField"   the edit command's dialog              ShowEditCitation
//   "TAddinPopupFrmBase"   the locate commands' reference picker  TAddinPopupFrmBase::ShowForm
//
// Each runs modally over the window in the foreground when the command started, through the
// user-interface service of the context (the scripted one in tests, the terminal in Linux runs),
// and answers whether it closed with OK; what OK applies is already in the settings or the
// document then. The notices go through ShowBalloonAtCursor (QZBalloon), the progress window is
// TAddinFrmProgress. The session and its citations reach the dialogs through QZAddinDialogDocs
// (TQZDocDialogDocument, ShowEditCitation).
#pragma once

#include "addin/ui/QZAddinFrmBase.h"

namespace qz::addin {

// Whether ShowAddinDialog knows the kind.
bool IsAddinDialogKind(WideStringView AKind);
// Opens the settings dialog of that kind over AAddinHandle on the document; an unknown kind is
// an internal error.
bool ShowAddinDialog(WideStringView AKind, TAddinDialogContext& AContext,
                     platform::HWND AAddinHandle, IAddinDocument* AQZDoc);

}  // namespace qz::addin
