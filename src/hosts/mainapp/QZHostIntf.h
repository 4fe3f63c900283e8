// The main application's automation contract as its clients see it: the object registered
// under the ProgID "Bibrix.QZHost2" (IQZHost), its internal interface (IQZInternals) with the
// library services, and the program object with the folder chooser, the style chooser and the
// main window. The classic add-in calls these interfaces early bound; the same objects answer
// late-bound calls by the member names in the comments, which is how the web add-in host calls
// them.
//
// Every method is a safe call: it answers a failure result carrying the main application's
// message rather than raising, and the caller raises it in the command that called
// (OleCheck). Texts of references are the items XML ("References", one "Item" each).
#pragma once

#include <cstdint>
#include <memory>

#include "hosts/ComObjects.h"
#include "platform/PlatformTypes.h"

namespace qz::hosts::mainapp {

using namespace ::platform;

inline constexpr qz::WideStringView kQZHostProgID = u"Bibrix.QZHost2";
// The class the ProgID names in the stand-in's registration.
inline constexpr TCLSID CLASS_QZHost2 = GUIDOf(u"{5E0B7F52-8C1D-4B7A-A0E4-2F6C9D3B1A77}");

inline constexpr TIID IID_IQZHost = GUIDOf(u"{D885BA6A-5BEF-49FC-B24D-794247F40992}");
inline constexpr TIID IID_IQZInternals = GUIDOf(u"{3C5195CE-163E-4ECD-829C-42F127657D4F}");
inline constexpr TIID IID_IQZFolder = GUIDOf(u"{1C962CA6-0A01-40F7-B49E-034C56D490A0}");

// The answer of FindSpecReference when nothing matches.
inline constexpr qz::WideStringView kNoReferencesXML = u"<References></References>\n";
// The year that, with empty author and title, asks FindSpecReference for a library instead.
inline constexpr int32_t kAskLibraryYear = -9999;
// The editor name the classic add-in gives the search window.
inline constexpr qz::WideStringView kEditorNameWord = u"MSWord";

// A folder of the library; clients only pass it back to AddReferencesToFolder.
class IQZFolder : public virtual IComObject {
 public:
};

// The main window. Late bound: "Show", "Close", property "Active".
class IQZMainForm : public virtual IComObject {
 public:
  // Shows the main window; unused is not read by anyone.
  virtual TComResult Show(TVariant& unused) noexcept = 0;
  // Closes the application.
  virtual TComResult Close() noexcept = 0;
  virtual TComResult SetActive(bool active) noexcept = 0;
};

// The style chooser. Late bound: "SelectStyle".
class IQZConfigService : public virtual IComObject {
 public:
  // The chosen style's name; empty when the user cancels.
  virtual TComResult SelectStyle(qz::WideString& styleName) noexcept = 0;
};

// Late bound: "ConfigService".
class IQZServices : public virtual IComObject {
 public:
  virtual TComResult ConfigService(std::shared_ptr<IQZConfigService>& service) noexcept = 0;
};

// The library's user interface. Late bound: "SelectFolder".
class IQZLibraryUI : public virtual IComObject {
 public:
  // Lets the user choose a folder under the caption; reserved is 0. Nothing when cancelled.
  virtual TComResult SelectFolder(const qz::WideString& caption, int32_t reserved,
                                  std::shared_ptr<IQZFolder>& folder) noexcept = 0;
};

// The program object. Late bound: "Library", "Services", "MainForm".
class IQZProgram : public virtual IComObject {
 public:
  virtual TComResult Library(std::shared_ptr<IQZLibraryUI>& library) noexcept = 0;
  virtual TComResult Services(std::shared_ptr<IQZServices>& services) noexcept = 0;
  virtual TComResult MainForm(std::shared_ptr<IQZMainForm>& form) noexcept = 0;
};

// The library services, in the order of the interface (the places the add-in never calls are
// left out). The late-bound names are the methods' own.
class IQZInternals : public virtual IComObject {
 public:
  // 1: the selected references.
  virtual TComResult GetSelectedReferences(qz::WideString& xml) noexcept = 0;
  // 2: adds the references of xml to folder (option -1 or 0) and answers them again, in the
  // same order, as the library stores them (with its IDs and UIDs), the library's database ID
  // and whether it worked.
  virtual TComResult AddReferencesToFolder(qz::WideString& xml, qz::WideString& dbID,
                                           int32_t option, const std::shared_ptr<IQZFolder>& folder,
                                           bool& success) noexcept = 0;
  // 3.
  virtual TComResult RefSelectionCount(int32_t& count) noexcept = 0;
  // 4: the search window, over the window given, for the editor named.
  virtual TComResult SearchReferences(HWND window, const qz::WideString& editorName) noexcept = 0;
  // 5: the reference of that UID in that database, or none (empty xml); the database ID comes
  // back changed when the reference was found in another one.
  virtual TComResult UpdateReference(qz::WideString& dbID, const qz::WideString& uid,
                                     qz::WideString& xml) noexcept = 0;
  // 6: a selected note as RTF (index 0: the first); empty when there is none.
  virtual TComResult GetNoteRTF(int32_t index, qz::WideString& rtf) noexcept = 0;
  // 8.
  virtual TComResult NoteSelectionCount(int32_t& count) noexcept = 0;
  // 9: the main window placed at x with that width and height.
  virtual TComResult PlaceMainWindow(int32_t x, int32_t width, int32_t height) noexcept = 0;
  // 10: the value of a field of the reference with that ID.
  virtual TComResult GetReferenceField(const qz::WideString& dbID, int32_t refID,
                                       const qz::WideString& fieldName,
                                       qz::WideString& value) noexcept = 0;
  // 13: the references that match, kNoReferencesXML when none; with empty author and title and
  // year kAskLibraryYear the answer is the database ID of a library the user chooses.
  virtual TComResult FindSpecReference(const qz::WideString& author, const qz::WideString& title,
                                       int32_t year, qz::WideString& xml) noexcept = 0;
  // 14: opens the reference for editing; found and changed tell what happened.
  virtual TComResult EditReference(const qz::WideString& dbID, const qz::WideString& uid,
                                   bool& changed, bool& found) noexcept = 0;
  // 15.
  virtual TComResult CurrentDBID(qz::WideString& dbID) noexcept = 0;
  // 16.
  virtual TComResult OpenDatabase(const qz::WideString& dbID) noexcept = 0;
  // 17: the program object. Late bound: "Host".
  virtual TComResult Host(std::shared_ptr<IQZProgram>& program) noexcept = 0;
};

// The object of "Bibrix.QZHost2". Late bound: property "Internals".
class IQZHost : public virtual IComObject {
 public:
  virtual TComResult Internals(std::shared_ptr<IQZInternals>& internals) noexcept = 0;
};

}  // namespace qz::hosts::mainapp
