// The reference list at the end of a document: the bibliography formatter numbering its groups,
// writing the list title and each entry in the list's paragraph layout, giving the entries'
// authors the initials or added authors that tell ambiguous citations apart, telling its caller
// how far it has come, and recording the width of the number column as the list's hanging
// indent. "The list settings" are the current format of the style's default layer.
//
// The Word add-in formats the bibliography field with it:
//
//   formatter.SetStyle(&style);
//   formatter.SetGroups(&allGroups);
//   formatter.SetProducer(&producer);
//   if (!formatter.CanExecute()) return;
//   formatter.DoPrepare();
//   // ... sorts the groups by the style's sort settings (SetGroups with the sorted list) ...
//   formatter.SetStartingNumber(settings.StartingNumber);
//   formatter.CalculateBibNumberings();
//   if (listSettings.GenBib() && formatter.DoExecute()) rtf = formatter.GetResult();
//
// The ambiguity marks are those the citation formatter left on the same references in its last
// run; a reference shown as a repeated author keeps its repeated-author form.
#pragma once

#include <cstdint>

#include "formatter/QZBibFormater.h"
#include "formatter/QZFmtProgress.h"

namespace qz {

class TEndnoteFormater : public TBibFormater {
 public:
  TEndnoteFormater() = default;

  // The base conditions, and the list settings have a template.
  bool CanExecute() override;
  // Numbers the groups from StartingNumber in list order (mirrors take their main group's
  // number), unless the list numbers per page: then the groups keep the numbers they have.
  void CalculateBibNumberings() override;

  // No list title and no paragraph layouts: the list continues the paragraph it is put into.
  bool OmitParaLayout() const noexcept { return FOmitParaLayout; }
  void SetOmitParaLayout(bool Value) noexcept { FOmitParaLayout = Value; }
  // Told before each group (mirrors included) its position and the last position; the
  // context's progress display is told the same, the last position first, and never closed.
  const TFmtProgressEvent& OnProgress() const noexcept { return FOnProgress; }
  void SetOnProgress(TFmtProgressEvent Value) { FOnProgress = std::move(Value); }

 protected:
  // The ambiguity marks applied to the formatted authors, then the list title.
  void DoBeginOutput() override;
  // The list's closing paragraph.
  void DoEndOutput() override;
  // Each entry begins a paragraph of the list layout (with OmitParaLayout the first continues
  // the current paragraph).
  void DoBeginGroup(int32_t AIndex) override;
  void DoProgress(int32_t APosition, int32_t ARange) override;
  // The bibliography's, then whether the list writes entry numbers, the numbering, and the
  // digits of the highest number.
  void TranslateNames() override;
  // The width kept as the list layout's LayoutStartLength.
  void ApplyLayoutStart(int32_t AWidth) override;
  // Writes the reference's author names again with its ambiguity marks, by a copy of its layer's
  // bibliography author settings, unless it stands as a repeated author.
  void ApplyAmbiguityMarks(TFmtReference& ARef) override;

 private:
  // The list title, or the header of the translated list.
  void OutputListTitle();

  bool FOmitParaLayout = false;
  TFmtProgressEvent FOnProgress;
};

}  // namespace qz
