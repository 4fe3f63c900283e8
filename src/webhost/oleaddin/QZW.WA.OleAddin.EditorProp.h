// The editor's layout values handed to every formatter (tab stop 21.0 and character spacing 0.25
// until the editor says otherwise): the suite's one type, which the formatters keep.
#pragma once

#include "foundation/addin/QZAddinConsts.h"

namespace qzw::wa::oleaddin {

using TQZOleEditorProp = ::qz::TOleEditorProp;

}  // namespace qzw::wa::oleaddin
