// The paper-template wizard: when the word processor makes a new document from the product's
// paper template (its variable "QZTag" holds "Bibrix Template"), four steps collect the title,
// running title and page header, the authors, the optional sections to keep and the keywords,
// and the template operator fills the document with them.
//
// The wizard is a view-model: its state is what the form shows, its handlers are the form's, and
// UpdateActions() gives the enabled state of every action as the form asks it when idle. The
// user-interface service shows it under the kind "TAddinFrmTmplDocWizard". Its controls: the
// step list "lstStep" and "lblStep"; "redtComment"; the pages "tsTitle" (edits "redtFullTitle",
// "edtRunningHeader", "edtPageHeader"), "tsAuthors" (lists "lstPaperAuthor" and "lstAuthors",
// buttons "btnJoin", "btnRemove", "btnMoveUp", "btnMoveDown", "btnNew", "btnEdit", "btnDelete",
// "btnImport"), "tsSections" (one check box "chklstSecations.N" per entry, N from 1) and
// "tsKeywords" (edit "redtKeywors", button "btnMeSH"), of which only the current page's
// controls show; "btnBack", "btnNext" and the base's buttons.
//
// The lists of authors hold shared references: the known-authors file replaces every author
// object when it is reloaded (after New and Edit), so the wizard's entries are copies that a
// reload rebuilds, and the paper list's entries are moved onto the reloaded authors by their
// place in the known list. An author the paper holds therefore stays whole whatever the file
// does, and after an edit the paper writes the edited names.
#pragma once

#include <memory>
#include <vector>

#include "addin/ui/QZAddinFrmBase.h"
#include "addin/wizard/WDTemplateOperator.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "hosts/AddinEnvironment.h"
#include "hosts/UserInterface.h"

namespace qz::addin {

using platform::HWND;
using platform::kNoWindow;

// The document variable that marks a document made from the paper template, and its value.
inline constexpr WideStringView kTemplateTagName = u"QZTag";
inline constexpr WideStringView kTemplateTagValue = u"Bibrix Template";
// The address the MeSH Browser button opens when the system settings name none.
inline constexpr WideStringView kDefaultMeSHBrowserURL = u"https://meshb.nlm.nih.gov/search";

// The pages of the wizard, in order.
enum TTemplateWizardPage { twpTitle = 0, twpAuthors = 1, twpSections = 2, twpKeywords = 3 };

// The enabled state of the wizard's actions.
struct TTemplateWizardActions {
  bool Edit = false;
  bool Delete = false;
  bool Join = false;
  bool Remove = false;
  bool MoveUp = false;
  bool MoveDown = false;
  bool Back = false;
  bool Next = false;
  bool Import = true;  // offered, and does nothing
  friend bool operator==(const TTemplateWizardActions&, const TTemplateWizardActions&) = default;
};

// What the wizard needs besides the document: what the add-in's dialogs stand on, the
// known-authors settings, and where the MeSH Browser button goes (a setting: empty gives
// kDefaultMeSHBrowserURL).
struct TTemplateWizardContext {
  TAddinDialogContext& Dialogs;
  TQZConfigTemplateInfo& Authors;
  WideString MeSHBrowserURL{};
  // How the operator pastes into the document; nullptr: the classic add-in's policy.
  std::shared_ptr<const wordstore::TWordStorePolicy> Policy{};
};

class TAddinFrmTmplDocWizard : public TAddinFrmBase {
 public:
  static constexpr WideStringView kKind = u"TAddinFrmTmplDocWizard";

  // One entry of an author list: the author's display name and the author.
  struct TAuthorEntry {
    WideString Text;
    TTemplateAuthorRef Author;
    bool Selected = false;
  };

  TAddinFrmTmplDocWizard(TTemplateWizardContext context, TTemplateOperater& templateOperator);
  ~TAddinFrmTmplDocWizard() override;

  TTemplateOperater& Operator() const noexcept { return FOperator; }

  // The dialog's protocol: showing runs TntFormShow, OK's ApplySettings saves the authors.
  void LoadSettings() override { TntFormShow(); }
  bool SetText(WideStringView id, WideStringView text) override;
  bool Toggle(WideStringView id) override;
  bool SelectRow(WideStringView id, int row, bool extend = false) override;

