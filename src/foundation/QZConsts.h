// Names shared by the data model and the formatter: the detail fields that formatting drops, the
// default template names, the run markup tags, the configuration-file kinds, and the name lists
// of the product's vocabulary.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "foundation/QZXBase.h"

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
