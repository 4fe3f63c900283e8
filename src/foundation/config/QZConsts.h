// Names shared by the data model and the formatter: the detail fields that formatting drops, the
// default template names, the run markup tags, the configuration-file kinds, and the name lists
// of the product's vocabulary.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/QZXBase.h"
#include "foundation/xml/QZXPublished.h"

namespace qz {

// The kinds of configuration files; each has its own extension and folder.
enum TQZConfigFileType : uint8_t {
  cftUnknown,
  cftConn,
  cftFilter,
  cftStyle,
  cftTheme,
  cftFulltextDB,
  cftRecognizer,
};
inline constexpr int ConfigFileTypeCount = cftRecognizer + 1;

// The kinds of library items. Notes and references (itNote..itRef, TQZCateItemType) are the
// categorized kinds that have field definitions and templates.
enum TQZItemType : uint8_t { itUnknown, itNote, itRef, itDir, itFile };
using TQZCateItemType = TQZItemType;

// The value type of a field; the value names are also the text form in the definition files.
enum TFieldType : uint8_t {
  ftUnknown,
  ftString,
  ftInteger,
  ftDate,      // detail values hold minutes since 1900-01-01 00:00
  ftDateTime,  // stored the same way
  ftName,      // person names, several parts
  ftCate,      // categories, several parts
  ftMultiple,  // other multi-valued text, several parts
  ftFlags,     // an integer of flag bits, shown through a flag adapter
  ftImage,
  ftBoolean,
};
inline constexpr int FieldTypeCount = ftBoolean + 1;
extern const std::array<WideStringView, FieldTypeCount> FieldTypeNames;

// The multi-part field types (ftName..ftMultiple) and sets of them.
using TMPFieldType = TFieldType;
using TMPFieldTypes = TSet<TFieldType>;
inline constexpr TMPFieldTypes AllMPFieldTypes{ftName, ftCate, ftMultiple};
constexpr bool IsMPFieldType(TFieldType t) noexcept { return t >= ftName && t <= ftMultiple; }

// Field flags; each has a letter in the definition files: "V", "E" and "W".
enum TFieldFlag : uint8_t { ffVisible, ffEditable, ffViewable };
using TFieldFlags = TSet<TFieldFlag>;
inline constexpr TFieldFlags AllFieldFlags{ffVisible, ffEditable, ffViewable};

// Detail fields that formatted references, and the references the add-in loads for formatting,
// leave out.
extern const std::array<WideStringView, 3> FormatDroppedDetailFields;

// Default template names by item kind.
inline constexpr WideStringView DefaultNoteTemplateName = u"General";
inline constexpr WideStringView DefaultRefTemplateName = u"Generic";

// Run markup tags, opening and closing, in the order bold, italic, underline, small capitals,
// subscript, superscript. The RTF producer picks the set whose first tag opens like the markup.
inline constexpr int RunMarkupTagCount = 12;
extern const std::array<std::string_view, RunMarkupTagCount> RunMarkupTagsBracket;
extern const std::array<std::string_view, RunMarkupTagCount> RunMarkupTagsAngle;

// Vocabulary lists that no code reads: item kind names, detail fields, and the main
// application's data files.
extern const std::array<WideStringView, 2> ItemKindNames;
extern const std::array<WideStringView, 10> DetailFieldNames;
extern const std::array<WideStringView, 26> MainAppDataFiles;
extern const std::array<WideStringView, 4> MainAppDataFilesShort;

}  // namespace qz
