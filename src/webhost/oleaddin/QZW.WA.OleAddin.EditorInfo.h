// What the model asks of the editor about itself.
#pragma once

#include "base/QZXBase.h"

namespace qzw::wa::oleaddin {

class IQZOleEditorInfo {
 public:
  virtual ~IQZOleEditorInfo() = default;
  virtual ::qz::WideString GetEditorName() = 0;
  virtual ::qz::WideString GetEditorCaption() = 0;
  virtual bool GetDocNeedUpgrade() = 0;
  virtual bool GetFootnoteRequireDefaultFont() = 0;
};

}  // namespace qzw::wa::oleaddin
