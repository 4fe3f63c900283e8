// The add-in's help and browser functions.
#pragma once

#include "foundation/app/Common.h"

namespace qz {

// Opens URL with the shell, and when that fails in a new browser window of its own. Only web
// and mail addresses (http, https, mailto) are opened; anything else answers false untouched.
bool OpenURL(WideStringView URL);
// OpenURL; when it fails, warns that the browser cannot be launched.
bool OpenURLOrWarn(WideStringView URL);
// Opens the help file FileName from the folder of the running module: a compiled help file
// (".chm" in any case) in the help viewer, owned by Window, remembering its window; any other
// file as a document through the shell. FileName must be a bare file name: a name with folder
// parts raises EArgumentError.
void ShowHelpFile(HWND Window, WideStringView FileName);
// Closes the help window opened by ShowHelpFile, when it still exists.
void CloseHelpWindow();

}  // namespace qz
