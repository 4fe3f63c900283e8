// What the add-in's list dialogs share: the add-in's own list-header manager, read from
// "WDListHeaders.dat" (the add-in only reads it: widths and sort changes made in its views stay
// in memory), and the built-in columns of the reference list that the samples carry.
#pragma once

#include "addin/lists/QZLstHdrMgr.h"
#include "model/QZMetaData.h"

namespace qz::addin {

inline constexpr WideStringView AddinListHeadersFileName = u"WDListHeaders.dat";

// The add-in's list-header manager: made on first use and loaded from "WDListHeaders.dat" in the
// configuration folder (a missing file gives an empty manager). The reference picker and the
// Edit Citation dialog hand it to their list views.
TQZListHeaderManager& GetAddinListHeaderManager();

// Gives the reference field "template" the data module's template icons when it has no images
// of its own (none from "FieldDefsImg.dat"). The list dialogs call it when they are made.
void EnsureTemplateIcons();

// Adds the header "RefListMain" with the columns template, year, author and title, sorted by
// year and grouped by nothing.
TQZListHeader* AddSampleRefListMain(TQZListHeaderManager& AManager);

class TThemeConfigFile;

// The samples' theme "Sample": Arial 9 and Verdana 9, white forms, a skin named "Sample".
void FillSampleTheme(TThemeConfigFile& ATheme);
// The samples' field images: the data module's template icons for "template" and its relation
// images for "rel_flags", in definitions of those names (added when missing).
void FillSampleFieldImages(TItemMetaDataManager& AManager);

}  // namespace qz::addin
