#include "webhost/ui/QZW.WA.UI.EditCitationForm.h"

#include <algorithm>

#include "webhost/addin/QZW.WA.Addin.RefCitation.h"
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"

namespace qzw::wa::ui {

using ::qz::Translate;

namespace {

WideString ReferenceRowText(const TFmtReference& ref) {
  return u"|" + ::qz::IntToStr(ref.Year()) + u"|" + ref.Author() + u"|" + ref.Title();
}

}  // namespace

TfrmEditCitation::TfrmEditCitation(host::IHostManager& host, addin::TCitation& citation,
                                   bool secondTemplatesEnabled)
    : FCitation(citation), FHost(host), FSecondTemplatesEnabled(secondTemplatesEnabled) {}

TfrmEditCitation::~TfrmEditCitation() = default;

bool TfrmEditCitation::ShowCitationForm(IUserInterface& ui) {
  LoadReferences();
  if (!RowCount()) FSelectedRow = -1;
  const bool ok = ShowForm(ui, nullptr);
  if (!ok) DropMadeGroups();
  return ok;
}

TFmtRefGroup* TfrmEditCitation::NewGroup() {
  TFmtRefGroup* group = TFmtRefGroup::New().release();
  group->SetCitation(&FCitation);
  FCitation.Groups().Add(group);
  FMadeGroups.push_back(group);
  return group;
}

void TfrmEditCitation::DropMadeGroups() {
  for (TFmtRefGroup* group : FMadeGroups) {
    FCitation.Groups().Delete(group);
    delete group;
  }
  FMadeGroups.clear();
}

void TfrmEditCitation::LoadReferences() {
  for (TFmtRefGroup* group : FCitation.Groups()) {
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      FReferences.AddItemPtr(group->References().Items(i));
    }
  }
}

WideString TfrmEditCitation::RowText(int32_t row) const {
  const TCitationRow& entry = FRows.at(static_cast<size_t>(row));
  if (entry.Group) {
    const int32_t position = FCitation.Groups().IndexOf(entry.Group) + 1;
    return ::qz::Translate(u"Group") + u"|  " + ::qz::IntToStr(position) + u"||";
  }
  return ReferenceRowText(*entry.Reference);
}

bool TfrmEditCitation::IsGroupRow(int32_t row) const {
  QZ_CHECK(row >= 0 && row < RowCount());
  return FRows[static_cast<size_t>(row)].Group != nullptr;
}

void TfrmEditCitation::SelectRow(int32_t row) {
  FSelectedRow = row >= 0 && row < RowCount() ? row : -1;
}

TFmtReference* TfrmEditCitation::SelectedReference() const {
  return FSelectedRow < 0 ? nullptr : FRows[static_cast<size_t>(FSelectedRow)].Reference;
}

TFmtRefGroup* TfrmEditCitation::SelectedGroup() const {
  return FSelectedRow < 0 ? nullptr : FRows[static_cast<size_t>(FSelectedRow)].Group;
}

void TfrmEditCitation::Delete() {
  TFmtReference* ref = SelectedReference();
  QZ_CHECK_MSG(ref, u"Only a reference row is deleted");
  FRows.erase(FRows.begin() + FSelectedRow);
  if (FSelectedRow >= RowCount()) FSelectedRow = RowCount() - 1;
  FIsDirty = true;
  FIsOrderDirty = true;
}

void TfrmEditCitation::Edit() {
  TFmtReference* ref = SelectedReference();
  if (!ref) return;
  FHost.EnsureHost();
  if (FHost.EditReference(*ref)) FIsDirty = true;
}

void TfrmEditCitation::Update() {
  TFmtReference* ref = SelectedReference();
  if (!ref) return;
  FHost.EnsureHost();
  FHost.UpdateReference(*ref);
  FIsDirty = true;
}

bool TfrmEditCitation::CanMoveTo(int32_t to) const { return to >= 0 && to < RowCount(); }

bool TfrmEditCitation::Move(int32_t to) {
  if (!SelectedReference() || !CanMoveTo(to)) return false;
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
  if (auto* citation = dynamic_cast<addin::TRefCitation*>(&FCitation)) {
    citation->SetUseSecondaryTemplates(value);
  }
}

TCitationCustomInfo TfrmEditCitation::CustomInfo() const {
  const TFmtReference* ref = SelectedReference();
  if (!ref) return {};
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
  FIsDirty = true;
}

void TfrmEditCitation::SetGroupInfo(const WideString& prefix, const WideString& suffix) {
  TFmtRefGroup* group = SelectedGroup();
  if (!group) return;
  group->SetPrefix(prefix);
  group->SetSuffix(suffix);
  FIsDirty = true;
}

void TfrmEditCitation::ApplyOrder() { FCitation.Groups().ClearReferences(); }

void TfrmEditCitation::SaveData() {
  if (FIsOrderDirty) ApplyOrder();
  // A citation left without references is deleted by the executor: nobody takes its new groups.
  if (!FCitation.HasAnyReferences()) DropMadeGroups();
}

TModalResult TfrmEditCitation::Closed(TModalResult result) {
  if (result != ::qz::hosts::mrOk && (FIsDirty || FIsOrderDirty) &&
      pub::AskYesNo(::qz::Translate(u"Save changes?"), false)) {
    return ::qz::hosts::mrOk;
  }
  return result;
}

// ----- one row per reference ------------------------------------------------------------------

void TfrmEditReference::LoadReferences() {
  TfrmEditCitation::LoadReferences();
  for (int32_t i = 0; i < FReferences.Count(); ++i) FRows.push_back({nullptr, FReferences.Items(i)});
}

void TfrmEditReference::ApplyOrder() {
  TfrmEditCitation::ApplyOrder();
  QZ_CHECK_MSG(FCitation.Groups().Count() > 0, u"A citation has at least one group");
  while (FCitation.Groups().Count() < RowCount()) NewGroup();
  for (int32_t i = 0; i < RowCount(); ++i) {
    FCitation.Groups().Items(i)->AddReference(FRows[static_cast<size_t>(i)].Reference);
  }
}

// ----- groups and their references ------------------------------------------------------------

void TfrmEditGroup::LoadReferences() {
  TfrmEditCitation::LoadReferences();
  while (FCitation.Groups().Count() < FCitation.Groups().RefCount()) NewGroup();
  for (TFmtRefGroup* group : FCitation.Groups()) {
    FRows.push_back({group, nullptr});
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      FRows.push_back({nullptr, group->References().Items(i)});
    }
  }
}

bool TfrmEditGroup::CanMoveTo(int32_t to) const { return to >= 1 && to < RowCount(); }

void TfrmEditGroup::ApplyOrder() {
  TfrmEditCitation::ApplyOrder();
  FCitation.Groups().Clear();
  TFmtRefGroup* current = nullptr;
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
  TfrmSelectReference form;
  for (TFmtRefGroup* group : groups) {
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      form.Rows.push_back(group->References().Items(i));
    }
  }
  if (!form.TfrmBase::ShowForm(ui, nullptr)) return false;
  if (form.SelectedRow >= 0 && form.SelectedRow < static_cast<int32_t>(form.Rows.size())) {
    uid = form.Rows[static_cast<size_t>(form.SelectedRow)]->UID();
  }
  return true;
}

}  // namespace qzw::wa::ui
