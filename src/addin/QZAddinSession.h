// What the add-in object and its commands need of a document's session (the document model of
// citations, bibliography, report and groups with its formatting operations) and of the manager
// that keeps one session per open document. The document session implements it; the front ends
// and the executer stand on this alone, so each is tested with a recording session.
#pragma once

#include <memory>
#include <vector>

#include "addin/QZOleAddinClasses.h"
#include "addin/ui/QZAddinFrmBase.h"
#include "hosts/mainapp/QZHostIntf.h"
#include "hosts/word/WordObjectModel.h"

namespace qz::addin {

class IQZDocSession {
 public:
  virtual ~IQZDocSession() = default;

  // The editor document; nullptr for a session without one.
  virtual TQZOleDoc* OleDoc() = 0;
  // The slot of the document for the main application's interface.
  virtual std::shared_ptr<qz::hosts::mainapp::IQZInternals>& HostSlot() = 0;

  // Start of a command.
  virtual void NewSession() = 0;
  // Loads the style of that name (reload forced when force is set).
  virtual void LoadStyle(const WideString& styleName, bool force) = 0;
  // The style the session formats with.
  virtual WideString StyleName() = 0;

  virtual void OleInsertCitation(const WideString& referencesXml, const WideString& databaseID) = 0;
  virtual void OleInsertComment(const WideString& referencesXml, const WideString& databaseID,
                                const WideString& text) = 0;
  virtual void OleFormat() = 0;
  virtual void OleSwitchStyle(const WideString& styleName) = 0;
  virtual void OleUpdate() = 0;
  // From the bibliography entry at the cursor back to a citation of that reference.
  virtual void OleLocateCitation() = 0;
  // The next citation of the reference (braced UID); false when there is none.
  virtual bool OleLocateNext(const WideString& uid, bool fromTop) = 0;
  // Forgets the citations of the deleted fields and reformats (instant formatting).
  virtual void OleDeleteFields(const std::vector<WideString>& fieldIDs) = 0;

  // Whether the current style supports comments (the comment format manager's decision), and
  // whether its comment layer makes footnotes.
  virtual bool CommentsEnabled() = 0;
  virtual bool CommentsGenerateFootnotes() = 0;

  // The citation (or comment) of the field: the reference the user means, as the locate
  // commands choose it: the only reference of a citation of one group of one, else the one
  // picked from its groups (the picker runs on the context); empty when there is none or the user cancelled.
  virtual WideString ChooseReference(TQZOleField& field, TAddinDialogContext& context) = 0;
  // The edit of the citation (or comment) of the field through its dialog, with everything OK
  // or cancel does to the document. The field object may be taken by the citation.
  virtual void EditCitation(std::unique_ptr<TQZOleField>& field, TAddinDialogContext& context) = 0;
  // The session as the settings dialogs (Format, Preferences, Unformat) work on it.
  virtual IAddinDocument* DialogDocument() = 0;
};

class IQZDocSessions {
 public:
  virtual ~IQZDocSessions() = default;
  // The session of the document, made on first use.
  virtual IQZDocSession* GetItems(const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& doc) = 0;
  // Drops the sessions whose documents are no longer valid, or all.
  virtual void Purge() = 0;
  virtual void Clear() = 0;
  virtual int Count() = 0;
  virtual void SetLiveFormat(bool value) = 0;
  virtual bool LiveFormat() = 0;
};

}  // namespace qz::addin
