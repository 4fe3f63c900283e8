#include "addin/wizard/QZAddinFrmTmplAuthorEditor.h"

namespace qz::addin {

TAddinFrmTmplAuthorEditor::TAddinFrmTmplAuthorEditor(TQZConfigTemplateInfo& config,
                                                     TQZTemplateAuthor* author)
    : FConfig(config), FAuthor(author) {}

void TAddinFrmTmplAuthorEditor::LoadSettings() {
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
  FConfig.Save();
}

bool ShowAuthorEditor(qz::hosts::IUserInterface& ui, HWND owner, TQZTemplateAuthor* author,
                      TQZConfigTemplateInfo& config) {
  TAddinFrmTmplAuthorEditor editor(config, author);
  editor.AddinHandle = owner;
  editor.LoadSettings();
  if (ui.ShowDialog(TAddinFrmTmplAuthorEditor::kKind, editor, owner) != qz::hosts::mrOk) {
    return false;
  }
  editor.ApplySettings();
  return true;
}

}  // namespace qz::addin
