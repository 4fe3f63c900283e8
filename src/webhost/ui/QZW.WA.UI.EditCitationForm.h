// The citation editors: the citation's references in rows that the user reorders, deletes,
// edits in the main application or refreshes from the library, with the per-citation display
// options of the selected reference written into it at once. The order (and in the group
// editor the groups) is written back only when the dialog is saved; a dialog closed otherwise
// after changes asks "Save changes?".
//
// The grid publishes its rows to the dialog service as a list control ("grdReferences"); the
// actions and the selected row's settings are controls enabled as the selected row allows.
//
// Groups the editors add to a citation are new (Index -1) and belong to nobody: on OK the
// executor hands them to the group manager; a dialog closed otherwise, or one that leaves the
// citation without references, takes them out of the citation and frees them.
#pragma once

#include <vector>

#include "webhost/addin/QZW.WA.Addin.Citation.h"
#include "webhost/host/QZW.WA.Host.Win.Manager.h"
#include "webhost/ui/QZW.WA.UI.BaseForm.h"

namespace qzw::wa::ui {

using ::qz::TFmtRefGroup;
using ::qz::TFmtReference;

struct TCitationRow {
  TFmtRefGroup* Group = nullptr;  // a group row
  TFmtReference* Reference = nullptr;  // a reference row
};

// The display options of one reference in this citation.
struct TCitationCustomInfo {
  bool OmitAuthor = false;
  bool OmitYear = false;
  WideString Pages;
  WideString Prefix;
  WideString Suffix;
};

// The grid's four columns: picture (no header), year, author, title; and the cells of a
// reference's row.
class TReferenceGridColumns {
 public:
  static constexpr int kColumnCount = 4;
  static WideString ColumnText(int column);
  static WideString ReferenceCell(const TFmtReference& ref, int column);
};

class TfrmEditCitation : public TfrmBase, private ::qz::hosts::IDialogList {
 public:
  TfrmEditCitation(host::IHostManager& host, addin::TCitation& citation, bool secondTemplatesEnabled);
  ~TfrmEditCitation() override;

  WideString Caption() const override { return ::qz::Translate(u"Edit Citation"); }
  // Lists the references, shows the dialog, saves on OK; true when OK closed it.
  bool ShowCitationForm(IUserInterface& ui);

  // ----- the user's actions by control id
  bool SetText(WideStringView id, WideStringView text) override;
  bool Toggle(WideStringView id) override;
  bool SelectRow(WideStringView id, int row, bool extend = false) override;

  // ----- the grid
  int RowCount() const override { return static_cast<int32_t>(FRows.size()); }
  // The four columns joined by "|": picture (empty), year, author, title; or "Group", the
  // group's position and two empty columns.
  WideString RowText(int32_t row) const;
  WideString CellText(int row, int column) override { return Cell(row, column); }
  bool IsGroupRow(int32_t row) const;
  int32_t SelectedRow() const noexcept { return FSelectedRow; }
  void SelectRow(int32_t row);
  TFmtReference* SelectedReference() const;
  TFmtRefGroup* SelectedGroup() const;

  // ----- actions
  void Delete();
  void Edit();
  void Update();
  bool MoveUp() { return Move(FSelectedRow - 1); }
  bool MoveDown() { return Move(FSelectedRow + 1); }
  // Written into the citation at once.
  void SetUseSecondTemplates(bool value);
  bool UseSecondTemplates() const;
  bool UseSecondTemplatesVisible() const noexcept { return FSecondTemplatesEnabled; }

  // ----- what the selected row allows
  virtual bool EditEnabled() const { return FSelectedRow >= 0; }
  virtual bool MoveUpEnabled() const { return FSelectedRow > 0; }
  virtual bool MoveDownEnabled() const {
    return FSelectedRow >= 0 && FSelectedRow < RowCount() - 1;
  }
  bool SettingsEnabled() const noexcept { return FSelectedRow >= 0; }

  // ----- the selected row's settings, written into it at once
  TCitationCustomInfo CustomInfo() const;
  void SetCustomInfo(const TCitationCustomInfo& info);
  void SetGroupInfo(const WideString& prefix, const WideString& suffix);

  bool IsDirty() const noexcept { return FIsDirty; }
  bool IsOrderDirty() const noexcept { return FIsOrderDirty; }
  // The ordering hint is shown once per dialog.
  bool OrderHintShown() const noexcept { return FBalloonShowed; }

