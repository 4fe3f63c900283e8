// Building style templates in tests, one field a line.
#pragma once

#include "model/QZStyleClasses.h"

namespace qz::test {

// Appends a field of the type with the text (a field name, or the text itself).
inline TQZStyleTemplateField& AddField(TQZStyleTemplateFields& Fields, TSCFieldType Type,
                                       const WideString& Text = {}) {
  TQZStyleTemplateField& field = Fields.Add();
  field.SetFieldType(Type);
  field.SetText(Text);
  return field;
}

}  // namespace qz::test
