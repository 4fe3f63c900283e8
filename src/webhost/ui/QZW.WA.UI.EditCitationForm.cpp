/*
 * Lets the user reorder, delete and edit the references of a citation, and pick one reference out
 * of several groups. ShowCitationForm copies the citation into FRows, a flat list in which a row
 * holds either a group or a reference, and the actions work on that list through FSelectedRow.
 * Settings, edits and refreshes go straight into the selected object, while moves and deletions
 * stay in FRows until SaveData calls ApplyOrder. ApplyOrder empties the groups and refills them
 * from the rows, so LoadReferences must have run before. The two editors differ in how they build
 * the rows and write them back.
 */
#include "webhost/ui/QZW.WA.UI.EditCitationForm.h"

#include <algorithm>

#include "webhost/addin/QZW.WA.Addin.RefCitation.h"
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"

namespace qzw::wa::ui {

using namespace ::qz::hosts;

// ----- the grid's columns ---------------------------------------------------------------------

WideString TReferenceGridColumns::ColumnText(int column) {
  switch (column) {
    case 1:
      return ::qz::Translate(u"Year");
    case 2:
      return ::qz::Translate(u"Author");
    case 3:
      return ::qz::Translate(u"Title");
    default:
      return {};
  }
}

// The column numbers must match those in ColumnText. Column 0, the picture, has no text, so it
// falls to the default and gives an empty cell.
WideString TReferenceGridColumns::ReferenceCell(const TFmtReference& ref, int column) {
  switch (column) {
    case 1:
      return ::qz::IntToStr(ref.Year());
    case 2:
      return ref.Author();
    case 3:
      return ref.Title();
    default:
      return {};
  }
}

TfrmEditCitation::TfrmEditCitation(host::IHostManager& host, addin::TCitation& citation,
                                   bool secondTemplatesEnabled)
    : FCitation(citation), FHost(host), FSecondTemplatesEnabled(secondTemplatesEnabled) {}

TfrmEditCitation::~TfrmEditCitation() = default;

bool TfrmEditCitation::ShowCitationForm(IUserInterface& ui) {
  // Filled here, before the dialog opens, because these editors do not override LoadData; the grid
  // and the controls are built from FRows.
  LoadReferences();
  // SelectedReference and SelectedGroup index FRows without an upper bound check, so an empty list
  // must go with -1.
  if (!RowCount()) FSelectedRow = -1;
  // The groups made for the rows stay in the citation whatever the answer, also when nothing
  // changed; on OK the group manager takes those that hold references.
  return ShowForm(ui, nullptr);
}

TFmtRefGroup* TfrmEditCitation::NewGroup() { return FCitation.AddNewGroup(); }

void TfrmEditCitation::LoadReferences() {
  // Walks the groups in order, so FReferences keeps the order of the citation. The rows are plain
  // pointers; the count held here lets the references outlast ClearReferences, which empties the
  // groups in ApplyOrder.
  for (TFmtRefGroup* group : FCitation.Groups()) {
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      FReferences.AddItemPtr(group->References().Items(i));
    }
  }
}

WideString TfrmEditCitation::Cell(int32_t row, int column) const {
  // at() throws for a row outside the list, unlike the plain indexing used for the selected row.
  const TCitationRow& entry = FRows.at(static_cast<size_t>(row));
  if (!entry.Group) return TReferenceGridColumns::ReferenceCell(*entry.Reference, column);
  switch (column) {
    case 0:
      return ::qz::Translate(u"Group");
    case 1:
      // The position is looked up afresh and counted from 1, so the group at index 0 shows as 1.
      return u"  " + ::qz::IntToStr(FCitation.Groups().IndexOf(entry.Group) + 1);
    default:
      return {};
  }
}

WideString TfrmEditCitation::RowText(int32_t row) const {
  WideString text;
  // The separator goes before each column but the first. A reference of 2010 gives
  // "|2010|Author|Title", since its picture cell is empty, and the second group gives "Group|
  // 2||".
  for (int column = 0; column < TReferenceGridColumns::kColumnCount; ++column) {
    text += (column ? u"|" : u"") + Cell(row, column);
  }
  return text;
}

bool TfrmEditCitation::IsGroupRow(int32_t row) const {
  QZ_CHECK(row >= 0 && row < RowCount());
  return FRows[static_cast<size_t>(row)].Group != nullptr;
}

void TfrmEditCitation::SelectRow(int32_t row) {
  // A row outside the list clears the selection, which keeps FSelectedRow either -1 or a valid
  // index. The overload that takes a control id refuses such a row instead and leaves the
  // selection as it was.
  FSelectedRow = row >= 0 && row < RowCount() ? row : -1;
}

