// The add-in's object for one open document (TQZDoc) and the list of open documents
// (TQZDocManager). A document owns its editor document, its output style and its two format
// managers (references, comments) and offers what the commands run on it: insert a citation or
// a comment, format, switch style, unformat, remove field codes, update references from the
// library, export them to it, locate citations and bibliography entries, delete citations.
// Every operation runs on the word processor's thread inside the session its command opened.
//
// Services come through the manager's context: the add-in settings, the user-interface service
// (beeps) and the style folders; message boxes through the platform services.
//
// Style names that come from a document, a command field or the recent list are outside input:
// a name that is not a plain file name counts as no such style.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "addin/QZAddinClasses.h"
#include "addin/QZOleAddinClasses.h"
#include "addin/doc/QZAddinFormatManagers.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "hosts/UserInterface.h"
#include "hosts/mainapp/QZHostIntf.h"
#include "model/QZStyleClasses.h"

namespace qz::addin {

class TQZDocManager;

// The style the documents use when nothing else is chosen.
inline constexpr WideStringView kDefaultStyleName = u"Author-Date";

// An output style that a document loads for itself: it is not watched for changes on disk; the
// document compares file times instead.
class TFmtStyleConfigFile : public TStyleConfigFile {
 public:
  using TStyleConfigFile::TStyleConfigFile;
};

// The services the documents use.
struct TQZDocContext {
  TQZConfigAddinUser& Settings;
  qz::hosts::IUserInterface& UI;
};

class TQZDoc : public TFormatableQZAddinObject {
 public:
  TQZDoc(std::unique_ptr<TQZOleDoc> oleDoc, TQZDocManager& manager);
  ~TQZDoc() override;

  // Clears the session marks, the editor document's NewSession and, with instant formatting
  // on, both format managers' NewSession.
  void NewSession();
  // Once per session: the editor document's fields enumerated again when forced, with instant
  // formatting off, or the first time; then both kinds rebuilt.
  void Enumerate(bool force);
  // When the last rebuild met a citation without data: the Yes/No/Cancel question. Yes shows
  // the problem citations and aborts; Cancel aborts; No goes on.
  void CheckBrokenCitations();
  // The first problem citation selected, the first five listed with their pages, "more" after.
  void ShowProblemCitations();
  // Loads the named style (empty: the loaded one again) when its file changed, or the default
  // style when there is no file of that name.
  void LoadStyle(const WideString& styleName, bool updateDocument);

  void OleInsertCitation(const WideString& referencesXML, const WideString& dbID);
  void OleInsertComment(const WideString& referencesXML, const WideString& dbID,
                        const WideString& comment);
  void OleFormat();
  void OleSwitchStyle(const WideString& styleName);
  void OleUnformat();
  void OleUpdate();
  void OleRemoveFields();
  void OleExport();
  void OleLocateCitation();
  bool OleLocateNext(const TGUID& uid, bool fromTop);
  void OleDeleteCitation(TCitation& citation);
  void OleDeleteFields(const std::vector<WideString>& fieldIDs);
  bool LoadInsertReferences(TFmtReferences& list, const WideString& xml, const WideString& dbID);

  bool DoFormat() override;
  void DoOutput() override;

  // Whether the field's stored data name the reference (a text search, no parsing).
  static bool FieldDataCitesReference(TQZOleField& field, const TGUID& uid);

