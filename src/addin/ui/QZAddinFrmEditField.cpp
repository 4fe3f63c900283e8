/*
 * Edits the references, groups or comment of one citation, on the single page chosen when the
 * dialog opens. The constructor gathers the references of all groups into FReferences, which the
 * two reference lists share, while the tree shows the groups themselves. Texts and check marks go
 * straight into the focused reference or group, but a new order and the comment wait for
 * ApplySettings. Three flags record the changes, and CloseQuery asks about saving when one of them
 * is set. Edit and Update fetch records from the main application and need BindHost to succeed
 * first.
 */
#include "addin/ui/QZAddinFrmEditField.h"

#include "addin/lists/QZAddinUIUtils.h"
#include "addin/ui/QZBalloon.h"
#include "foundation/app/Common.h"
#include "foundation/text/QZXUtils.h"
#include "hosts/ComTypes.h"
#include "platform/MessageBoxes.h"

namespace qz::addin {

using namespace qz::hosts;

namespace {

// The five extras of a reference, kept aside while it is refreshed.
struct TExtras {
  bool OmitAuthors;
  bool OmitYear;
  WideString Pages;
  WideString Prefix;
  WideString Suffix;

  static TExtras Of(const TFmtReference& r) {
    return {r.CitOmitAuthors(), r.CitOmitYear(), r.CitPages(), r.CitPrefix(), r.CitSuffix()};
  }
  void To(TFmtReference& r) const {
    r.SetCitOmitAuthors(OmitAuthors);
    r.SetCitOmitYear(OmitYear);
    r.SetCitPages(Pages);
    r.SetCitPrefix(Prefix);
    r.SetCitSuffix(Suffix);
  }
};

constexpr WideStringView kNoReferencesLeft =
    u"This in-text citation will be deleted after save since it has not references.";
constexpr WideStringView kOrderNote =
    u"Setting the orders of in-text citations only takes effect with styles of \"Don't Sort\" "
    u"property in Citations.";

}  // namespace

TAddinFrmEditField::TAddinFrmEditField(TAddinDialogContext& AContext, IEditCitation& ACitation,
                                       TEditCitationPage APage, bool AEnableSecondTemplates)
    : TAddinFrmBase(AContext, WideString(kKind), u"Edit Citation"),
      FCitation(ACitation),
      FPage(APage),
      FEnableSecondTemplates(AEnableSecondTemplates),
      FReferences(std::make_unique<TFmtReferences>(false, false)),
      FLstReferences(
          std::make_unique<TQZReferenceListView>(AContext.Notifier, DialogListHeaders(AContext))),
      FLstGroups(std::make_unique<TQZFmtGroupsListView>(AContext.Notifier)),
      FLstComments(
          std::make_unique<TQZReferenceListView>(AContext.Notifier, DialogListHeaders(AContext))),
      FRowsReferences(*FLstReferences),
      FRowsGroups(*FLstGroups),
      FRowsComments(*FLstComments) {
  InitForm();
  TFmtRefGroups& groups = FCitation.Groups();
  // Flattens the groups in their order: one group with 0 and 1 and a second with 2 give the list
  // 0, 1, 2. The list takes the pointers of the citation's own references, so a change made
  // through a row reaches the citation's reference.
  for (TFmtRefGroup* group : groups) {
    const TFmtReferences& refs = group->References();
    for (int32_t i = 0; i < refs.Count(); ++i) FReferences->AddItemPtr(refs.GetItems(i));
  }
  EnsureTemplateIcons();
  for (TQZReferenceListView* list : {FLstReferences.get(), FLstComments.get()}) {
    // The citation's order, whatever the header sorts by: it is the order OK stores.
    list->KeepItemsOrder = true;
    list->Loaded();
    list->SetItems(FReferences.get());
    list->RefreshItem();
  }
  // One group per reference at least, so that the references page can give each its own.
  while (FReferences->Count() > groups.Count()) FCitation.AddNewGroup();
  FLstGroups->Loaded();
  // Static, so the array outlives the constructor; the count passed below must match its entries.
  static const TDefHeaderColumn columns[] = {
      {10, u""}, {50, u"Year"}, {147, u"Author"}, {174, u"Title"}};
  FLstGroups->SetDefHeaderColumns(columns, 4);
  // Given to the tree only after the loop above, so that the added groups get rows too: two
  // references in one group show as Group 1, 0, 1, Group 2.
  FLstGroups->SetGroups(&groups);
  if (FPage == ecpReferences) FLstReferences->ReBuildHeaderColumns();
  if (FPage == ecpComments) {
    FLstComments->ReBuildHeaderColumns();
    FComment = FCitation.CommentText();
  }
}

TAddinFrmEditField::~TAddinFrmEditField() {
  // The views point at the list of references: they go first.
  FLstReferences.reset();
  FLstComments.reset();
}

// Does the work of the base's ShowForm template for a dialog that stands on a citation instead of
// a document, so FQZDoc stays nullptr.
bool TAddinFrmEditField::ShowForm(TAddinDialogContext& AContext, platform::HWND AAddinHandle,
                                  IEditCitation& ACitation, TEditCitationPage APage,
                                  bool AEnableSecondTemplates) {
  TAddinFrmEditField form(AContext, ACitation, APage, AEnableSecondTemplates);
  form.AddinHandle = AAddinHandle;
  return form.Run() == mrOk;
}

// ----- what the page shows -------------------------------------------------------------------

TQZReferenceListView& TAddinFrmEditField::PageList() const {
  return FPage == ecpComments ? *FLstComments : *FLstReferences;
}

// Goes by the focused row, not by the selection. The result is nullptr when that row holds
// something other than a reference, as a group's row does, so callers have to test it.
TFmtReference* TAddinFrmEditField::CurrentReference() const {
  if (FPage == ecpGroups) return FLstGroups->NodeReference(FLstGroups->FocusedNode());
  return dynamic_cast<TFmtReference*>(PageList().CurrItem());
}

TFmtRefGroup* TAddinFrmEditField::CurrentGroup() const {
  return FPage == ecpGroups ? FLstGroups->NodeGroup(FLstGroups->FocusedNode()) : nullptr;
}

// Edit opens one record, so exactly one row must be selected. On the groups page the focused row
// must also be a reference, since the tree has group rows too.
bool TAddinFrmEditField::EditEnabled() const {
  if (FPage == ecpGroups) {
    return FLstGroups->SelectedCount() == 1 &&
           FLstGroups->NodeReference(FLstGroups->FocusedNode()) != nullptr;
  }
  return PageList().SelectedCount() == 1;
}

// On the groups page the selection must consist of references; the other pages have no group rows,
// so a count is enough. Update follows the same rule.
bool TAddinFrmEditField::DeleteEnabled() const {
  if (FPage == ecpGroups) return FLstGroups->AllSelIsRef();
  return PageList().SelectedCount() >= 1;
}

void TAddinFrmEditField::AddControls(std::vector<TDialogControl>& c) {
  const TFmtReference* ref = CurrentReference();
  const TFmtRefGroup* group = CurrentGroup();
  // The same five controls serve two pages under different ids: with an empty prefix the first is
  // chkOmitAuthor, with "Cit" it is chkCitOmitAuthor. SetText and Toggle accept both forms.
  const auto extras = [&](const WideString& prefix, bool shown) {
    // Without a current reference the controls of a shown set stay visible, but empty and
    // disabled.
    const bool on = shown && ref != nullptr;
    c.push_back({.Id = u"chk" + prefix + u"OmitAuthor",
                 .Kind = dckCheckBox,
                 .Caption = Translate(u"Don't display &author name"),
                 .Checked = ref && ref->CitOmitAuthors(),
                 .Enabled = on,
                 .Visible = shown});
    c.push_back({.Id = u"chk" + prefix + u"OmitYear",
                 .Kind = dckCheckBox,
                 .Caption = Translate(u"Don't display &year"),
                 .Checked = ref && ref->CitOmitYear(),
                 .Enabled = on,
                 .Visible = shown});
    c.push_back({.Id = u"edt" + prefix + u"Pages",
                 .Kind = dckEdit,
                 .Caption = Translate(u"Cited Pages:"),
                 .Value = ref ? ref->CitPages() : u"",
                 .Enabled = on,
                 .Visible = shown});
    c.push_back({.Id = u"edt" + prefix + u"Prefix",
                 .Kind = dckEdit,
                 .Caption = Translate(u"Citation Prefix:"),
                 .Value = ref ? ref->CitPrefix() : u"",
                 .Enabled = on,
                 .Visible = shown});
    c.push_back({.Id = u"edt" + prefix + u"Suffix",
                 .Kind = dckEdit,
                 .Caption = Translate(u"Citation Suffix:"),
                 .Value = ref ? ref->CitSuffix() : u"",
                 .Enabled = on,
                 .Visible = shown});
  };
  switch (FPage) {
    case ecpReferences:
      c.push_back({.Id = u"tsCitations", .Kind = dckPage, .Caption = Translate(u"Citations")});
      c.push_back({.Id = u"lstReferences", .Kind = dckList, .List = &FRowsReferences});
      c.push_back({.Id = u"btnCitMoveUp", .Kind = dckButton, .Caption = Translate(u"Move up")});
      c.push_back({.Id = u"btnCitMoveDown", .Kind = dckButton, .Caption = Translate(u"Move down")});
      c.push_back(
          {.Id = u"grpCitations", .Kind = dckGroup, .Caption = Translate(u"Formatted Settings")});
      extras(u"", true);
      break;
    case ecpGroups:
      c.push_back({.Id = u"tsGroups", .Kind = dckPage, .Caption = Translate(u"Groups")});
      c.push_back({.Id = u"lstGroups", .Kind = dckList, .List = &FRowsGroups});
      c.push_back({.Id = u"btnGrpMoveUp", .Kind = dckButton, .Caption = Translate(u"Move up")});
      c.push_back({.Id = u"btnGrpMoveDown", .Kind = dckButton, .Caption = Translate(u"Move down")});
      c.push_back(
          {.Id = u"grpGroups", .Kind = dckGroup, .Caption = Translate(u"Formatted Settings")});
      // A focused group swaps these controls for its own prefix and suffix below. When neither a
      // group nor a reference is focused, the reference controls are the ones shown, disabled.
      extras(u"Cit", group == nullptr);
      c.push_back({.Id = u"edtGrpPrefix",
                   .Kind = dckEdit,
                   .Caption = Translate(u"Group Prefix:"),
                   .Value = group ? group->Prefix() : u"",
                   .Visible = group != nullptr});
      c.push_back({.Id = u"edtGrpSuffix",
                   .Kind = dckEdit,
                   .Caption = Translate(u"Group Suffix:"),
                   .Value = group ? group->Suffix() : u"",
                   .Visible = group != nullptr});
      break;
    case ecpComments:
      c.push_back({.Id = u"tsComments", .Kind = dckPage, .Caption = Translate(u"Comments")});
      c.push_back({.Id = u"lstComments", .Kind = dckList, .List = &FRowsComments});
      c.push_back(
          {.Id = u"grpComments", .Kind = dckGroup, .Caption = Translate(u"Formatted Settings")});
      c.push_back({.Id = u"edtCommentsComment",
                   .Kind = dckEdit,
                   .Caption = Translate(u"Comment:"),
                   .Value = FComment});
      break;
  }
  c.push_back({.Id = u"btnEdit",
               .Kind = dckButton,
               .Caption = Translate(u"&Edit"),
               .Enabled = EditEnabled(),
               .Hint = Translate(u"Edit selected citation...")});
  c.push_back({.Id = u"btnDelete",
               .Kind = dckButton,
               .Caption = Translate(u"&Delete"),
               .Enabled = DeleteEnabled(),
               .Hint = Translate(u"Delete selected citations")});
  c.push_back({.Id = u"btnUpdate",
               .Kind = dckButton,
               .Caption = Translate(u"&Update"),
               .Enabled = DeleteEnabled(),
               .Hint = Translate(u"Update selected citation infomations from main program")});
  c.push_back({.Id = u"chkUseSecondTemplates",
               .Kind = dckCheckBox,
               .Caption = Translate(u"Use secondary templates"),
               .Checked = FCitation.UseSecondaryTemplates(),
               .Enabled = FEnableSecondTemplates,
               .Visible = FPage != ecpComments,
               .Hint = Translate(u"Use secondary templates to format these citations")});
}

// ----- the user's actions --------------------------------------------------------------------

bool TAddinFrmEditField::SetText(WideStringView AId, WideStringView AText) {
  if (!CanAct(AId)) return false;
  const WideString text(AText);
  // Handled before a row is looked up, as the comment belongs to the whole citation and not to one
  // reference. It waits in FComment until SaveComment.
  if (AId == u"edtCommentsComment") {
    FComment = text;
    FIsCommentDirty = true;
    return true;
  }
  // A focused group takes only its own two texts; another id is refused here and does not reach
  // the reference branch.
  if (TFmtRefGroup* group = CurrentGroup()) {
    if (AId == u"edtGrpPrefix") {
      group->SetPrefix(text);
    } else if (AId == u"edtGrpSuffix") {
      group->SetSuffix(text);
    } else {
      return false;
    }
    FIsDirty = true;
    return true;
  }
  TFmtReference* ref = CurrentReference();
  if (!ref) return false;
  if (AId == u"edtPages" || AId == u"edtCitPages") {
    ref->SetCitPages(text);
  } else if (AId == u"edtPrefix" || AId == u"edtCitPrefix") {
    ref->SetCitPrefix(text);
  } else if (AId == u"edtSuffix" || AId == u"edtCitSuffix") {
    ref->SetCitSuffix(text);
  } else {
    return false;
  }
  // The text is in the reference already, so ApplySettings does not read this flag; its use is to
  // make CloseQuery ask.
  FIsDirty = true;
  return true;
}

bool TAddinFrmEditField::Toggle(WideStringView AId) {
  if (!CanAct(AId)) return false;
  if (AId == u"chkUseSecondTemplates") {
    // Written into the citation at once.
    FCitation.SetUseSecondaryTemplates(!FCitation.UseSecondaryTemplates());
    return true;
  }
  // The remaining check boxes belong to a reference and are refused without a current one.
  TFmtReference* ref = CurrentReference();
  if (!ref) return false;
  if (AId == u"chkOmitAuthor" || AId == u"chkCitOmitAuthor") {
    ref->SetCitOmitAuthors(!ref->CitOmitAuthors());
  } else if (AId == u"chkOmitYear" || AId == u"chkCitOmitYear") {
    ref->SetCitOmitYear(!ref->CitOmitYear());
  } else {
    return false;
  }
  FIsDirty = true;
  return true;
}

bool TAddinFrmEditField::SelectRow(WideStringView AId, int ARow, bool AExtend) {
  TQZVirtualTree* tree = nullptr;
  TTreeDialogList* rows = nullptr;
  // A list answers only on its own page, so a selection cannot be made in a list that the page
  // does not show.
  if (AId == u"lstReferences" && FPage == ecpReferences) {
    tree = FLstReferences.get();
    rows = &FRowsReferences;
  } else if (AId == u"lstGroups" && FPage == ecpGroups) {
    tree = FLstGroups.get();
    rows = &FRowsGroups;
  } else if (AId == u"lstComments" && FPage == ecpComments) {
    tree = FLstComments.get();
    rows = &FRowsComments;
  } else {
    return false;
  }
  TVTNode* node = rows->Node(ARow);
  // Leaves before the selection is touched, so a row without a node changes nothing.
  if (!node) return false;
  if (!AExtend) tree->ClearSelection();
  tree->SetSelected(node, true);
  // The focus follows the row chosen last, also when extending: row 1 and then row 3 leave both
  // selected and the focus on 3. CurrentReference and CurrentGroup read that focus.
  tree->SetFocusedNode(node);
  return true;
}

// The move buttons of both pages lead to the same Move, which tells the pages apart by FPage.
// False means that the id is none of this dialog's actions.
bool TAddinFrmEditField::DoPress(WideStringView AId) {
  if (AId == u"btnCitMoveUp" || AId == u"btnGrpMoveUp") {
    Move(true);
  } else if (AId == u"btnCitMoveDown" || AId == u"btnGrpMoveDown") {
    Move(false);
  } else if (AId == u"btnDelete") {
    Delete();
  } else if (AId == u"btnEdit") {
    Edit();
  } else if (AId == u"btnUpdate") {
    Update();
  } else {
    return false;
  }
  return true;
}

void TAddinFrmEditField::ShowNote(const WideString& AMsg) {
  if (Context().Balloon) {
    ShowBalloonAtCursor(*Context().Balloon, AMsg, u"Bibrix");
  } else {
    const TPoint cursor = UI().CursorPos();
    // Placed 10 to the right of the pointer and 20 below it: a cursor at 100, 200 puts the balloon
    // at 110, 220.
    UI().ShowBalloon(u"Bibrix", AMsg, {cursor.X + 10, cursor.Y + 20}, TfrmBalloon::kTimeOutMs);
  }
}

void TAddinFrmEditField::Move(bool AUp) {
  if (FPage == ecpGroups) {
    // References and groups sit at different levels of the tree, so a selection that mixes the two
    // is refused with a beep before anything moves.
    if (!FLstGroups->AllSelIsRef() && !FLstGroups->AllSelIsGrp()) {
      UI().Beep();
      return;
    }
    if (AUp) {
      FLstGroups->MoveNodesUp();
    } else {
      FLstGroups->MoveNodesDown();
    }
    // A reference may have moved into a closed group; opening the parents and then every root
    // keeps the moved rows in view.
    for (TVTNode* node : FLstGroups->SelectedNodes()) {
      if (node->Parent) node->Parent->Expanded = true;
    }
    for (const auto& root : FLstGroups->RootNodes()) root->Expanded = true;
    FIsOrderDirty = true;
    return;
  }
  // Only the references page comes here, as the comments page publishes no move buttons.
  const bool moved = AUp ? FLstReferences->MoveNodesUp() : FLstReferences->MoveNodesDown();
  if (moved) {
    FIsOrderDirty = true;
  } else {
    UI().Beep();
  }
  // The note appears once per dialog, at the first attempt to move, whether or not the row could
  // go further.
  if (!FBalloonShowed) {
    FBalloonShowed = true;
    ShowNote(Translate(kOrderNote));
  }
}

void TAddinFrmEditField::Delete() {
  bool empty = false;
  if (FPage == ecpGroups) {
    for (TVTNode* node : FLstGroups->SelectedNodes()) {
      // Group rows are passed over, so this removes references only.
      if (!FLstGroups->IsGroupNode(node)) FLstGroups->DeleteNode(node);
    }
    FIsDirty = true;
    FIsOrderDirty = true;
    empty = FLstGroups->ReferenceCount() == 0;
  } else {
    if (PageList().ListItemDeleteSelected(true)) {
      FIsDirty = true;
      // Needed besides FIsDirty: SaveOrder is what stores which references remain, and without it
      // OK would leave the deleted ones in the citation's groups.
      FIsOrderDirty = true;
    }
    empty = FReferences->Count() == 0;
  }
  // This only tells the user; the dialog stays open, and the citation itself is not deleted here.
  if (empty) ShowNote(Translate(kNoReferencesLeft));
}

bool TAddinFrmEditField::BindHost() {
  // Bound anew for each Edit or Update and kept in FQZHost for RefreshReference. A context without
  // the function counts as a failed binding.
  FQZHost = Context().BindHost ? Context().BindHost() : nullptr;
  return FQZHost != nullptr;
}

void TAddinFrmEditField::Edit() {
  if (!EditEnabled() || !BindHost()) return;
  TFmtReference* ref = CurrentReference();
  if (!ref) return;
  bool changed = false;
  bool found = false;
  // Two answers come back: found, without which the user gets a warning, and changed, which calls
  // for reading the record again. A record found but not changed leaves the reference and the
  // flags as they were.
  OleCheck(FQZHost->EditReference(ref->DBUID(), GUIDToWideString(ref->UID()), changed, found));
  if (!found) {
    ShowWarning(
        Translate(u"Fail to locate the record in current database or be modifying  in Bibrix."));
  } else if (changed) {
    RefreshReference(*ref);
    FIsDirty = true;
  }
  // Back to the word processor's window, and the dialog above it.
  ForceForegroundWindow(AddinHandle);
}

void TAddinFrmEditField::Update() {
  if (!DeleteEnabled() || !BindHost()) return;
  // Collected before the first refresh, so the selection is not walked while references change.
  // Group rows have no reference and are left out.
  std::vector<TFmtReference*> refs;
  if (FPage == ecpGroups) {
    for (TVTNode* node : FLstGroups->SelectedNodes()) {
      if (TFmtReference* ref = FLstGroups->NodeReference(node)) refs.push_back(ref);
    }
  } else {
    TCategorizedItems selected(false, false);
    PageList().GetSelectedItems(selected);
    for (TCategorizedItem* item : selected) {
      if (auto* ref = dynamic_cast<TFmtReference*>(item)) refs.push_back(ref);
    }
  }
  for (TFmtReference* ref : refs) RefreshReference(*ref);
  FIsDirty = true;
}

// Reads the record again from the main application into the existing object, so the lists and
// groups that point to it stay valid. FQZHost must be bound, which Edit and Update see to before
// they call. An empty answer leaves the reference as it is.
void TAddinFrmEditField::RefreshReference(TFmtReference& ARef) {
  WideString dbID = ARef.DBUID();
  WideString xml;
  OleCheck(FQZHost->UpdateReference(dbID, GUIDToWideString(ARef.UID()), xml));
  if (xml.empty()) return;
  // Assign takes over the answer's content, so the five extras set for this citation are put aside
  // first and written back after it.
  const TExtras extras = TExtras::Of(ARef);
  TFmtReferences fresh(true, false);
  fresh.LoadFromXML(xml, false);
  // Checked before ARef is touched: an answer with no reference, or with several, fails here and
  // leaves the old content in place.
  QZ_CHECK_MSG(fresh.Count() == 1, u"The main application answered " + IntToStr(fresh.Count()) +
                                       u" references for one");
  TFmtReference* answer = fresh.GetItems(0);
  // The answer is given ARef's database id before the copy, so that the refresh does not lose it.
  answer->SetDBUID(ARef.DBUID());
  ARef.Assign(*answer);
  extras.To(ARef);
}

// ----- closing -------------------------------------------------------------------------------

void TAddinFrmEditField::CloseQuery(TModalResult& AResult) {
  // An OK needs no question, and neither does a dialog in which no flag was set.
  if (AResult == mrOk || !(FIsDirty || FIsOrderDirty || FIsCommentDirty)) return;
  // Yes is the default button. It turns the cancel into an OK, so that a held-back order or
  // comment is still applied.
  if (ShowMessageBox(Translate(u"Save changes?"), u"Bibrix",
                     platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON1,
                     AddinHandle) == platform::IDYES) {
    AResult = mrOk;
  }
}

void TAddinFrmEditField::ApplySettings() {
  if (FIsOrderDirty) SaveOrder();
  if (FIsCommentDirty) SaveComment();
}

// Writes the rows back into the citation. The groups page keeps the grouping of its tree; the
// other pages hand out one reference per group, so the rows 2, 0, 1 end as three groups of one,
// even if they shared a group before. The order of steps matters: the references are held in rows,
// then the groups are emptied, then they are filled again.
void TAddinFrmEditField::SaveOrder() {
  TFmtRefGroups& groups = FCitation.Groups();
  if (FPage == ecpGroups) {
    FLstGroups->GetGroups(groups);
    return;
  }
  // The rows in their order; held while the groups are emptied, so none is released.
  std::vector<TItemPtr<TFmtReference>> rows;
  TQZReferenceListView& list = PageList();
  // Emptied here and refilled from the nodes below, so that the list takes on the order of the
  // rows.
  FReferences->Clear();
  for (TVTNode* node : list.VisibleNodes()) {
    if (auto* ref = dynamic_cast<TFmtReference*>(node->Item)) {
      rows.emplace_back(ref);
      FReferences->AddItemPtr(ref);
    }
  }
  for (TFmtRefGroup* group : groups) group->ClearReferences();
  if (FPage == ecpReferences) {
    while (groups.Count() < static_cast<int32_t>(rows.size())) FCitation.AddNewGroup();
  }
  // Both bounds count: after a delete there can be fewer rows than groups, and the groups left
  // over stay empty. With three groups and two rows, only groups 0 and 1 are filled.
  for (size_t i = 0; i < rows.size() && static_cast<int32_t>(i) < groups.Count(); ++i) {
    groups.Items(static_cast<int32_t>(i))->AddReference(rows[i].get());
  }
}

void TAddinFrmEditField::SaveComment() {
  // An emptied comment is stored as "#", so that the citation is not given an empty text; FComment
  // itself stays empty.
  FCitation.SetCommentText(FComment.empty() ? WideString(u"#") : FComment);
}

}  // namespace qz::addin