TFmtReference* TfrmEditCitation::SelectedReference() const {
  // Null with nothing selected and also on a group row, whose Reference is null, so callers need
  // just one test before they act on a reference.
  return FSelectedRow < 0 ? nullptr : FRows[static_cast<size_t>(FSelectedRow)].Reference;
}

TFmtRefGroup* TfrmEditCitation::SelectedGroup() const {
  return FSelectedRow < 0 ? nullptr : FRows[static_cast<size_t>(FSelectedRow)].Group;
}

void TfrmEditCitation::Delete() {
  TFmtReference* ref = SelectedReference();
  QZ_CHECK_MSG(ref, u"Only a reference row is deleted");
  // The citation still has the reference until ApplyOrder rebuilds the groups without it, which is
  // why the order is marked dirty as well.
  FRows.erase(FRows.begin() + FSelectedRow);
  // The row that follows takes the selection. With three rows, deleting row 2 leaves two, so the
  // selection becomes 1; deleting the last one left gives 0 - 1 = -1, no selection.
  if (FSelectedRow >= RowCount()) FSelectedRow = RowCount() - 1;
  FIsDirty = true;
  FIsOrderDirty = true;
}

void TfrmEditCitation::Edit() {
  TFmtReference* ref = SelectedReference();
  if (!ref) return;
  FHost.EnsureHost();
  // The host's answer decides whether the edit counts as a change; Update marks the dialog dirty
  // without such a test.
  if (FHost.EditReference(*ref)) FIsDirty = true;
}

void TfrmEditCitation::Update() {
  TFmtReference* ref = SelectedReference();
  if (!ref) return;
  FHost.EnsureHost();
  FHost.UpdateReference(*ref);
  FIsDirty = true;
}

// In the plain editor each row is a reference, so any existing row is a valid target; the group
// editor narrows this.
bool TfrmEditCitation::CanMoveTo(int32_t to) const { return to >= 0 && to < RowCount(); }

bool TfrmEditCitation::Move(int32_t to) {
  // With nothing selected MoveDown asks for row -1 + 1 = 0, which CanMoveTo may accept, so the
  // selection is tested first. A group row is refused here too.
  if (!SelectedReference() || !CanMoveTo(to)) return false;
  // MoveUp and MoveDown pass a neighbouring row, so the swap shifts the reference by one place. In
  // the group editor the neighbour may be a group row, and the swap then carries the reference
  // into another group. The selection follows, so that pressing again moves the same reference.
  std::swap(FRows[static_cast<size_t>(FSelectedRow)], FRows[static_cast<size_t>(to)]);
  FSelectedRow = to;
  FIsOrderDirty = true;
  if (!FBalloonShowed) {
    FBalloonShowed = true;
    pub::ShowInfo(::qz::Translate(u"Setting the orders of in-text citations only takes effect with styles "
                            u"of \"Don't Sort\" property in Citations."));
  }
  return true;
}

void TfrmEditCitation::SetUseSecondTemplates(bool value) {
  // The option exists on TRefCitation; for another kind of citation this does nothing and
  // UseSecondTemplates answers false.
  if (auto* citation = dynamic_cast<addin::TRefCitation*>(&FCitation)) {
    citation->SetUseSecondaryTemplates(value);
  }
}

bool TfrmEditCitation::UseSecondTemplates() const {
  const auto* citation = dynamic_cast<const addin::TRefCitation*>(&FCitation);
  return citation && citation->UseSecondaryTemplates();
}

// ----- the controls ---------------------------------------------------------------------------

