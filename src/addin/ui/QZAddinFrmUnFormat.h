// The Unformat dialog: two buttons that do their work at once on the document (unformat the
// bibliography; remove the field codes after a warning) and close the dialog; it offers OK and
// Help only. A failure of the document's work leaves the dialog open and its result unchanged.
#pragma once

#include "addin/ui/QZAddinFrmBase.h"

namespace qz::addin {

class TAddinFrmUnFormat : public TAddinFrmBase {
 public:
  static constexpr WideStringView kKind = u"TAddinFrmUnFormat";
  explicit TAddinFrmUnFormat(TAddinDialogContext& AContext);

  void LoadSettings() override;

 protected:
  void InitForm() override;
  void AddControls(std::vector<TDialogControl>& AControls) override;
  bool DoPress(WideStringView AId) override;

 private:
  void UnFormat();
  void UnLink();

  WideString FUnformatText;
  WideString FUnlinkText;
};

}  // namespace qz::addin
