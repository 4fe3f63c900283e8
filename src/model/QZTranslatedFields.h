// The pairs of a field and its translated twin ("title" and "_translated_title"), from the data
// file "TranslatedFieldsDef.dat" of the configuration folder, which is written with the built-in
// pairs when it is missing.
#pragma once

#include <memory>

#include "base/QZXBase.h"
#include "foundation/text/WideStrings.h"

namespace qz {

class TQZTranslatedFieldsMap {
 public:
  // Loads the pairs. A missing file is written with the built-in pairs first; when it cannot be
  // written, the built-in pairs are used from memory and the exception log says so. A file that
  // cannot be opened or does not decrypt raises EDecodeFileError ("Config file broken...").
  TQZTranslatedFieldsMap();
  TQZTranslatedFieldsMap(const TQZTranslatedFieldsMap&) = delete;
  TQZTranslatedFieldsMap& operator=(const TQZTranslatedFieldsMap&) = delete;

  // Writes the built-in pairs to AConfigFile, encrypted; false when it cannot be written.
  static bool DoWriteTranslatedFieldsConfigFile(const WideString& AConfigFile);
  // The built-in text: nine lines "field,twin" separated by CR LF.
  static WideString DefaultText();

  // The twin of the first pair whose field equals AFieldName (by the locale, ignoring case);
  // the empty text when there is none.
  WideString GetTranslatedField(WideStringView AFieldName) const;
  // The same twin borrowed from the map (valid until the map is loaded again).
  WideStringView TranslatedFieldView(WideStringView AFieldName) const;
  bool HasTranslatedField(WideStringView AFieldName) const;
  // True when some pair's twin is exactly AFieldName.
  bool IsTranslatedField(const WideString& AFieldName) const;

  // True when the file could not be written and the built-in pairs are in use.
  bool UsesBuiltInDefault() const { return FUsesBuiltInDefault; }
  const TWideStringList& FieldMaps() const { return FFieldMaps; }

 private:
  TWideStringList FFieldMaps;
  bool FUsesBuiltInDefault = false;
};

// The process-wide map, created and loaded on first use; not reloaded while the process runs.
TQZTranslatedFieldsMap& GetTranslatedFieldsMap();

}  // namespace qz
