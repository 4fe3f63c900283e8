#include "model/QZTranslatedFields.h"

#include <algorithm>

#include "base/QZProcessObject.h"
#include "foundation/files/QZExceptionLog.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"

namespace qz {

namespace {

constexpr WideStringView kTranslatedFieldsFile = u"TranslatedFieldsDef.dat";

}  // namespace

WideString TQZTranslatedFieldsMap::DefaultText() {
  return u"author,_translated_author\r\n"
         u"title,_translated_title\r\n"
         u"_journal,_tertiary_title\r\n"
         u"_place_published,_translated_place_published\r\n"
         u"_publisher,_translated_publisher\r\n"
         u"_tertiary_author,_translated_tertiary_author\r\n"
         u"_tertiary_title,_translated_tertiary_title\r\n"
         u"_secondary_title,_translated_secondary_title\r\n"
         u"_secondary_author,_translated_secondary_author";
}

bool TQZTranslatedFieldsMap::DoWriteTranslatedFieldsConfigFile(const WideString& AConfigFile) {
  return SaveWideFile(AConfigFile, DefaultText(), true);
}

TQZTranslatedFieldsMap::TQZTranslatedFieldsMap() {
  const WideString path = GetConfigFolder() + WideString(kTranslatedFieldsFile);
  WideString text;
  if (!WideFileExists(path) && !DoWriteTranslatedFieldsConfigFile(path)) {
    // Without a writable configuration folder the pairs still hold; only the file is missing.
    text = DefaultText();
    FUsesBuiltInDefault = true;
    LogExceptionText(Format(
        Translate(u"%s cannot be written; the built-in translated fields are used"), {path}));
  } else if (!LoadWideFile(path, text, true)) {
    RaiseConfigFileBroken(kTranslatedFieldsFile);
  }
  for (WideChar& c : text) {
    if (c == u',') c = u'=';
  }
  FFieldMaps.SetText(text);
}

WideString TQZTranslatedFieldsMap::GetTranslatedField(WideStringView AFieldName) const {
  return WideString(TranslatedFieldView(AFieldName));
}

WideStringView TQZTranslatedFieldsMap::TranslatedFieldView(WideStringView AFieldName) const {
  for (int32_t i = 0; i < FFieldMaps.Count(); ++i) {
    const WideStringView line = FFieldMaps.Strings(i);
    const size_t eq = line.find(u'=');
    if (eq == WideStringView::npos) continue;
    if (WideSameText(line.substr(0, eq), AFieldName)) return line.substr(eq + 1);
  }
  return {};
}

bool TQZTranslatedFieldsMap::HasTranslatedField(WideStringView AFieldName) const {
  return !TranslatedFieldView(AFieldName).empty();
}

bool TQZTranslatedFieldsMap::IsTranslatedField(const WideString& AFieldName) const {
  for (int32_t i = 0; i < FFieldMaps.Count(); ++i) {
    const WideString& line = FFieldMaps.Strings(i);
    const size_t eq = line.find(u'=');
    if (eq != WideString::npos && WideStringView(line).substr(eq + 1) == AFieldName) return true;
  }
  return false;
}

namespace {
constinit TProcessObject<TQZTranslatedFieldsMap> gTranslatedFieldsMap;
}  // namespace

TQZTranslatedFieldsMap& GetTranslatedFieldsMap() { return gTranslatedFieldsMap.Get(); }

}  // namespace qz
