// What a formatting run reads of the process it runs in, handed to every formatter of the run
// by whoever starts it (the formatting pass, an add-in's format manager, a test), as a database
// is handed its options: the formatters read their context, never the process-wide objects.
//
//   TFmtRunContext context = TFmtRunContext::OfProcess();   // or a profile of its own
//   context.TextMeasurer = &measurer;                        // optional, not owned
//   formatter.SetContext(context);                           // before DoPrepare
//
// A formatter starts with OfProcess() as it is when the formatter is made.
#pragma once

#include "base/QZBuildProfile.h"
#include "base/QZXBase.h"
#include "formatter/QZFmtProgress.h"
#include "platform/TextMeasurer.h"

namespace qz {

class TQZTranslatedFieldsMap;

struct TFmtRunContext {
  // Which deliverable formats: the WPS web host writes a few things its own way.
  TBuildProfile BuildProfile = TBuildProfile::bpWordAddinX64;
  // Text widths for the list's hanging indent; not owned. nullptr: the process's measurer,
  // made when first measured.
  platform::ITextMeasurer* TextMeasurer = nullptr;
  // The fields' translated twins; not owned. nullptr: the process's map, read when first asked.
  const TQZTranslatedFieldsMap* TranslatedFields = nullptr;
  // Told the list's progress; not owned; nullptr tells nobody.
  IProgress* Progress = nullptr;

  // The process's build profile; the other members empty (the process's objects when used).
  static TFmtRunContext OfProcess() noexcept;

  bool IsWpsHost() const noexcept { return BuildProfile == TBuildProfile::bpWebHostWPS; }
  // TextMeasurer, else the process's.
  platform::ITextMeasurer& Measurer() const;
  // The twin of a field (TQZTranslatedFieldsMap::GetTranslatedField) by TranslatedFields, else
  // by the process's map; empty when it has none. Borrowed from the map: valid until the map is
  // loaded again.
  WideStringView TranslatedField(WideStringView AFieldName) const;
};

}  // namespace qz