  // ----- handlers -----
  // Wizard start: scans the fields, fills the steps and panels, the comment box and the
  // keyword box, loads the known authors and builds the sections list (every entry checked).
  void TntFormShow();
  // Makes the selected step's page current and shows the step's name.
  void lstStepClick();
  void actNextExecute();
  void actBackExecute();
  // Computes the enabled states (the form's idle update).
  void actlstUpdate();
  const TTemplateWizardActions& UpdateActions() {
    actlstUpdate();
    return FActions;
  }
  void actJoinExecute();
  void actRemoveExecute();
  void actMoveUpExecute();
  void actMoveDownExecute();
  void actNewExecute();
  void actEditExecute();
  void actDeleteExecute();
  void lstAuthorsDblClick();
  void lstPaperAuthorDblClick();
  void btnMeSHClick();
  void TntFormDestroy() {}

  // On OK: the known authors are saved.
  void ApplySettings() override;
  // On OK, after ApplySettings: the paper authors, then the values in the writing order, then
  // the unchecked sections and the empty document sections are deleted.
  void WriteDocument();

  // ----- state -----

  // The step list and the page shown.
  std::vector<WideString> Steps;
  int StepIndex = -1;
  int PageIndex = twpTitle;
  WideString StepText;

  // The comment box: the document's comments, its first CommentHeadingLength characters bold at
  // a font height of CommentHeadingHeight pixels (none when 0).
  WideString Comment;
  int CommentHeadingLength = 0;
  static constexpr int CommentHeadingHeight = 20;

  // Title page: each panel shown only when the document has placeholders of its kind.
  bool TitleVisible = false;
  bool RunningHeaderVisible = false;
  bool PageHeaderVisible = false;
  WideString FullTitle;
  WideString RunningHeader;
  WideString PageHeader;

  // Authors page.
  std::vector<TAuthorEntry> PaperAuthors;  // lstPaperAuthor
  std::vector<TAuthorEntry> Authors;       // lstAuthors
  // The known entry that has the focus; -1 for none.
  int AuthorsFocus = -1;

  // Sections page: the check list of the optional sections.
  std::vector<TSectionCheckItem> Sections;

  // Keywords page: the box is 207 pixels high with the MeSH Browser button, 241 without.
  WideString Keywords;
  int KeywordsHeight = 241;
  bool MeSHVisible = false;

  const TTemplateWizardActions& Actions() const noexcept { return FActions; }

 protected:
  void AddControls(std::vector<TDialogControl>& controls) override;
  bool DoPress(WideStringView id) override;

 private:
  // Reads the known-authors file again and rebuilds the known list; the paper entries move onto
  // the reloaded authors by their place in the known list.
  void LoadAuthors();
  bool InPaperList(const TTemplateAuthorRef& author) const;
  int SelectedCount(const std::vector<TAuthorEntry>& list) const;

  TTemplateWizardContext FContext;
  TTemplateOperater& FOperator;
  TTemplateWizardActions FActions;
  // The rows of the two author lists as the list controls publish them.
  std::unique_ptr<qz::hosts::IDialogList> FPaperList;
  std::unique_ptr<qz::hosts::IDialogList> FKnownList;
};

// True when one of the document's variables, from the first to the last, is named "QZTag" and
// holds "Bibrix Template" (both compared exactly).
bool IsTemplateDocument(qz::hosts::word::IWordDocument& document);

// Runs the wizard on the document: shows it over owner and, on OK, saves the known authors and
// fills the document. True when the user pressed OK. A step that raises ends the run; the
// raise passes on.
bool RunDocTemplateWizard(const TTemplateWizardContext& context, HWND owner,
                          const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& document);

// The word processor made a new document: a template document gets the wizard, over the
// foreground window; a cancelled wizard closes the document without saving it. A step that
// raises passes on.
void OnTemplateDocument(const TTemplateWizardContext& context,
                        const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& document);

// The context of a loaded add-in: its dialogs' context and the process's known authors.
TTemplateWizardContext TemplateWizardContext(TAddinDialogContext& dialogs);

}  // namespace qz::addin
