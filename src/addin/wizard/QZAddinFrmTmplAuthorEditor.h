// The author editor of the paper-template wizard: ten edits for one author, which OK stores in
// the known-authors file. Opened for a known author, or for a new one that OK appends.
#pragma once

#include "base/QZXBase.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "hosts/UserInterface.h"

namespace qz::addin {

using platform::HWND;
using platform::kNoWindow;

class TAddinFrmTmplAuthorEditor : public qz::hosts::IDialogViewModel {
 public:
  // The kind under which the user-interface service shows it.
  static constexpr WideStringView kKind = u"TAddinFrmTmplAuthorEditor";

  // Edits author, a member of config's authors, or a new author when author is nullptr.
  TAddinFrmTmplAuthorEditor(TQZConfigTemplateInfo& config, TQZTemplateAuthor* author);

  TQZTemplateAuthor* Author() const noexcept { return FAuthor; }
  // The owner window the editor stays above; none when 0.
  HWND AddinHandle = kNoWindow;

  // On show: with an author, the edits take its ten properties.
  void LoadSettings();
  // On OK: without an author a new one is appended to the collection; the ten properties take
  // the edits (the address as the box's whole text); the file is saved. Nothing is checked: an
  // author with every field empty is stored too.
  void ApplySettings();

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

  // The form's texts, translated.
  WideString Caption() const { return Translate(u"Author Editor"); }
  WideString Heading() const { return Translate(u"Author Information"); }

 private:
  TQZConfigTemplateInfo& FConfig;
  TQZTemplateAuthor* FAuthor;
};

// Shows the editor over owner for author (nullptr: a new author of config); true on OK, after
// the editor applied what it holds.
bool ShowAuthorEditor(qz::hosts::IUserInterface& ui, HWND owner, TQZTemplateAuthor* author,
                      TQZConfigTemplateInfo& config);

}  // namespace qz::addin
