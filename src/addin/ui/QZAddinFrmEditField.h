// The Edit Citation dialog: one in-text citation's references in order, their extras (cited
// pages, prefix, suffix, omitted author or year), their grouping with group prefixes and
// suffixes, which references stay, the secondary templates, and a comment's text. It opens a
// reference for editing in the main application and refreshes references from there. One of
// three pages is shown, chosen by the caller: references (styles without groups), groups, or
// comments. On OK the citation holds the changes, which the caller saves; extras typed before a
// Cancel stay in the reference objects (the caller reloads the citation).
#pragma once

#include <memory>

#include "addin/lists/QZItemListViews.h"
#include "addin/ui/QZAddinFrmBase.h"
#include "addin/ui/QZDialogLists.h"
#include "addin/ui/WDItemListViews.h"
#include "formatter/QZFmtRefGroups.h"

namespace qz::addin {

enum TEditCitationPage : uint8_t { ecpReferences, ecpGroups, ecpComments };

// What the dialog asks of the citation it edits.
class IEditCitation {
 public:
  virtual ~IEditCitation() = default;
  // The citation's groups in output order; the list does not own them.
  virtual TFmtRefGroups& Groups() = 0;
  // Appends a new empty group that belongs to the citation (the document keeps it) and
  // answers it.
  virtual TFmtRefGroup* AddNewGroup() = 0;
  virtual bool UseSecondaryTemplates() const = 0;
  virtual void SetUseSecondaryTemplates(bool AValue) = 0;
  // The text the comment field shows, and a new one (plain text).
  virtual WideString CommentText() = 0;
  virtual void SetCommentText(const WideString& AText) = 0;
};

class TAddinFrmEditField : public TAddinFrmBase {
 public:
  static constexpr WideStringView kKind = u"TAddinFrmEditField";

  TAddinFrmEditField(TAddinDialogContext& AContext, IEditCitation& ACitation,
                     TEditCitationPage APage, bool AEnableSecondTemplates);
  ~TAddinFrmEditField() override;

  // True when the user confirmed; the citation then holds the changes.
  static bool ShowForm(TAddinDialogContext& AContext, platform::HWND AAddinHandle,
                       IEditCitation& ACitation, TEditCitationPage APage,
                       bool AEnableSecondTemplates);

  void ApplySettings() override;
  void CloseQuery(TModalResult& AResult) override;
  bool SetText(WideStringView AId, WideStringView AText) override;
  bool Toggle(WideStringView AId) override;
  bool SelectRow(WideStringView AId, int ARow, bool AExtend) override;

  bool IsDirty() const noexcept { return FIsDirty; }
  bool IsOrderDirty() const noexcept { return FIsOrderDirty; }
  bool IsCommentDirty() const noexcept { return FIsCommentDirty; }
  TEditCitationPage Page() const noexcept { return FPage; }
  TFmtReferences& References() noexcept { return *FReferences; }
  TQZReferenceListView& lstReferences() noexcept { return *FLstReferences; }
  TQZFmtGroupsListView& lstGroups() noexcept { return *FLstGroups; }
  TQZReferenceListView& lstComments() noexcept { return *FLstComments; }

  // The action states of the page.
  bool EditEnabled() const;
  bool DeleteEnabled() const;

 protected:
  void AddControls(std::vector<TDialogControl>& AControls) override;
  bool DoPress(WideStringView AId) override;

 private:
  TQZReferenceListView& PageList() const;
  // The reference whose extras the page shows; nullptr for none (or a group row).
  TFmtReference* CurrentReference() const;
  TFmtRefGroup* CurrentGroup() const;
  void Move(bool AUp);
  void Delete();
  void Edit();
  void Update();
  void RefreshReference(TFmtReference& ARef);
  bool BindHost();
  void ShowNote(const WideString& AMsg);
  void SaveOrder();
  void SaveComment();

  IEditCitation& FCitation;
  TEditCitationPage FPage;
  bool FEnableSecondTemplates;
  std::unique_ptr<TFmtReferences> FReferences;
  std::unique_ptr<TQZReferenceListView> FLstReferences;
  std::unique_ptr<TQZFmtGroupsListView> FLstGroups;
  std::unique_ptr<TQZReferenceListView> FLstComments;
  TTreeDialogList FRowsReferences;
  TTreeDialogList FRowsGroups;
  TTreeDialogList FRowsComments;
  std::shared_ptr<qz::hosts::mainapp::IQZInternals> FQZHost;
  WideString FComment;
  bool FIsDirty = false;
  bool FIsOrderDirty = false;
  bool FIsCommentDirty = false;
  bool FBalloonShowed = false;
};

}  // namespace qz::addin
