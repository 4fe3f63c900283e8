/*
 * Takes a new template document from the scan of its placeholders, through a dialog of steps, to
 * the filled text. TntFormShow must run first: it scans, sets up the steps, loads the known
 * authors and lists the sections. DoPress, SetText, Toggle and SelectRow then change that state,
 * AddControls turns it into controls, and WriteDocument hands it to the operator. The known
 * authors exist twice, as entries here and as stored items in FContext.Authors; editing and
 * deleting pair the two by index, so both must keep the same order. RunDocTemplateWizard joins
 * these stages for one document.
 */
#include "addin/wizard/QZAddinFrmTmplDocWizard.h"

#include <algorithm>

#include "addin/wizard/QZAddinFrmTmplAuthorEditor.h"
#include "foundation/app/Common.h"
#include "foundation/app/QZUtils.h"
#include "hosts/ComObjects.h"
#include "platform/PlatformServices.h"

namespace qz::addin {

using namespace qz::hosts;
using namespace qz::hosts::word;

namespace {

HWND ForegroundWindow() { return platform::Services().Windows->GetForegroundWindow(); }

// An author list as the rows of a list control: one column, the display names.
class TAuthorDialogList : public qz::hosts::IDialogList {
 public:
  // focus: the focused row, or nullptr for a list without one.
  TAuthorDialogList(const std::vector<TAddinFrmTmplDocWizard::TAuthorEntry>& list,
                    const int* focus)
      : FList(list), FFocus(focus) {}
  // The rows are read from the wizard's vector at each call, so the list follows joins, moves and
  // reloads without being rebuilt. A row outside the vector makes at() throw.
  int ColumnCount() const override { return 1; }
  WideString ColumnText(int) const override { return Translate(u"Name"); }
  int RowCount() const override { return static_cast<int>(FList.size()); }
  WideString CellText(int row, int) override { return FList.at(static_cast<size_t>(row)).Text; }
  bool RowSelected(int row) const override { return FList.at(static_cast<size_t>(row)).Selected; }
  int CurrentRow() const override { return FFocus ? *FFocus : -1; }