void TfrmEditCitation::AddControls(std::vector<TDialogControl>& c) {
  // The form itself is the list, so the grid reads FRows through CellText, while the enabled
  // states below are worked out when the controls are built.
  c.push_back({.Id = u"grdReferences", .Kind = dckList, .List = this});
  c.push_back({.Id = u"btnMoveUp",
               .Kind = dckButton,
               .Caption = ::qz::Translate(u"Move up"),
               .Enabled = MoveUpEnabled(),
               .Hint = ::qz::Translate(u"Move up")});
  c.push_back({.Id = u"btnMoveDown",
               .Kind = dckButton,
               .Caption = ::qz::Translate(u"Move down"),
               .Enabled = MoveDownEnabled(),
               .Hint = ::qz::Translate(u"Move down")});
  c.push_back({.Id = u"btnEdit",
               .Kind = dckButton,
               .Caption = ::qz::Translate(u"&Edit"),
               .Enabled = EditEnabled()});
  c.push_back({.Id = u"btnDelete",
               .Kind = dckButton,
               .Caption = ::qz::Translate(u"&Delete"),
               .Enabled = EditEnabled()});
  c.push_back({.Id = u"btnUpdate",
               .Kind = dckButton,
               .Caption = ::qz::Translate(u"&Update"),
               .Enabled = EditEnabled()});
  c.push_back({.Id = u"chkUseSecondTmpl",
               .Kind = dckCheckBox,
               .Caption = ::qz::Translate(u"Use secondary templates"),
               .Checked = FSecondTemplatesEnabled && UseSecondTemplates(),
               .Enabled = FSecondTemplatesEnabled,
               .Visible = FSecondTemplatesEnabled});
  c.push_back({.Id = u"grpSettings",
               .Kind = dckGroup,
               .Caption = ::qz::Translate(u"Formatted Settings"),
               .Enabled = SettingsEnabled()});
  AddReferenceSettings(c, true);
}

void TfrmEditCitation::AddReferenceSettings(std::vector<TDialogControl>& c, bool shown) {
  // On a group row, or with no row selected, CustomInfo gives the defaults, so the boxes are clear
  // and the fields empty.
  const TCitationCustomInfo info = CustomInfo();
  const bool on = SettingsEnabled();
  c.push_back({.Id = u"chkOmitAuthor",
               .Kind = dckCheckBox,
               .Caption = ::qz::Translate(u"Don't display &author name"),
               .Checked = info.OmitAuthor,
               .Enabled = on,
               .Visible = shown});
  c.push_back({.Id = u"chkOmitYear",
               .Kind = dckCheckBox,
               .Caption = ::qz::Translate(u"Don't display &year"),
               .Checked = info.OmitYear,
               .Enabled = on,
               .Visible = shown});
  c.push_back({.Id = u"edtPages",
               .Kind = dckEdit,
               .Caption = ::qz::Translate(u"Cited Pages:"),
               .Value = info.Pages,
               .Enabled = on,
               .Visible = shown});
  c.push_back({.Id = u"edtPrefix",
               .Kind = dckEdit,
               .Caption = ::qz::Translate(u"Citation Prefix:"),
               .Value = info.Prefix,
               .Enabled = on,
               .Visible = shown});
  c.push_back({.Id = u"edtSuffix",
               .Kind = dckEdit,
               .Caption = ::qz::Translate(u"Citation Suffix:"),
               .Value = info.Suffix,
               .Enabled = on,
               .Visible = shown});
}

// ----- the user's actions by control id --------------------------------------------------------

bool TfrmEditCitation::SelectRow(WideStringView id, int row, bool) {
  if (id != u"grdReferences" || row < 0 || row >= RowCount()) return false;
  SelectRow(row);
  return true;
}

bool TfrmEditCitation::SetText(WideStringView id, WideStringView text) {
  if (!CanAct(id) || !SelectedReference()) return false;
  // SetCustomInfo writes all five options, so this starts from the current ones and changes one; a
  // fresh struct would wipe the other four.
  TCitationCustomInfo info = CustomInfo();
  if (id == u"edtPages") {
    info.Pages = text;
  } else if (id == u"edtPrefix") {
    info.Prefix = text;
  } else if (id == u"edtSuffix") {
    info.Suffix = text;
  } else {
    return false;
  }
  SetCustomInfo(info);
  return true;
}

bool TfrmEditCitation::Toggle(WideStringView id) {
  if (!CanAct(id)) return false;
  // Comes before the selection test because this option belongs to the whole citation and can
  // change with no row selected.
  if (id == u"chkUseSecondTmpl") {
    SetUseSecondTemplates(!UseSecondTemplates());
    return true;
  }
  if (!SelectedReference()) return false;
  TCitationCustomInfo info = CustomInfo();
  if (id == u"chkOmitAuthor") {
    info.OmitAuthor = !info.OmitAuthor;
  } else if (id == u"chkOmitYear") {
    info.OmitYear = !info.OmitYear;
  } else {
    return false;
  }
  SetCustomInfo(info);
  return true;
}

// True means that the id is one of these buttons, not that something changed: a refused move
// returns true as well.
bool TfrmEditCitation::DoPress(WideStringView id) {
  if (id == u"btnMoveUp") {
    MoveUp();
  } else if (id == u"btnMoveDown") {
    MoveDown();
  } else if (id == u"btnEdit") {
    Edit();
  } else if (id == u"btnDelete") {
    Delete();
  } else if (id == u"btnUpdate") {
    Update();
  } else {
    return false;
  }
  return true;
}

