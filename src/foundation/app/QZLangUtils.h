// The system's use of the translation pack: where domain catalogues are found, the translation
// of field-definition texts, and the hook through which every Translate() goes.
#pragma once

#include "base/QZXBase.h"

namespace qz {

// The text domain of field-definition texts; its catalogue is "FieldDefsTrans.dat" in the
// configuration folder, kept there by the main application.
inline constexpr char16_t kFieldDefsTransDomain[] = u"FieldDefsTrans";

// The translation of a field name in the domain "FieldDefsTrans"; the empty string for no text.
WideString TranslateFieldText(WideStringView Text);

// Module start: domain catalogues missing from the language folders are looked for in the
// configuration folder with the extension ".dat", the default catalogue is opened (a damaged
// one raises EInOutError), and Translate() goes through the catalogue.
void InitializeLangUtils();
// Module stop: Translate() answers texts as they are again, and the catalogues are let go.
void FinalizeLangUtils();

}  // namespace qz