  TFormatManager& RefMgr() noexcept { return *FRefMgr; }
  TFormatManager& CommentMgr() noexcept { return *FCommentMgr; }
  TQZDocManager& DocMgr() const noexcept { return FDocMgr; }
  TQZOleDoc& OleDoc() const noexcept { return *FOleDoc; }
  TStyleConfigFile* Style() const noexcept { return FStyle.get(); }
  const WideString& StyleName() const noexcept { return FStyleName; }
  const std::shared_ptr<qz::hosts::mainapp::IQZInternals>& QZHost() const noexcept {
    return FQZHost;
  }
  // The slot GetHostInternals fills.
  std::shared_ptr<qz::hosts::mainapp::IQZInternals>& QZHostSlot() noexcept { return FQZHost; }
  void SetQZHost(std::shared_ptr<qz::hosts::mainapp::IQZInternals> host) {
    FQZHost = std::move(host);
  }
  bool Enumerated() const noexcept { return FEnumerated; }
  bool EnumeratedWithinSession() const noexcept { return FEnumeratedWithinSession; }
  bool HasBrokenCitation() const noexcept { return FHasBrokenCitation; }
  void SetHasBrokenCitation(bool value) noexcept { FHasBrokenCitation = value; }
  bool LiveFormat() const;
  const TQZDocContext& Context() const;

 private:
  void AfterEnumerateAll();
  void InsertReferences(const WideString& xml, const WideString& dbID, TFormatManager& manager,
                        const WideString& comment);
  // True (and the box shown) when subdocuments are locked.
  bool SubDocumentsLocked(bool warning);

  TQZDocManager& FDocMgr;
  std::unique_ptr<TQZOleDoc> FOleDoc;
  std::unique_ptr<TStyleConfigFile> FStyle;
  std::filesystem::file_time_type FStyleLastWrite{};
  WideString FStyleFileName;
  // The name of the loaded style; empty before one is loaded.
  WideString FStyleName;
  std::unique_ptr<TFormatManager> FCommentMgr;
  std::unique_ptr<TFormatManager> FRefMgr;
  std::shared_ptr<qz::hosts::mainapp::IQZInternals> FQZHost;
  bool FEnumerated = false;
  bool FEnumeratedWithinSession = false;
  bool FHasBrokenCitation = false;
};

class TQZDocManager {
 public:
  // editorInfo: the description of the editor whose documents are managed.
  TQZDocManager(std::shared_ptr<const TQZOleEditorInfo> editorInfo, TQZDocContext context);
  virtual ~TQZDocManager();
  TQZDocManager(const TQZDocManager&) = delete;
  TQZDocManager& operator=(const TQZDocManager&) = delete;

  virtual std::unique_ptr<TQZDoc> CreateDocument(std::unique_ptr<TQZOleDoc> oleDoc);

  // The document of the editor's document object (IDs compared without regard to case; a
  // document whose ID cannot be read counts as no match); added when not listed.
  TQZDoc& GetItems(const TOleWorker& worker);
  TQZDoc& Add(const TOleWorker& worker);
  void Delete(int32_t position);
  void Delete(const WideString& documentID);
  // Deletes, from the last to the first, every document whose editor document is gone.
  void Purge();
  void Clear();
  int32_t Count() const noexcept { return static_cast<int32_t>(FDocList.size()); }
  TQZDoc& Items(int32_t position) const { return *FDocList.at(static_cast<size_t>(position)); }

  // The data of a field that another open document holds; empty while a request or an
  // insertion runs (nested requests answer empty instead of recursing).
  WideString RequireCrossDocFieldData(TQZOleDoc& requester, const WideString& fieldID);

  bool LiveFormat() const noexcept { return FLiveFormat; }
  void SetLiveFormat(bool value) noexcept { FLiveFormat = value; }
  bool Updating() const noexcept { return FUpdating; }
  void SetUpdating(bool value) noexcept { FUpdating = value; }
  const TQZDocContext& Context() const noexcept { return FContext; }
  const std::shared_ptr<const TQZOleEditorInfo>& EditorInfo() const noexcept {
    return FEditorInfo;
  }

 private:
  std::shared_ptr<const TQZOleEditorInfo> FEditorInfo;
  TQZDocContext FContext;
  std::vector<std::unique_ptr<TQZDoc>> FDocList;
  bool FLiveFormat = true;
  bool FUpdating = false;
};

}  // namespace qz::addin