TCitationCustomInfo TfrmEditCitation::CustomInfo() const {
  const TFmtReference* ref = SelectedReference();
  if (!ref) return {};
  // Filled by position, so the order must match the fields of TCitationCustomInfo; swapping two of
  // the three texts would still compile.
  return {ref->CitOmitAuthors(), ref->CitOmitYear(), ref->CitPages(), ref->CitPrefix(),
          ref->CitSuffix()};
}

void TfrmEditCitation::SetCustomInfo(const TCitationCustomInfo& info) {
  TFmtReference* ref = SelectedReference();
  if (!ref) return;
  ref->SetCitOmitAuthors(info.OmitAuthor);
  ref->SetCitOmitYear(info.OmitYear);
  ref->SetCitPages(info.Pages);
  ref->SetCitPrefix(info.Prefix);
  ref->SetCitSuffix(info.Suffix);
  // Set even when the new values equal the old ones, so typing the same text again still brings up
  // the question on closing without OK.
  FIsDirty = true;
}

void TfrmEditCitation::SetGroupInfo(const WideString& prefix, const WideString& suffix) {
  TFmtRefGroup* group = SelectedGroup();
  if (!group) return;
  group->SetPrefix(prefix);
  group->SetSuffix(suffix);
  FIsDirty = true;
}

// The groups themselves stay in the citation. Overrides call this before adding anything, so that
// the refill starts from empty lists.
void TfrmEditCitation::ApplyOrder() { FCitation.Groups().ClearReferences(); }

void TfrmEditCitation::SaveData() {
  // An untouched order leaves the grouping alone: TfrmEditReference splits one group of three
  // references into three groups only after a move or a deletion.
  if (FIsOrderDirty) ApplyOrder();
}

TModalResult TfrmEditCitation::Closed(TModalResult result) {
  // The flags are tested before the question, so an unchanged dialog closes without asking. A yes
  // turns the result into OK, after which SaveData runs through ApplySettings; a no leaves the
  // order in the citation as it was.
  if (result != ::qz::hosts::mrOk && (FIsDirty || FIsOrderDirty) &&
      pub::AskYesNo(::qz::Translate(u"Save changes?"), false)) {
    return ::qz::hosts::mrOk;
  }
  return result;
}

// ----- one row per reference ------------------------------------------------------------------

void TfrmEditReference::LoadReferences() {
  TfrmEditCitation::LoadReferences();
  // The base call has just filled FReferences, so groups of two and one references become rows 0
  // to 2.
  for (int32_t i = 0; i < FReferences.Count(); ++i) FRows.push_back({nullptr, FReferences.Items(i)});
}

void TfrmEditReference::ApplyOrder() {
  TfrmEditCitation::ApplyOrder();
  QZ_CHECK_MSG(FCitation.Groups().Count() > 0, u"A citation has at least one group");
  while (FCitation.Groups().Count() < RowCount()) NewGroup();
  // Group i receives row i. With one group and three rows, two groups were added above; with three
  // groups and one row deleted, groups 0 and 1 are filled and group 2 stays empty.
  for (int32_t i = 0; i < RowCount(); ++i) {
    FCitation.Groups().Items(i)->AddReference(FRows[static_cast<size_t>(i)].Reference);
  }
}

// ----- groups and their references ------------------------------------------------------------

void TfrmEditGroup::LoadReferences() {
  TfrmEditCitation::LoadReferences();
  while (FCitation.Groups().Count() < FCitation.Groups().RefCount()) NewGroup();
  // Runs after the new groups are made, so they get rows too. One group with three references
  // becomes a group row, three reference rows and two more group rows, enough to move each
  // reference into a group of its own.
  for (TFmtRefGroup* group : FCitation.Groups()) {
    FRows.push_back({group, nullptr});
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      FRows.push_back({nullptr, group->References().Items(i)});
    }
  }
}

// Row 0 holds the first group. Keeping references below it ensures that ApplyOrder meets a group
// before a reference.
bool TfrmEditGroup::CanMoveTo(int32_t to) const { return to >= 1 && to < RowCount(); }

bool TfrmEditGroup::GroupRowSelected() const { return SelectedGroup() != nullptr; }

bool TfrmEditGroup::EditEnabled() const { return SelectedReference() != nullptr; }

// Agrees with CanMoveTo: from row 1 a move up would aim at row 0.
bool TfrmEditGroup::MoveUpEnabled() const { return EditEnabled() && SelectedRow() > 1; }

bool TfrmEditGroup::MoveDownEnabled() const {
  return EditEnabled() && SelectedRow() < RowCount() - 1;
}