 protected:
  // The citation's references, group by group; a subclass makes the rows.
  virtual void LoadReferences();
  virtual bool CanMoveTo(int32_t to) const;
  // Empties the reference lists of the citation's groups; a subclass fills them again.
  virtual void ApplyOrder();
  void SaveData() override;
  TModalResult Closed(TModalResult result) override;
  void AddControls(std::vector<TDialogControl>& controls) override;
  bool DoPress(WideStringView id) override;
  // The settings of the selected row: the five of a reference (shown unless groupRow), then
  // the group's prefix and suffix (shown for a group row only, when the editor has them).
  void AddReferenceSettings(std::vector<TDialogControl>& controls, bool shown);
  // A new group of the citation, which keeps it until the group manager takes it.
  TFmtRefGroup* NewGroup();
  bool Move(int32_t to);

  addin::TCitation& FCitation;
  std::vector<TCitationRow> FRows;
  // Holds a count on each reference while the dialog reorders them.
  ::qz::TFmtReferences FReferences{true, false};

 private:
  WideString Cell(int32_t row, int column) const;
  // ----- the grid as the dialog service reads it
  int ColumnCount() const override { return TReferenceGridColumns::kColumnCount; }
  WideString ColumnText(int column) const override {
    return TReferenceGridColumns::ColumnText(column);
  }
  bool RowSelected(int row) const override { return row == FSelectedRow; }
  int CurrentRow() const override { return FSelectedRow; }

  host::IHostManager& FHost;
  bool FSecondTemplatesEnabled;
  int32_t FSelectedRow = -1;
  bool FBalloonShowed = false;
  bool FIsDirty = false;
  bool FIsOrderDirty = false;
};

// One row per reference, each reference in a group of its own when saved.
class TfrmEditReference : public TfrmEditCitation {
 public:
  using TfrmEditCitation::TfrmEditCitation;
  WideString Kind() const override { return u"TfrmEditReference"; }

 protected:
  void LoadReferences() override;
  void ApplyOrder() override;
};

// A row per group, each followed by its references; at least as many groups as references.
class TfrmEditGroup : public TfrmEditCitation {
 public:
  using TfrmEditCitation::TfrmEditCitation;
  WideString Kind() const override { return u"TfrmEditGroup"; }
  bool SetText(WideStringView id, WideStringView text) override;

  // Edit, Delete, Update and the moves work on a reference row only.
  bool EditEnabled() const override;
  bool MoveUpEnabled() const override;
  bool MoveDownEnabled() const override;

 protected:
  void LoadReferences() override;
  bool CanMoveTo(int32_t to) const override;
  void ApplyOrder() override;
  void AddControls(std::vector<TDialogControl>& controls) override;

 private:
  bool GroupRowSelected() const;
};

// Picks one reference of a citation's groups: a click on a row, or Enter with a row selected,
// closes it with OK; Escape cancels. It has no buttons.
class TfrmSelectReference : public TfrmBase, private ::qz::hosts::IDialogList {
 public:
  WideString Kind() const override { return u"TfrmSelectReference"; }
  WideString Caption() const override { return ::qz::Translate(u"Select Reference"); }
  // True with the picked reference's UID when OK closed it with a row selected.
  static bool ShowForm(IUserInterface& ui, const ::qz::TFmtRefGroups& groups, ::qz::TGUID& uid);

  bool SelectRow(WideStringView id, int row, bool extend = false) override;
  bool KeyPress(WideStringView key) override;

  std::vector<TFmtReference*> Rows;
  int32_t SelectedRow = -1;

 protected:
  void AddControls(std::vector<TDialogControl>& controls) override;
  void AddButtons(std::vector<TDialogControl>&) override {}

 private:
  int ColumnCount() const override { return TReferenceGridColumns::kColumnCount; }
  WideString ColumnText(int column) const override {
    return TReferenceGridColumns::ColumnText(column);
  }
  int RowCount() const override { return static_cast<int>(Rows.size()); }
  WideString CellText(int row, int column) override;
  bool RowSelected(int row) const override { return row == SelectedRow; }
  int CurrentRow() const override { return SelectedRow; }
};

}  // namespace qzw::wa::ui