 private:
  // Held by reference and not owned: the wizard's vector must outlive this object. Reassigning or
  // clearing the vector's contents is fine, because the vector object itself stays in place.
  const std::vector<TAddinFrmTmplDocWizard::TAuthorEntry>& FList;
  // Points at the wizard's AuthorsFocus, so CurrentRow follows each change of focus; nullptr makes
  // CurrentRow answer -1.
  const int* FFocus;
};

// AddControls builds the check box ids from this prefix and Toggle takes them apart with it, so
// both must go on using the same text.
constexpr WideStringView kSectionPrefix = u"chklstSecations.";

}  // namespace

// The base is initialized first and reads context.Dialogs before the context is moved into
// FContext. The two list adapters can take references to PaperAuthors, Authors and AuthorsFocus
// because those members are declared, and so constructed, before them.
TAddinFrmTmplDocWizard::TAddinFrmTmplDocWizard(TTemplateWizardContext context,
                                               TTemplateOperater& templateOperator)
    : TAddinFrmBase(context.Dialogs, WideString(kKind), u"Bibrix Document Template"),
      FContext(std::move(context)),
      FOperator(templateOperator),
      FPaperList(std::make_unique<TAuthorDialogList>(PaperAuthors, nullptr)),
      FKnownList(std::make_unique<TAuthorDialogList>(Authors, &AuthorsFocus)) {
  InitForm();
}

TAddinFrmTmplDocWizard::~TAddinFrmTmplDocWizard() { TntFormDestroy(); }

// ----- start and steps ------------------------------------------------------------------------

void TAddinFrmTmplDocWizard::TntFormShow() {
  // The Found flags read below come from this scan, so it has to stay first.
  FOperator.ScanFields();
  // Kinds 4 and 5 share one keywords step, and either one is enough to offer it. It is the last
  // step, so leaving it out does not shift the others and a step's index stays equal to its page
  // number.
  const bool keywords = FOperator.Infos(4).Found || FOperator.Infos(5).Found;
  Steps = {Translate(u"Title"), Translate(u"Authors"), Translate(u"Secations")};
  if (keywords) Steps.push_back(Translate(u"Keywords"));
  StepIndex = 0;

  TitleVisible = FOperator.Infos(1).Found;
  RunningHeaderVisible = FOperator.Infos(2).Found;
  PageHeaderVisible = FOperator.Infos(3).Found;
  // Puts page 0 and its name in place, whatever page an earlier showing ended on.
  lstStepClick();

  Comment = FOperator.GetDocumentComments();
  CommentHeadingLength = 0;
  // The first line counts as a heading only when it has at least two characters. The length
  // includes the carriage return: "Journal paper" ends at p = 13, which gives 14. With "A" p is 1,
  // 1 + 1 is not above 2, and the length stays 0.
  if (const size_t p = Comment.find(u"\r\n"); p != WideString::npos && p + 1 > 2) {
    CommentHeadingLength = static_cast<int>(p) + 1;
  }

  if (keywords) {
    MeSHVisible = FOperator.Infos(5).Found;
    KeywordsHeight = MeSHVisible ? 207 : 241;
  }

  LoadAuthors();

  // Emptied first, so that showing the wizard again starts the section list afresh.
  Sections.clear();
  FOperator.FillSectionsList(Sections);
}

void TAddinFrmTmplDocWizard::lstStepClick() {
  // Before the first showing StepIndex is -1 and Steps is empty; an index outside the list leaves
  // the current page and name as they are.
  if (StepIndex < 0 || StepIndex >= static_cast<int>(Steps.size())) return;
  PageIndex = StepIndex;
  StepText = Steps[static_cast<size_t>(StepIndex)];
}

void TAddinFrmTmplDocWizard::actNextExecute() {
  // On the last step the index stays put, and the call below merely shows the same page again.
  if (StepIndex + 1 < static_cast<int>(Steps.size())) ++StepIndex;
  lstStepClick();
}

void TAddinFrmTmplDocWizard::actBackExecute() {
  if (StepIndex > 0) --StepIndex;
  lstStepClick();
}

int TAddinFrmTmplDocWizard::SelectedCount(const std::vector<TAuthorEntry>& list) const {
  return static_cast<int>(
      std::count_if(list.begin(), list.end(), [](const TAuthorEntry& e) { return e.Selected; }));
}

void TAddinFrmTmplDocWizard::actlstUpdate() {
  // Works from the Selected flags of the entries, not from the focus, so a change of selection
  // counts at the next update without any notice from the lists.
  const int known = SelectedCount(Authors);
  const int paper = SelectedCount(PaperAuthors);
  FActions.Edit = known == 1;
  FActions.Delete = known >= 1;
  FActions.Join = known >= 1;
  FActions.Remove = paper >= 1;
  // The move handlers shift a single entry, so both moves ask for exactly one selected. The
  // position is not looked at: with the first row selected Move Up is enabled and its handler
  // leaves the list alone.
  FActions.MoveUp = paper == 1;
  FActions.MoveDown = FActions.MoveUp;
  FActions.Back = StepIndex > 0;
  // The size is cast before 1 is taken off. With no steps the limit is then -1 and Next is off,
  // where unsigned arithmetic would wrap to a huge number.
  FActions.Next = StepIndex < static_cast<int>(Steps.size()) - 1;
}

// ----- authors --------------------------------------------------------------------------------

bool TAddinFrmTmplDocWizard::InPaperList(const TTemplateAuthorRef& author) const {
  // Compares the references, not the names, so two different authors with the same display name
  // can both be in the paper. It also means that the paper entries must be moved onto the new
  // objects after each reload, or a joined author would no longer be recognized.
  return std::any_of(PaperAuthors.begin(), PaperAuthors.end(),
                     [&](const TAuthorEntry& e) { return e.Author == author; });
}

void TAddinFrmTmplDocWizard::LoadAuthors() {
  // Where each paper author stands in the known list, to find it again after the reload.
  std::vector<int> places;
  // This has to happen before Authors is cleared, as the old objects are the only link between the
  // two lists. A paper author that is not in the known list gets -1.
  for (const TAuthorEntry& paper : PaperAuthors) {
    const auto it = std::find_if(Authors.begin(), Authors.end(),
                                 [&](const TAuthorEntry& e) { return e.Author == paper.Author; });
    places.push_back(it == Authors.end() ? -1 : static_cast<int>(it - Authors.begin()));
  }

  TQZConfigTemplateInfo& config = FContext.Authors;
  config.LoadFromFile(config.DefaultFileName());
  Authors.clear();
  // The old focus is dropped with the old entries, so after New or Edit a row must get the focus
  // again before actEditExecute has something to work on.
  AuthorsFocus = -1;
  for (int i = 0; i < config.TemplateAuthors().Count(); ++i) {
    // Each entry gets a copy of its own. The stored items are replaced by the next load, while a
    // copy lives as long as some entry or other holder refers to it.
    auto copy = std::make_shared<TQZTemplateAuthor>();
    copy->Assign(config.TemplateAuthors().Items(i));
    // The members of a braced list are evaluated from left to right, so the display name is read
    // before the pointer is moved away. Swapping the two members would read through an empty
    // pointer.
    Authors.push_back({copy->DisplayName(), std::move(copy), false});
  }

  for (size_t i = 0; i < PaperAuthors.size(); ++i) {
    const int place = places[i];
    // A paper author without a place, or with one past the end of the reloaded list, keeps the
    // object and the text it had.
    if (place < 0 || place >= static_cast<int>(Authors.size())) continue;
    // Example: Lee and Wu stand at places 0 and 1, and Lee is edited to Lee-Wu. The reload puts
    // the new object at place 0, and the paper entry that pointed at the old Lee takes over that
    // object and its new name.
    PaperAuthors[i].Author = Authors[static_cast<size_t>(place)].Author;
    PaperAuthors[i].Text = PaperAuthors[i].Author->DisplayName();
  }
}

void TAddinFrmTmplDocWizard::actJoinExecute() {
  // Goes through the known list from the top, so authors joined together arrive in that order,
  // however they were selected. Those already in the paper are passed over, and new entries start
  // unselected, which leaves Remove and the moves as they were.
  for (const TAuthorEntry& known : Authors) {
    if (!known.Selected || InPaperList(known.Author)) continue;
    PaperAuthors.push_back({known.Author->DisplayName(), known.Author, false});
  }
}

void TAddinFrmTmplDocWizard::actRemoveExecute() {
  // Drops only the paper's entries; the known list and the file are untouched.
  std::erase_if(PaperAuthors, [](const TAuthorEntry& e) { return e.Selected; });
}

void TAddinFrmTmplDocWizard::actMoveUpExecute() {
  // Starts at the second entry because the first has nowhere to go. The whole entry is swapped,
  // its Selected flag included, so pressing the button again carries the same author on.
  for (size_t i = 1; i < PaperAuthors.size(); ++i) {
    if (!PaperAuthors[i].Selected) continue;
    std::swap(PaperAuthors[i], PaperAuthors[i - 1]);
    return;
  }
}

void TAddinFrmTmplDocWizard::actMoveDownExecute() {
  for (size_t i = 0; i + 1 < PaperAuthors.size(); ++i) {
    if (!PaperAuthors[i].Selected) continue;
    std::swap(PaperAuthors[i], PaperAuthors[i + 1]);
    // Without this return the entry just moved would be met again at the next index, still
    // selected, and would be carried to the end of the list in one press.
    return;
  }
}

void TAddinFrmTmplDocWizard::actNewExecute() {
  // The nullptr stands where actEditExecute passes an existing author. The list is rebuilt from
  // the file only when the editor returns true, so a cancelled editor keeps the entries and their
  // objects.
  if (ShowAuthorEditor(FContext.Dialogs, ForegroundWindow(), nullptr, FContext.Authors)) {
    LoadAuthors();
  }
}

void TAddinFrmTmplDocWizard::actEditExecute() {
  TQZTemplateAuthors& stored = FContext.Authors.TemplateAuthors();
  // Edit works on the focused row, although its enabled state comes from the selection. The index
  // is checked against both lists, because it is used on the stored items while it was set from
  // the entries.
  if (AuthorsFocus < 0 || AuthorsFocus >= static_cast<int>(Authors.size()) ||
      AuthorsFocus >= stored.Count()) {
    return;
  }
  // The editor gets the stored item and not the wizard's copy, so the change shows up here only
  // through the reload.
  if (ShowAuthorEditor(FContext.Dialogs, ForegroundWindow(), &stored.Items(AuthorsFocus),
                       FContext.Authors)) {
    LoadAuthors();
  }
}

void TAddinFrmTmplDocWizard::actDeleteExecute() {
  if (AskYesNo(Translate(u"Confirm delete?"), 0)) {
    TQZTemplateAuthors& stored = FContext.Authors.TemplateAuthors();
    // Runs from the end so that an erase does not shift the rows still to be visited. With rows 0,
    // 1 and 2 selected and row 1 in the paper, row 2 goes, row 1 is refused with a message, and
    // row 0 goes.
    for (int i = static_cast<int>(Authors.size()) - 1; i >= 0; --i) {
      if (!Authors[static_cast<size_t>(i)].Selected) continue;
      if (InPaperList(Authors[static_cast<size_t>(i)].Author)) {
        ShowInformation(Translate(u"You can not delete a author which is in paper author list now."));
        continue;
      }
      // The entry and the stored item at the same index go together; erasing just one would make
      // later edits and deletes hit the wrong author.
      Authors.erase(Authors.begin() + i);
      if (i < stored.Count()) stored.Delete(i);
      if (AuthorsFocus >= static_cast<int>(Authors.size())) AuthorsFocus = -1;
    }
  }
  // Stands outside the question, so the file is written after No as well.
  FContext.Authors.Save();
}

void TAddinFrmTmplDocWizard::lstAuthorsDblClick() {
  // The check is on the selection, not on the row that was clicked, so all selected authors are
  // joined.
  if (SelectedCount(Authors) > 0) actJoinExecute();
}

void TAddinFrmTmplDocWizard::lstPaperAuthorDblClick() {
  if (SelectedCount(PaperAuthors) > 0) actRemoveExecute();
}

void TAddinFrmTmplDocWizard::btnMeSHClick() {
  // An empty setting falls back to the built-in address.
  OpenURLOrWarn(FContext.MeSHBrowserURL.empty() ? WideString(kDefaultMeSHBrowserURL)
                                                : FContext.MeSHBrowserURL);
}

// ----- OK -------------------------------------------------------------------------------------

void TAddinFrmTmplDocWizard::ApplySettings() {
  TAddinFrmBase::ApplySettings();
  // Writes the stored authors, not the wizard's entries; the paper list is not part of what is
  // saved.
  FContext.Authors.Save();
}

// ----- controls -------------------------------------------------------------------------------

void TAddinFrmTmplDocWizard::AddControls(std::vector<TDialogControl>& c) {
  // The button states below are copied from FActions, so they have to be brought up to date first.
  actlstUpdate();
  // The controls of every page are put out each time, and only Visible tells the current page's
  // from the rest. A new control on a page needs this test too, or it shows on all of them.
  const auto on = [&](int page) { return PageIndex == page; };
  c.push_back({.Id = u"redtComment", .Kind = dckLabel, .Caption = Comment,
               .Bounds = {0, 0, 442, 64}});
  c.push_back({.Id = u"lstStep", .Kind = dckListBox, .Value = StepText, .Items = Steps,
               .ItemIndex = StepIndex, .Bounds = {4, 68, 104, 410}});
  c.push_back({.Id = u"lblStep", .Kind = dckLabel, .Caption = StepText,
               .Bounds = {110, 68, 438, 90}});

  c.push_back({.Id = u"tsTitle", .Kind = dckPage, .Caption = Translate(u"Title"),
               .Visible = on(twpTitle)});
  c.push_back({.Id = u"lblTitle", .Kind = dckLabel,
               .Caption = Translate(u"The full title for this paper, include running head and "
                                    u"pager header if necessary"),
               .Visible = on(twpTitle)});
  // Each title edit needs both its page and its placeholder kind; without the kind it stays hidden
  // even on the title page.
  c.push_back({.Id = u"redtFullTitle", .Kind = dckEdit,
               .Caption = Translate(u"Please input the full title for this paper"),
               .Value = FullTitle, .Visible = on(twpTitle) && TitleVisible});
  c.push_back({.Id = u"edtRunningHeader", .Kind = dckEdit,
               .Caption = Translate(u"Please input the running header(short title) for this paper"),
               .Value = RunningHeader, .Visible = on(twpTitle) && RunningHeaderVisible});
  c.push_back({.Id = u"edtPageHeader", .Kind = dckEdit,
               .Caption = Translate(u"Please input the page header for this paper"),
               .Value = PageHeader, .Visible = on(twpTitle) && PageHeaderVisible});

  c.push_back({.Id = u"tsAuthors", .Kind = dckPage, .Caption = Translate(u"Authors"),
               .Visible = on(twpAuthors)});
  c.push_back({.Id = u"lblAuthors", .Kind = dckLabel,
               .Caption = Translate(u"Please select thr author into  the author list of this paper"),
               .Visible = on(twpAuthors)});
  // The wizard keeps ownership of the adapter, so the pointer is good only while the wizard lives.
  c.push_back({.Id = u"lstPaperAuthor", .Kind = dckList, .Visible = on(twpAuthors),
               .List = FPaperList.get()});
  const struct {
    const char16_t* Id;
    const char16_t* Caption;
    bool Enabled;
  } buttons[] = {
      {u"btnJoin", u"&Add ←", FActions.Join},
      {u"btnRemove", u"&Remove →", FActions.Remove},
      {u"btnMoveUp", u"Move &Up ↑", FActions.MoveUp},
      {u"btnMoveDown", u"Move Do&wn ↓", FActions.MoveDown},
  };
  for (const auto& b : buttons) {
    c.push_back({.Id = b.Id, .Kind = dckButton, .Caption = Translate(b.Caption),
                 .Enabled = b.Enabled, .Visible = on(twpAuthors)});
  }
  c.push_back({.Id = u"lstAuthors", .Kind = dckList, .Visible = on(twpAuthors),
               .List = FKnownList.get()});
  const struct {
    const char16_t* Id;
    const char16_t* Caption;
    bool Enabled;
  } known[] = {
      {u"btnNew", u"&New...", true},
      {u"btnEdit", u"&Edit", FActions.Edit},
      {u"btnDelete", u"&Delete", FActions.Delete},
      {u"btnImport", u"&Import...", FActions.Import},
  };
  for (const auto& b : known) {
    c.push_back({.Id = b.Id, .Kind = dckButton, .Caption = Translate(b.Caption),
                 .Enabled = b.Enabled, .Visible = on(twpAuthors)});
  }

  c.push_back({.Id = u"tsSections", .Kind = dckPage, .Caption = Translate(u"Secations"),
               .Visible = on(twpSections)});
  c.push_back({.Id = u"lblSections", .Kind = dckLabel,
               .Caption = Translate(u"Please select secations which you want include in this paper"),
               .Visible = on(twpSections)});
  for (size_t i = 0; i < Sections.size(); ++i) {
    // The ids count from 1: Sections[0] becomes "chklstSecations.1". Toggle takes the 1 off again.
    c.push_back({.Id = WideString(kSectionPrefix) + IntToStr(static_cast<int64_t>(i) + 1),
                 .Kind = dckCheckBox, .Caption = Sections[i].Caption,
                 .Checked = Sections[i].Checked, .Visible = on(twpSections)});
  }

  c.push_back({.Id = u"tsKeywords", .Kind = dckPage, .Caption = Translate(u"Keywords"),
               .Visible = on(twpKeywords)});
  c.push_back({.Id = u"lblKeywords", .Kind = dckLabel,
               .Caption = Translate(u"Please input the keywords"), .Visible = on(twpKeywords)});
  // The lower edge follows from the height chosen at the start: 120 + 207 = 327 with the MeSH
  // button, 120 + 241 = 361 without.
  c.push_back({.Id = u"redtKeywors", .Kind = dckEdit, .Value = Keywords,
               .Visible = on(twpKeywords), .Bounds = {110, 120, 438, 120 + KeywordsHeight}});
  c.push_back({.Id = u"btnMeSH", .Kind = dckButton, .Caption = Translate(u"MeSH Browser..."),
               .Visible = on(twpKeywords) && MeSHVisible});

  c.push_back({.Id = u"btnBack", .Kind = dckButton, .Caption = Translate(u"&Back"),
               .Enabled = FActions.Back, .Bounds = {62, 419, 133, 442}});
  c.push_back({.Id = u"btnNext", .Kind = dckButton, .Caption = Translate(u"&Next"),
               .Enabled = FActions.Next, .Bounds = {138, 419, 209, 442}});
}

bool TAddinFrmTmplDocWizard::DoPress(WideStringView id) {
  // Ties each button id of AddControls to its handler. A button added there needs a row here, or
  // pressing it returns false.
  const struct {
    const char16_t* Id;
    void (TAddinFrmTmplDocWizard::*Handler)();
  } handlers[] = {
      {u"btnJoin", &TAddinFrmTmplDocWizard::actJoinExecute},
      {u"btnRemove", &TAddinFrmTmplDocWizard::actRemoveExecute},
      {u"btnMoveUp", &TAddinFrmTmplDocWizard::actMoveUpExecute},
      {u"btnMoveDown", &TAddinFrmTmplDocWizard::actMoveDownExecute},
      {u"btnNew", &TAddinFrmTmplDocWizard::actNewExecute},
      {u"btnEdit", &TAddinFrmTmplDocWizard::actEditExecute},
      {u"btnDelete", &TAddinFrmTmplDocWizard::actDeleteExecute},
      {u"btnMeSH", &TAddinFrmTmplDocWizard::btnMeSHClick},
      {u"btnBack", &TAddinFrmTmplDocWizard::actBackExecute},
      {u"btnNext", &TAddinFrmTmplDocWizard::actNextExecute},
  };
  for (const auto& h : handlers) {
    if (id == h.Id) {
      (this->*h.Handler)();
      // True says that the id was known, not that something changed; Move Up on the first row also
      // ends here.
      return true;
    }
  }
  return id == u"btnImport";  // offered, and does nothing
}

bool TAddinFrmTmplDocWizard::SetText(WideStringView id, WideStringView text) {
  WideString* value = id == u"redtFullTitle"      ? &FullTitle
                      : id == u"edtRunningHeader" ? &RunningHeader
                      : id == u"edtPageHeader"    ? &PageHeader
                      : id == u"redtKeywors"      ? &Keywords
                                                  : nullptr;
  // An id that is not one of the four edits is refused before CanAct is asked, and a refusal
  // leaves all the texts as they were.
  if (value == nullptr || !CanAct(id)) return false;
  *value = WideString(text);
  return true;
}

bool TAddinFrmTmplDocWizard::Toggle(WideStringView id) {
  if (!id.starts_with(kSectionPrefix) || !CanAct(id)) return false;
  int32_t n = 0;
  // Refuses text that is no number, and numbers outside 1 to the count of sections, so n - 1 is a
  // valid index below: "chklstSecations.2" flips Sections[1].
  if (!TryStrToInt(id.substr(kSectionPrefix.size()), n) || n < 1 ||
      n > static_cast<int32_t>(Sections.size())) {
    return false;
  }
  Sections[static_cast<size_t>(n - 1)].Checked = !Sections[static_cast<size_t>(n - 1)].Checked;
  return true;
}

bool TAddinFrmTmplDocWizard::SelectRow(WideStringView id, int row, bool extend) {
  if (id == u"lstStep") {
    // The step list is answered before the CanAct check further down, and any step can be chosen
    // directly, forwards or backwards.
    if (row < 0 || row >= static_cast<int>(Steps.size())) return false;
    StepIndex = row;
    lstStepClick();
    return true;
  }
  std::vector<TAuthorEntry>* list = id == u"lstPaperAuthor" ? &PaperAuthors
                                    : id == u"lstAuthors"   ? &Authors
                                                            : nullptr;
  if (list == nullptr || !CanAct(id) || row < 0 || row >= static_cast<int>(list->size())) {
    return false;
  }
  // An extending click flips one row and leaves the rest; a plain one makes its row the only
  // selection.
  if (extend) {
    (*list)[static_cast<size_t>(row)].Selected = !(*list)[static_cast<size_t>(row)].Selected;
  } else {
    for (TAuthorEntry& e : *list) e.Selected = false;
    (*list)[static_cast<size_t>(row)].Selected = true;
  }
  // Only the known list has a focus, which Edit works on. It follows the row even when an
  // extending click has just unselected it.
  if (list == &Authors) AuthorsFocus = row;
  return true;
}

void TAddinFrmTmplDocWizard::WriteDocument() {
  std::vector<TTemplateAuthorRef> paper;
  for (const TAuthorEntry& e : PaperAuthors) paper.push_back(e.Author);
  // WriteAuthorKind receives only a kind, so the operator must have the authors before the loop
  // starts.
  FOperator.SetPaperAuthors(paper);
  for (int kind : kTemplateWritingOrder) {
    switch (kind) {
      case 1:
        FOperator.WriteTextKind(kind, FullTitle);
        break;
      case 2:
        FOperator.WriteTextKind(kind, RunningHeader);
        break;
      case 3:
        FOperator.WriteTextKind(kind, PageHeader);
        break;
      case 4:
      // One keyword text serves both kinds, so a template with both gets it twice.
      case 5:
        FOperator.WriteTextKind(kind, Keywords);
        break;
      // Each kind in the writing order that is not a text kind counts as an author kind. A new
      // text kind needs a case of its own above.
      default:
        FOperator.WriteAuthorKind(kind);
        break;
    }
  }
  // Sections are removed only after all values are written, and the empty ones come last.
  FOperator.DeleteUncheckedSections(Sections);
  FOperator.DeleteEmptySections();
}

// ----- entry points ---------------------------------------------------------------------------

bool IsTemplateDocument(IWordDocument& document) {
  const TRef<IWordVariables> variables = document.Variables();
  const int32_t count = variables->Count();
  // The collection counts from 1. The try stands inside the loop, so one unreadable variable does
  // not keep the later ones from being looked at.
  for (int32_t i = 1; i <= count; ++i) {
    try {
      const TRef<IWordVariable> variable = variables->Item(i);
      if (variable->Name() == kTemplateTagName && variable->Value() == kTemplateTagValue) {
        return true;
      }
    } catch (const qz::hosts::EOleException&) {
      // A variable the word processor will not show is no tag.
    }
  }
  return false;
}

bool RunDocTemplateWizard(const TTemplateWizardContext& context, HWND owner,
                          const TRef<IWordDocument>& document) {
  // Declared before the wizard and so destroyed after it, as the wizard keeps only a reference to
  // the operator. Without a policy in the context the operator's default constructor is used.
  std::unique_ptr<TTemplateOperater> owned =
      context.Policy ? std::make_unique<TTemplateOperater>(context.Policy)
                     : std::make_unique<TTemplateOperater>();
  TTemplateOperater& templateOperator = *owned;
  // Must come before the dialog is shown, because showing scans this document.
  templateOperator.SetDocument(document);
  TAddinFrmTmplDocWizard wizard(context, templateOperator);
  wizard.AddinHandle = owner;
  // Showing runs the wizard's own show handler, which stands in for the dialog base's: the
  // wizard is not owned by the owner window. OK saves the known authors (ApplySettings).
  if (context.Dialogs.UI.ShowDialog(TAddinFrmTmplDocWizard::kKind, wizard, kNoWindow) !=
      qz::hosts::mrOk) {
    // Any result but OK ends here, before anything is written into the document.
    return false;
  }
  wizard.WriteDocument();
  return true;
}

void OnTemplateDocument(const TTemplateWizardContext& context, const TRef<IWordDocument>& document) {
  // The null check has to come first, since the tag test dereferences the document.
  if (!document || !IsTemplateDocument(*document)) return;
  if (!RunDocTemplateWizard(context, ForegroundWindow(), document)) {
    // Reached only when the wizard ends without OK; an exception from the run passes by and leaves
    // the document open.
    document->Close(wdDoNotSaveChanges);
  }
}

TTemplateWizardContext TemplateWizardContext(TAddinDialogContext& dialogs) {
  // The address is left empty and the policy null, so the MeSH button uses the built-in address
  // and the operator its default. The authors are held by reference, so an edit in the wizard
  // changes the shared settings object.
  return {dialogs, TemplateInfoConfig(), {}};
}

}  // namespace qz::addin