void TfrmEditGroup::AddControls(std::vector<TDialogControl>& c) {
  TfrmEditCitation::AddControls(c);
  // The reference settings and the group settings share one place: a group row shows its own.
  const bool group = GroupRowSelected();
  // The loop finds the base controls by id, so they must be in the list already. The "chkOmit"
  // prefix covers both omit boxes.
  for (TDialogControl& control : c) {
    if (control.Id.starts_with(u"chkOmit") || control.Id == u"edtPages" ||
        control.Id == u"edtPrefix" || control.Id == u"edtSuffix") {
      control.Visible = !group;
    }
  }
  const TFmtRefGroup* selected = SelectedGroup();
  c.push_back({.Id = u"edtGrpPrefix",
               .Kind = dckEdit,
               .Caption = ::qz::Translate(u"Group Prefix:"),
               .Value = selected ? selected->Prefix() : WideString(),
               .Visible = group});
  c.push_back({.Id = u"edtGrpSuffix",
               .Kind = dckEdit,
               .Caption = ::qz::Translate(u"Group Suffix:"),
               .Value = selected ? selected->Suffix() : WideString(),
               .Visible = group});
}

bool TfrmEditGroup::SetText(WideStringView id, WideStringView text) {
  if (id != u"edtGrpPrefix" && id != u"edtGrpSuffix") return TfrmEditCitation::SetText(id, text);
  const TFmtRefGroup* group = SelectedGroup();
  if (!CanAct(id) || !group) return false;
  if (id == u"edtGrpPrefix") {
    // SetGroupInfo writes both texts, so the one not being typed is passed back unchanged.
    SetGroupInfo(WideString(text), group->Suffix());
  } else {
    SetGroupInfo(group->Prefix(), WideString(text));
  }
  return true;
}

void TfrmEditGroup::ApplyOrder() {
  TfrmEditCitation::ApplyOrder();
  // Clear must leave the group objects alive, as the rows hold the same pointers and the loop adds
  // them back.
  FCitation.Groups().Clear();
  TFmtRefGroup* current = nullptr;
  // A group row opens a group and the references after it go into it. Rows G1, a, G2, b, c give G1
  // one reference and G2 two; a group row with no references after it is kept as an empty group.
  for (const TCitationRow& row : FRows) {
    if (row.Group) {
      FCitation.Groups().Add(row.Group);
      current = row.Group;
    } else {
      QZ_CHECK_MSG(current, u"A reference row follows a group row");
      current->AddReference(row.Reference);
    }
  }
}

// ----- the reference picker -------------------------------------------------------------------

bool TfrmSelectReference::ShowForm(IUserInterface& ui, const ::qz::TFmtRefGroups& groups,
                                   ::qz::TGUID& uid) {
  // Rows takes plain pointers from the groups, which must therefore stay unchanged while the
  // dialog is open.
  TfrmSelectReference form;
  for (TFmtRefGroup* group : groups) {
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      form.Rows.push_back(group->References().Items(i));
    }
  }
  // Qualified because the static ShowForm of this class hides the inherited one.
  if (!form.TfrmBase::ShowForm(ui, nullptr)) return false;
  // With no row selected uid keeps the caller's value, although the result is still true.
  if (form.SelectedRow >= 0 && form.SelectedRow < static_cast<int32_t>(form.Rows.size())) {
    uid = form.Rows[static_cast<size_t>(form.SelectedRow)]->UID();
  }
  return true;
}

void TfrmSelectReference::AddControls(std::vector<TDialogControl>& c) {
  c.push_back({.Id = u"grdReferences", .Kind = dckList, .List = this});
}

WideString TfrmSelectReference::CellText(int row, int column) {
  return TReferenceGridColumns::ReferenceCell(*Rows.at(static_cast<size_t>(row)), column);
}

bool TfrmSelectReference::SelectRow(WideStringView id, int row, bool) {
  if (id != u"grdReferences" || row < 0 || row >= RowCount()) return false;
  // A click on a row picks it.
  SelectedRow = row;
  // The result is set here because the form has no OK button to do it.
  ModalResult = ::qz::hosts::mrOk;
  return true;
}

bool TfrmSelectReference::KeyPress(WideStringView key) {
  if (key == u"Enter") {
    // With no row there is nothing to pick, so the key counts as unhandled and the result stays
    // unset.
    if (SelectedRow < 0) return false;
    ModalResult = ::qz::hosts::mrOk;
    return true;
  }
  return TfrmBase::KeyPress(key);
}

}  // namespace qzw::wa::ui
