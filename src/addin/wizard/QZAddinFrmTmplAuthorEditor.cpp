/*
 * Edits one author through ten text fields driven by a single table, which links each control's
 * id, label and place to a field of the form. LoadSettings copies the author into the fields,
 * SetText changes them by control id, and ApplySettings copies them back and saves the
 * configuration. Until then the author and the configuration stay untouched, so a cancelled form
 * has nothing to undo.
 */
#include "addin/wizard/QZAddinFrmTmplAuthorEditor.h"

namespace qz::addin {

using namespace qz::hosts;

namespace {

struct TEditInfo {
  WideStringView Id;
  WideStringView Caption;
  // A pointer to member, so one shared table serves every form object; it yields a string only
  // when applied to a form, as in this->*e.Field.
  WideString TAddinFrmTmplAuthorEditor::*Field;
  TRect Bounds;
};

// The edits in the form's order: the name group, then the contact group.
const TEditInfo kEdits[] = {
    {u"edtFirst", u"First:", &TAddinFrmTmplAuthorEditor::First, {80, 60, 220, 81}},
    {u"edtMI", u"M.I.", &TAddinFrmTmplAuthorEditor::MI, {280, 60, 330, 81}},
    {u"edtLast", u"Last:", &TAddinFrmTmplAuthorEditor::Last, {80, 87, 420, 108}},
    {u"edtTitle", u"Title:", &TAddinFrmTmplAuthorEditor::Title, {80, 114, 220, 135}},
    {u"edtDegree", u"Degree:", &TAddinFrmTmplAuthorEditor::Degree, {280, 114, 420, 135}},
    {u"edtAfflication", u"Afflication:", &TAddinFrmTmplAuthorEditor::Afflication,
     {80, 175, 420, 196}},
    {u"memAddress", u"Address:", &TAddinFrmTmplAuthorEditor::Address, {80, 202, 420, 262}},
    {u"edtTelephone", u"Telephone:", &TAddinFrmTmplAuthorEditor::Telephone, {80, 268, 420, 289}},
    {u"edtFax", u"Fax:", &TAddinFrmTmplAuthorEditor::Fax, {80, 295, 420, 316}},
    {u"edtEMail", u"E-Mail:", &TAddinFrmTmplAuthorEditor::EMail, {80, 322, 420, 343}},
};

}  // namespace

TAddinFrmTmplAuthorEditor::TAddinFrmTmplAuthorEditor(TAddinDialogContext& context,
                                                     TQZConfigTemplateInfo& config,
                                                     TQZTemplateAuthor* author)
    : TAddinFrmBase(context, WideString(kKind), u"Author Editor"),
      FConfig(config),
      FAuthor(author) {
  // By now FConfig and FAuthor are set and virtual calls reach this class's overrides; neither is
  // true while the base constructor runs.
  InitForm();
}

void TAddinFrmTmplAuthorEditor::LoadSettings() {
  // For a new author the fields keep their initial empty strings.
  if (FAuthor == nullptr) return;
  First = FAuthor->FirstName();
  MI = FAuthor->MidName();
  Last = FAuthor->LastName();
  Title = FAuthor->Title();
  Degree = FAuthor->Degree();
  Afflication = FAuthor->Affiliation();
  Address = FAuthor->Address();
  Telephone = FAuthor->TeleNumber();
  Fax = FAuthor->Fax();
  EMail = FAuthor->EMail();
}

void TAddinFrmTmplAuthorEditor::ApplySettings() {
  // The new author is created only here and then remembered, so applying again changes the same
  // entry and does not append another.
  if (FAuthor == nullptr) FAuthor = &FConfig.TemplateAuthors().Add();
  FAuthor->SetFirstName(First);
  FAuthor->SetMidName(MI);
  FAuthor->SetLastName(Last);
  FAuthor->SetTitle(Title);
  FAuthor->SetDegree(Degree);
  FAuthor->SetAffiliation(Afflication);
  FAuthor->SetAddress(Address);
  FAuthor->SetTeleNumber(Telephone);
  FAuthor->SetFax(Fax);
  FAuthor->SetEMail(EMail);
  // Saves the whole configuration, so it must follow the last setter.
  FConfig.Save();
}

// Returns the field itself for writing, or nullptr when the id is not in the table.
WideString* TAddinFrmTmplAuthorEditor::Edit(WideStringView id) {
  for (const TEditInfo& e : kEdits) {
    if (e.Id == id) return &(this->*e.Field);
  }
  return nullptr;
}

bool TAddinFrmTmplAuthorEditor::SetText(WideStringView id, WideStringView text) {
  WideString* edit = Edit(id);
  if (edit == nullptr) return false;
  *edit = WideString(text);
  return true;
}

void TAddinFrmTmplAuthorEditor::AddControls(std::vector<TDialogControl>& controls) {
  controls.push_back({.Id = u"lblHeading",
                      .Kind = dckLabel,
                      .Caption = Translate(u"Author Information"),
                      .Bounds = {16, 12, 420, 30}});
  controls.push_back({.Id = u"grpName",
                      .Kind = dckGroup,
                      .Caption = Translate(u"Name:"),
                      .Bounds = {8, 40, 434, 148}});
  for (const TEditInfo& e : kEdits) {
    // The contact frame goes in just before its first edit, which gives the order heading, name
    // frame, five edits, contact frame, five edits. The id must match the table's spelling, or the
    // frame is never added.
    if (e.Id == u"edtAfflication") {
      controls.push_back({.Id = u"grpContact",
                          .Kind = dckGroup,
                          .Caption = Translate(u"Contact Info:"),
                          .Bounds = {8, 155, 434, 356}});
    }
    // The value is copied from the field at this moment, so controls built earlier do not follow
    // later edits.
    controls.push_back({.Id = WideString(e.Id),
                        .Kind = dckEdit,
                        .Caption = Translate(e.Caption),
                        .Value = this->*e.Field,
                        .Bounds = e.Bounds});
  }
}

bool ShowAuthorEditor(TAddinDialogContext& context, HWND owner, TQZTemplateAuthor* author,
                      TQZConfigTemplateInfo& config) {
  // The form's constructor takes config before author, the reverse of this function's order.
  return TAddinFrmBase::ShowForm<TAddinFrmTmplAuthorEditor>(context, owner, nullptr, config,
                                                            author);
}

}  // namespace qz::addin
