// The author editor of the paper-template wizard: ten edits for one author, which OK stores in
// the known-authors file. Opened for a known author, or for a new one that OK appends. Its
// controls: the edits "edtFirst", "edtMI", "edtLast", "edtTitle", "edtDegree",
// "edtAfflication", "memAddress", "edtTelephone", "edtFax", "edtEMail", and the base's buttons.
#pragma once

#include "addin/ui/QZAddinFrmBase.h"
#include "base/QZXBase.h"
#include "foundation/addin/QZAddinConfigClasses.h"

namespace qz::addin {

using platform::HWND;
using platform::kNoWindow;

class TAddinFrmTmplAuthorEditor : public TAddinFrmBase {
 public:
  // The kind under which the user-interface service shows it.
  static constexpr WideStringView kKind = u"TAddinFrmTmplAuthorEditor";

  // Edits author, a member of config's authors, or a new author when author is nullptr.
  TAddinFrmTmplAuthorEditor(TAddinDialogContext& context, TQZConfigTemplateInfo& config,
                            TQZTemplateAuthor* author);

  TQZTemplateAuthor* Author() const noexcept { return FAuthor; }

  // On show: with an author, the edits take its ten properties.
  void LoadSettings() override;
  // On OK: without an author a new one is appended to the collection; the ten properties take
  // the edits (the address as the box's whole text); the file is saved. Nothing is checked: an
  // author with every field empty is stored too.
  void ApplySettings() override;
  bool SetText(WideStringView id, WideStringView text) override;

  // The edits, named as the form labels them.
  WideString First;        // "First:"        FirstName
  WideString MI;           // "M.I."          MidName
  WideString Last;         // "Last:"         LastName
  WideString Title;        // "Title:"        Title
  WideString Degree;       // "Degree:"       Degree
  WideString Afflication;  // "Afflication:"  Affiliation
  WideString Address;      // "Address:"      Address (several lines)
  WideString Telephone;    // "Telephone:"    TeleNumber
  WideString Fax;          // "Fax:"          Fax
  WideString EMail;        // "E-Mail:"       EMail

 protected:
  void AddControls(std::vector<TDialogControl>& controls) override;

 private:
  WideString* Edit(WideStringView id);

  TQZConfigTemplateInfo& FConfig;
  TQZTemplateAuthor* FAuthor;
};

// Shows the editor over owner for author (nullptr: a new author of config); true on OK, after
// the editor applied what it holds.
bool ShowAuthorEditor(TAddinDialogContext& context, HWND owner, TQZTemplateAuthor* author,
                      TQZConfigTemplateInfo& config);

}  // namespace qz::addin
