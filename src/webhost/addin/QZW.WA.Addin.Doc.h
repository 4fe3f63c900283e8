// One editor document in the web host's model: its output style, its reference and comment
// format systems, and every user-level operation of a command on it (insert, format, unformat,
// update, delete, locate, switch style, remove the fields). Every operation that changes the
// document brackets its editor updates, so the bracket, the saved cursor place and the
// field-removal flag are restored also when it raises.
#pragma once

#include <memory>
#include <vector>

#include "model/QZStyleClasses.h"
#include "webhost/addin/QZW.WA.Addin.BaseApp.h"
#include "webhost/addin/QZW.WA.Addin.FormatSystem.h"

namespace qzw::wa::addin {

// The style class of the documents: a document reloads its style itself, by the file's time,
// so the style never watches its file.
class TFmtStyleConfigFile : public ::qz::TStyleConfigFile {
 public:
  bool WatchForReload() const override { return false; }
};

inline constexpr ::qz::WideStringView kDefaultStyleName = u"Author-Date";
inline constexpr ::qz::WideStringView kSubDocumentsLocked =
    u"You can not modify the main document while some subdocuments are locked, may be they are "
    u"opened or not expanded.";

class TQZDocument : public TFormatable, public IFormatSystemEnvironment {
 public:
  // The document takes the editor document over; owner is borrowed.
  TQZDocument(TQZBaseApplication* owner, std::unique_ptr<oleaddin::TQZOleDocument> oleDoc);
  ~TQZDocument() override;
  TQZDocument(const TQZDocument&) = delete;
  TQZDocument& operator=(const TQZDocument&) = delete;

  // Opens a command session; the caller holds the answer for the length of the command.
  oleaddin::TOleSession NewSession();
  // The named style (empty: the current one) loaded when it changed on disk or is another
  // style; a name no style file has falls back to the system's "Author-Date"; a missing file
  // keeps the current style. With updateOleDoc the name is stored in the document.
  void LoadStyle(const WideString& styleName, bool updateOleDoc);
  void OleInsertCitation(TFmtReferences& references);
  void OleInsertComment(TFmtReferences& references, const WideString& comment);
  void OleFormat();
  void OleUnformat();
  void OleUpdate();
  void OleRemoveFields();
  void OleSwitchStyle(const WideString& styleName);
  void OleDeleteCitation(TCitation* citation);
  // From the bibliography entry at the cursor back to a citation of its reference.
  void OleLocateCitation();
  // The next citation field of the reference, from the top or after the field at the cursor;
  // reference citations first, then comments from the same position.
  bool OleLocateNext(const ::qz::TGUID& uid, bool fromTop);
  // Whether the field's data cite the reference (its element pattern, not a parse).
  static bool FieldCitesReference(TQZOleField& field, const ::qz::TGUID& uid);

  // ----- IFormatSystemEnvironment
  bool GetEnumerated() override { return FEnumerated; }
  bool GetLiveFormat() override;
  oleaddin::TQZOleDocument* GetOleDoc() override { return FOleDoc.get(); }
  ::qz::TStyleConfigFile* GetStyle() override { return FStyle.get(); }
  void SetCitationUpdating(bool value) override;
  void Enumerate(bool force) override;
  void FullFormatDocument() override { OleFormat(); }
  IProgress* GetProgress() override;
  void BrokenCitationDetected(TCitation* citation) override;
  host::IHostManager* GetHostManager() override;
  oleaddin::IQZOleEditorInfo* GetOleEditorInfo() { return FOleDoc.get(); }

  // ----- TFormatable
  bool DoFormat() override;
  void DoOutput() override;

  TFormatSystem& CommentSys() noexcept { return *FCommentSys; }
  TFormatSystem& RefSys() noexcept { return *FRefSys; }
  oleaddin::TQZOleDocument* OleDoc() const noexcept { return FOleDoc.get(); }
  TQZBaseApplication* Owner() const noexcept { return FOwner; }
  ::qz::TStyleConfigFile& Style() noexcept { return *FStyle; }

 private:
  // The citation kind's insertion: enumerate, check, insert (when anything is left to insert),
  // format what the insertion touched, and put the cursor behind the new citation.
  void InsertIntoSystem(TFmtReferences& references, TFormatSystem& system, const WideString& param);
  // True without broken citations; otherwise asks, may list them, and ends the command.
  bool CheckBrokenCitations();
  void ShowProblemCitations();
  // Both systems rebuilt from the enumerated fields.
  void RebuildSystems();
  // True (after the information box) while subdocuments are locked.
  bool SubDocumentsLocked(bool warning);
  TCitation* FindCitationByCode(TFormatSystem& system, const WideString& code);

  TQZBaseApplication* FOwner;
  // First, so it goes last: the format systems' fields belong to it.
  std::unique_ptr<oleaddin::TQZOleDocument> FOleDoc;
  std::unique_ptr<::qz::TStyleConfigFile> FStyle;
  ::qz::TDateTime FStyleLastWrite = 0;
  std::unique_ptr<TFormatSystem> FCommentSys;
  std::unique_ptr<TFormatSystem> FRefSys;
  bool FEnumerated = false;
  bool FEnumeratedWithinSession = false;
  bool FHasBrokenCitation = false;
  std::vector<TCitation*> FBrokenCitations;
};

}  // namespace qzw::wa::addin
