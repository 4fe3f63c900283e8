/*
 * Serves the automation objects of a reference manager from an in-memory library and logs the
 * calls clients make. A client begins at the class factory, which starts a run and hands out the
 * host object; that object leads to the internals and from there to the program, its forms and
 * services. Methods go through Call, which takes FLock, applies arranged rejections and failures,
 * then runs the method's body. Dialogs are answered from queues filled beforehand. FLock guards
 * the library and the run state, FLogLock the log and window state that the instance port's thread
 * also reaches; where both are held, FLock is taken first.
 */
#include "hosts/mainapp/MainApplication.h"

#include <algorithm>
#include <initializer_list>

#include "foundation/text/QZXUtils.h"
#include "hosts/ComMessageFilter.h"

namespace qz::hosts::mainapp {

using qz::TReference;
using qz::WideString;
using qz::WideStringView;

namespace {

// The line of one argument in the call log.
WideString QuotedText(WideStringView text) { return u"\"" + WideString(text) + u"\""; }
WideString Number(int64_t value) { return qz::IntToStr(value); }
WideString Flag(bool value) { return value ? u"True" : u"False"; }

// Joins the arguments in the order given: PlaceMainWindow with 0, 800 and 600 becomes
// PlaceMainWindow(0, 800, 600).
WideString CallLine(WideStringView member, std::initializer_list<WideString> args) {
  WideString line(member);
  line += u"(";
  bool first = true;
  for (const WideString& arg : args) {
    if (!first) line += u", ";
    line += arg;
    first = false;
  }
  return line + u")";
}

// Used both when the application is gone and when the object belongs to a run that has ended, so a
// client sees one error for the two cases.
EOleSysError Disconnected() {
  return EOleSysError(u"The object invoked has disconnected from its clients.", RPC_E_DISCONNECTED);
}

// A UID text as the library compares it; nothing for a text that is no braced GUID.
std::optional<qz::TGUID> UIDOf(WideStringView text) {
  // Only a conversion error counts as no UID; other exceptions go on to the caller.
  try {
    return qz::WideStringToGUID(text);
  } catch (const qz::EConvertError&) {
    return std::nullopt;
  }
}

// The object a variant holds as the interface I; nullptr for none.
template <class I>
std::shared_ptr<I> ObjectAs(const TVariant& value) {
  return std::dynamic_pointer_cast<I>(value.AsObject());
}

// Crosses from the interface a method returned to the dispatch interface that a variant carries; a
// null pointer stays null.
TVariant AsVariant(const std::shared_ptr<IComObject>& object) {
  return TVariant(std::dynamic_pointer_cast<IDispatchObject>(object));
}

}  // namespace

// ----- the objects clients hold ----------------------------------------------------------------

// Every object of one run of the application: its calls run under the application's lock,
// are logged, fail as arranged, and fail as disconnected once that run has ended.
class TMainAppObject : public TAutoObject {
 public:
  // The reference to the application is weak: a client holding an object does not keep the
  // application alive, and the application's own FHostObject forms no cycle with it. run is the
  // value of FRun when the object was made.
  TMainAppObject(WideString className, std::weak_ptr<TMainApplication> app, uint64_t run)
      : TAutoObject(std::move(className)), FApp(std::move(app)), FRun(run) {}

 protected:
  // line is the text for the log, member the key under which FailCall arranges a failure. Errors
  // are thrown inside SafeCall, which turns them into the result. The body runs last and with
  // FLock held, so it must use the Locked forms of the application's methods, and on a rejected or
  // failed call the caller's out values stay as they were.
  template <class Body>
  TComResult Call(WideString line, WideStringView member, Body&& body) noexcept {
    return SafeCall([&] {
      // Declared before the guard so that it is destroyed after it: this may be the last
      // reference, and the mutex must be unlocked before the application that contains it goes
      // away.
      const auto app = FApp.lock();
      if (!app) throw Disconnected();
      std::lock_guard guard(app->FLock);
      // FRunning alone is not enough. An object of run 1 that is used after a stop and a new start
      // finds the application running, but FRun is 2, so it stays disconnected.
      if (!app->FRunning || app->FRun != FRun) throw Disconnected();
      // A positive count is used up by one for each call, so with 2 the next two calls are
      // rejected and the third goes through. A negative count is not reduced and rejects until
      // RejectCalls sets another.
      if (app->FRejectTimes != 0) {
        if (app->FRejectTimes > 0) --app->FRejectTimes;
        app->Log(u"Rejected " + line);
        if (app->FRejectType == SERVERCALL_RETRYLATER) {
          throw EOleSysError(u"The application is busy.", RPC_E_SERVERCALL_RETRYLATER);
        }
        throw EOleSysError(u"Call was rejected by callee.", RPC_E_CALL_REJECTED);
      }
      // Reports messages to the message filter while the call is still in progress and logs each
      // answer. These lines come before the line of the call itself.
      for (int i = 0; i < app->FMessagesWhileCalled; ++i) {
        app->Log(u"MessagePending -> " +
                 Number(NotifyMessagePending(0, PENDINGTYPE_TOPLEVEL)));
      }
      // Logged before the arranged failure is checked, so a call that fails this way still appears
      // in the log as made.
      app->Log(std::move(line));
      app->CheckFailure(member);
      body(*app);
    });
  }

  const std::weak_ptr<TMainApplication>& App() const noexcept { return FApp; }
  uint64_t Run() const noexcept { return FRun; }

 private:
  std::weak_ptr<TMainApplication> FApp;
  uint64_t FRun;
};

// What SelectFolder hands out. It holds the database ID and folder name rather than pointers into
// the library, so AddReferencesToFolder looks both up again when the folder is used.
class TQZFolderObject : public TMainAppObject, public IQZFolder {
 public:
  TQZFolderObject(std::weak_ptr<TMainApplication> app, uint64_t run, WideString dbID,
                  WideString name)
      : TMainAppObject(u"QZFolder", std::move(app), run),
        DatabaseID(std::move(dbID)),
        Name(std::move(name)) {
    AddInterface(IID_IQZFolder);
  }

  const WideString DatabaseID;
  const WideString Name;
};

class TQZMainFormObject : public TMainAppObject, public IQZMainForm {
 public:
  TQZMainFormObject(std::weak_ptr<TMainApplication> app, uint64_t run)
      : TMainAppObject(u"QZMainForm", std::move(app), run) {
    // The late-bound form goes through the virtual method, and OleCheck raises a failed result
    // again. Both forms thus share one path for locking, logging and arranged failures.
    AddMethod(u"Show", 1, [this](const TDispArgs&) {
      TVariant unused;
      OleCheck(Show(unused));
      return unused;
    });
    AddMethod(u"Close", 3, [this](const TDispArgs&) {
      OleCheck(Close());
      return TVariant();
    });
    // The getter is left empty; only setting the property is provided.
    AddProperty(u"Active", 4, {}, [this](const TDispArgs&, const TVariant& value) {
      OleCheck(SetActive(value.AsBoolean()));
    });
  }

  TComResult Show(TVariant& unused) noexcept override {
    return Call(u"Show()", u"Show", [&](TMainApplication& app) {
      // FLock is held already, but the instance port's callback changes the main window under
      // FLogLock alone, so this lock is needed as well.
      std::lock_guard guard(app.FLogLock);
      app.FMainWindow.Visible = true;
      unused = TVariant();
    });
  }
  TComResult Close() noexcept override {
    // Call already holds FLock, hence StopLocked and not Stop. The run ends here, so the next call
    // on this object fails as disconnected.
    return Call(u"Close()", u"Close", [](TMainApplication& app) { app.StopLocked(); });
  }
  TComResult SetActive(bool active) noexcept override {
    return Call(CallLine(u"Active", {Flag(active)}), u"Active", [&](TMainApplication& app) {
      std::lock_guard guard(app.FLogLock);
      app.FMainWindow.Active = active;
    });
  }
};

class TQZConfigServiceObject : public TMainAppObject, public IQZConfigService {
 public:
  TQZConfigServiceObject(std::weak_ptr<TMainApplication> app, uint64_t run)
      : TMainAppObject(u"QZConfigService", std::move(app), run) {
    AddProperty(u"SelectStyle", 4, [this](const TDispArgs&) {
      WideString name;
      OleCheck(SelectStyle(name));
      return TVariant(name);
    });
  }

  TComResult SelectStyle(WideString& styleName) noexcept override {
    return Call(u"SelectStyle()", u"SelectStyle", [&](TMainApplication& app) {
      styleName.clear();
      // With no answer queued the name stays empty and the call still succeeds; otherwise each
      // call uses up one answer, oldest first.
      if (app.StyleAnswers.empty()) return;
      styleName = app.StyleAnswers.front();
      app.StyleAnswers.pop_front();
    });
  }
};

class TQZServicesObject : public TMainAppObject, public IQZServices {
 public:
  TQZServicesObject(std::weak_ptr<TMainApplication> app, uint64_t run)
      : TMainAppObject(u"QZServices", std::move(app), run) {
    AddProperty(u"ConfigService", 2, [this](const TDispArgs&) {
      std::shared_ptr<IQZConfigService> service;
      OleCheck(ConfigService(service));
      return AsVariant(service);
    });
  }

  // Makes a new object for each request and passes on this object's run number, not the
  // application's current one, so everything reached from one host object becomes disconnected
  // together.
  TComResult ConfigService(std::shared_ptr<IQZConfigService>& service) noexcept override {
    return Call(u"ConfigService()", u"ConfigService", [&](TMainApplication&) {
      service = std::make_shared<TQZConfigServiceObject>(App(), Run());
    });
  }
};

class TQZLibraryUIObject : public TMainAppObject, public IQZLibraryUI {
 public:
  TQZLibraryUIObject(std::weak_ptr<TMainApplication> app, uint64_t run)
      : TMainAppObject(u"QZLibraryUI", std::move(app), run) {
    AddMethod(u"SelectFolder", 11, [this](const TDispArgs& args) {
      std::shared_ptr<IQZFolder> folder;
      // The second argument may be left out and is then 0. It is only written to the log.
      OleCheck(SelectFolder(args.Value(0).AsString(), args.Has(1) ? args.Value(1).AsInteger() : 0,
                            folder));
      return AsVariant(folder);
    });
  }

  TComResult SelectFolder(const WideString& caption, int32_t reserved,
                          std::shared_ptr<IQZFolder>& folder) noexcept override {
    return Call(CallLine(u"SelectFolder", {QuotedText(caption), Number(reserved)}), u"SelectFolder",
                [&](TMainApplication& app) {
                  folder = nullptr;
                  if (app.FolderAnswers.empty()) return;
                  // Copied, because pop_front destroys the queued element. An answer without a
                  // value still uses up its place in the queue and gives a null folder, whereas a
                  // name gives a folder of the open database.
                  const std::optional<WideString> answer = app.FolderAnswers.front();
                  app.FolderAnswers.pop_front();
                  if (!answer) return;
                  TMainAppDatabase& database = app.CurrentDatabase();
                  // Called for its side effect: Folder creates the entry when the name is new, so
                  // the folder exists even before a reference is added to it.
                  database.Folder(*answer);
                  folder = std::make_shared<TQZFolderObject>(App(), Run(), database.ID(), *answer);
                });
  }
};

class TQZProgramObject : public TMainAppObject, public IQZProgram {
 public:
  TQZProgramObject(std::weak_ptr<TMainApplication> app, uint64_t run)
      : TMainAppObject(u"QZProgram", std::move(app), run) {
    AddProperty(u"Library", 1, [this](const TDispArgs&) {
      std::shared_ptr<IQZLibraryUI> library;
      OleCheck(Library(library));
      return AsVariant(library);
    });
    AddProperty(u"Services", 2, [this](const TDispArgs&) {
      std::shared_ptr<IQZServices> services;
      OleCheck(Services(services));
      return AsVariant(services);
    });
    AddProperty(u"MainForm", 4, [this](const TDispArgs&) {
      std::shared_ptr<IQZMainForm> form;
      OleCheck(MainForm(form));
      return AsVariant(form);
    });
  }

  TComResult Library(std::shared_ptr<IQZLibraryUI>& library) noexcept override {
    return Call(u"Library()", u"Library", [&](TMainApplication&) {
      library = std::make_shared<TQZLibraryUIObject>(App(), Run());
    });
  }
  TComResult Services(std::shared_ptr<IQZServices>& services) noexcept override {
    return Call(u"Services()", u"Services", [&](TMainApplication&) {
      services = std::make_shared<TQZServicesObject>(App(), Run());
    });
  }
  TComResult MainForm(std::shared_ptr<IQZMainForm>& form) noexcept override {
    return Call(u"MainForm()", u"MainForm", [&](TMainApplication&) {
      form = std::make_shared<TQZMainFormObject>(App(), Run());
    });
  }
};

// The calls that work on the library itself. Where a database, reference or note is not found, the
// lookups answer with empty text or a false flag rather than an error; a missing open database is
// an error only where CurrentDatabase is used.
class TQZInternalsObject : public TMainAppObject, public IQZInternals {
 public:
  TQZInternalsObject(std::weak_ptr<TMainApplication> app, uint64_t run)
      : TMainAppObject(u"QZInternals", std::move(app), run) {
    AddInterface(IID_IQZInternals);
    PublishMembers();
  }

  TComResult GetSelectedReferences(WideString& xml) noexcept override {
    return Call(u"GetSelectedReferences()", u"GetSelectedReferences", [&](TMainApplication& app) {
      xml = ReferencesToXML(app.FLibrary.SelectedReferences());
    });
  }

  TComResult AddReferencesToFolder(WideString& xml, WideString& dbID, int32_t option,
                                   const std::shared_ptr<IQZFolder>& folder,
                                   bool& success) noexcept override {
    // Null both for no folder and for a folder object of another class. The two are told apart
    // below: the first fails with E_POINTER, the second with E_INVALIDARG.
    const auto* target = dynamic_cast<const TQZFolderObject*>(folder.get());
    const WideString folderArg = target ? QuotedText(target->Name) : WideString(u"nil");
    return Call(CallLine(u"AddReferencesToFolder", {QuotedText(xml), Number(option), folderArg}),
                u"AddReferencesToFolder", [&](TMainApplication& app) {
                  success = false;
                  if (!folder) throw EOleSysError(u"No folder was given", E_POINTER);
                  TMainAppDatabase* database =
                      target ? app.FLibrary.FindDatabase(target->DatabaseID) : nullptr;
                  if (database == nullptr) {
                    throw EOleSysError(u"The folder belongs to no library of this application",
                                       E_INVALIDARG);
                  }
                  qz::TReferences given(true, false);
                  given.LoadFromXML(xml, false);
                  std::vector<TReference*> stored;
                  // A database was found, so target is not null from here on. The reference stays
                  // valid during the loop, since Store adds to the references and not to the map
                  // of folders.
                  std::vector<int32_t>& members = database->Folder(target->Name);
                  for (const auto* item : given) {
                    TReference* record = database->Store(dynamic_cast<const TReference&>(*item));
                    // Store answers the existing record for a known UID, so the ID may be in the
                    // folder already. A reference given twice is listed once in the folder but
                    // twice in the answer.
                    if (std::find(members.begin(), members.end(), record->ID()) == members.end()) {
                      members.push_back(record->ID());
                    }
                    stored.push_back(record);
                  }
                  // The answer can be shortened from its end while the library keeps all records:
                  // 5 stored with 2 left out answers 3, and 2 stored with 5 left out answers 0.
                  // The subtraction is signed so that it cannot wrap around.
                  const auto answered = static_cast<size_t>(std::max<int64_t>(
                      0, static_cast<int64_t>(stored.size()) - app.AddedReferencesLeftOut));
                  // Only ever shortens. A negative AddedReferencesLeftOut would make answered
                  // larger than the list, and growing it would add null pointers.
                  if (answered < stored.size()) stored.resize(answered);
                  // xml is input until this point and becomes the answer only now, so a call that
                  // fails earlier leaves the client's text unchanged.
                  xml = ReferencesToXML(stored);
                  dbID = database->ID();
                  success = true;
                });
  }

  // Counts the same list that GetSelectedReferences writes, so a selected ID that the open
  // database does not hold is left out of both.
  TComResult RefSelectionCount(int32_t& count) noexcept override {
    return Call(u"RefSelectionCount()", u"RefSelectionCount", [&](TMainApplication& app) {
      count = static_cast<int32_t>(app.FLibrary.SelectedReferences().size());
    });
  }

  TComResult SearchReferences(HWND window, const WideString& editorName) noexcept override {
    return Call(
        CallLine(u"SearchReferences", {Number(static_cast<int64_t>(window)), QuotedText(editorName)}),
        u"SearchReferences", [&](TMainApplication& app) {
          std::lock_guard guard(app.FLogLock);
          app.FSearchWindow.emplace(window, editorName);
        });
  }

  TComResult UpdateReference(WideString& dbID, const WideString& uid,
                             WideString& xml) noexcept override {
    // The log line is built before the body runs and so shows the database ID the client passed,
    // even when the body replaces it.
    return Call(CallLine(u"UpdateReference", {QuotedText(dbID), QuotedText(uid)}), u"UpdateReference",
                [&](TMainApplication& app) {
                  xml.clear();
                  TReference* record = app.FindReference(dbID, uid);
                  // Falls back to the open database. If the client names A but only the open
                  // database B holds the UID, the record comes from B and dbID is changed to B. If
                  // neither holds it, dbID stays and xml is empty.
                  if (record == nullptr && app.FLibrary.Current() != nullptr) {
                    record = app.FindReference(app.FLibrary.Current()->ID(), uid);
                    if (record != nullptr) dbID = app.FLibrary.Current()->ID();
                  }
                  if (record != nullptr) xml = ReferencesToXML({record});
                });
  }

  TComResult GetNoteRTF(int32_t index, WideString& rtf) noexcept override {
    return Call(CallLine(u"GetNoteRTF", {Number(index)}), u"GetNoteRTF",
                [&](TMainApplication& app) {
                  const auto& notes = app.FLibrary.SelectedNotes;
                  // Valid indexes run from 0 to the number of notes less one. The sign is tested
                  // first, because a negative index cast to size_t would become a huge number.
                  rtf = index >= 0 && static_cast<size_t>(index) < notes.size()
                            ? notes[static_cast<size_t>(index)]
                            : WideString();
                });
  }

  TComResult NoteSelectionCount(int32_t& count) noexcept override {
    return Call(u"NoteSelectionCount()", u"NoteSelectionCount", [&](TMainApplication& app) {
      count = static_cast<int32_t>(app.FLibrary.SelectedNotes.size());
    });
  }

  TComResult PlaceMainWindow(int32_t x, int32_t width, int32_t height) noexcept override {
    return Call(CallLine(u"PlaceMainWindow", {Number(x), Number(width), Number(height)}),
                u"PlaceMainWindow", [&](TMainApplication& app) {
                  std::lock_guard guard(app.FLogLock);
                  app.FMainWindow.X = x;
                  app.FMainWindow.Width = width;
                  app.FMainWindow.Height = height;
                });
  }

  TComResult GetReferenceField(const WideString& dbID, int32_t refID, const WideString& fieldName,
                               WideString& value) noexcept override {
    return Call(CallLine(u"GetReferenceField", {QuotedText(dbID), Number(refID), QuotedText(fieldName)}),
                u"GetReferenceField", [&](TMainApplication& app) {
                  value.clear();
                  // Looks up by the numeric ID within the named database, without the fallback to
                  // the open one that UpdateReference has.
                  const TMainAppDatabase* database = app.FLibrary.FindDatabase(dbID);
                  TReference* record = database ? database->FindByID(refID) : nullptr;
                  if (record != nullptr) value = record->GetValues(fieldName);
                });
  }

  TComResult FindSpecReference(const WideString& author, const WideString& title, int32_t year,
                               WideString& xml) noexcept override {
    return Call(
        CallLine(u"FindSpecReference", {QuotedText(author), QuotedText(title), Number(year)}),
        u"FindSpecReference", [&](TMainApplication& app) {
          // No author, no title and this special year together make a different request: which
          // library to use. The answer placed in xml is then a plain database ID and not XML.
          if (author.empty() && title.empty() && year == kAskLibraryYear) {
            // The open database is the default answer. A queued answer replaces it, and a queued
            // one without a value gives empty text.
            xml = app.FLibrary.Current() ? app.FLibrary.Current()->ID() : WideString();
            if (!app.LibraryAnswers.empty()) {
              xml = app.LibraryAnswers.front().value_or(WideString());
              app.LibraryAnswers.pop_front();
            }
            return;
          }
          std::vector<TReference*> matches;
          const WideString wantTitle = qz::Trim(title);
          const WideString wantAuthor = qz::Trim(author);
          for (auto* item : app.CurrentDatabase().References()) {
            auto* record = dynamic_cast<TReference*>(item);
            // The title must match, ignoring case and outer spaces: " Growth " finds "growth". An
            // empty title therefore finds only references whose title is empty, unlike an empty
            // author or year 0, which accept any.
            if (record == nullptr || !qz::SameText(qz::Trim(record->Title()), wantTitle)) continue;
            if (!wantAuthor.empty() && !qz::SameText(qz::Trim(record->Author()), wantAuthor)) {
              continue;
            }
            if (year != 0 && record->Year() != year) continue;
            matches.push_back(record);
          }
          xml = matches.empty() ? WideString(kNoReferencesXML) : ReferencesToXML(matches);
        });
  }

  TComResult EditReference(const WideString& dbID, const WideString& uid, bool& changed,
                           bool& found) noexcept override {
    return Call(CallLine(u"EditReference", {QuotedText(dbID), QuotedText(uid)}), u"EditReference",
                [&](TMainApplication& app) {
                  changed = false;
                  TReference* record = app.FindReference(dbID, uid);
                  // An unknown reference returns before the window is shown and before an answer
                  // is taken from the queue.
                  found = record != nullptr;
                  if (!found) return;
                  {
                    // The block ends FLogLock before the answer runs, so that the answer may
                    // itself read the log or the main window.
                    std::lock_guard guard(app.FLogLock);
                    app.FMainWindow.Visible = true;
                  }
                  if (app.EditAnswers.empty()) return;
                  const TMainApplication::TEditAnswer answer = app.EditAnswers.front();
                  app.EditAnswers.pop_front();
                  // An empty answer is used up like any other but edits nothing: found is true and
                  // changed stays false.
                  if (!answer) return;
                  // Edits the library's own record in place, with FLock still held.
                  answer(*record);
                  changed = true;
                });
  }

  TComResult CurrentDBID(WideString& dbID) noexcept override {
    return Call(u"CurrentDBID()", u"CurrentDBID", [&](TMainApplication& app) {
      dbID = app.FLibrary.Current() ? app.FLibrary.Current()->ID() : WideString();
    });
  }

  TComResult OpenDatabase(const WideString& dbID) noexcept override {
    // An unknown ID leaves the open database as it is and the call succeeds; CurrentDBID tells the
    // client which one is open.
    return Call(CallLine(u"OpenDatabase", {QuotedText(dbID)}), u"OpenDatabase",
                [&](TMainApplication& app) { app.FLibrary.Open(dbID); });
  }

  TComResult Host(std::shared_ptr<IQZProgram>& program) noexcept override {
    return Call(u"Host()", u"Host", [&](TMainApplication&) {
      program = std::make_shared<TQZProgramObject>(App(), Run());
    });
  }

 private:
  // The late-bound members: the same calls by name, out values handed back through
  // by-reference arguments or as the answer.
  void PublishMembers() {
    AddProperty(u"GetSelectedReferences", 1, [this](const TDispArgs&) {
      WideString xml;
      OleCheck(GetSelectedReferences(xml));
      return TVariant(xml);
    });
    AddMethod(u"AddReferencesToFolder", 2, [this](const TDispArgs& args) {
      WideString xml = args.Value(0).AsString();
      WideString dbID;
      bool success = false;
      OleCheck(AddReferencesToFolder(xml, dbID, args.Value(2).AsInteger(),
                                     ObjectAs<IQZFolder>(args.Value(3)), success));
      // The first two arguments must be given by reference, as the method's XML and database ID go
      // back through them. The success flag is also the return value, so its own argument may be
      // left out.
      args.Arg(0).Assign(xml);
      args.Arg(1).Assign(dbID);
      if (args.Has(4)) args.Arg(4).Assign(success);
      return TVariant(success);
    });
    AddProperty(u"RefSelectionCount", 3, [this](const TDispArgs&) {
      int32_t count = 0;
      OleCheck(RefSelectionCount(count));
      return TVariant(count);
    });
    AddMethod(u"SearchReferences", 4, [this](const TDispArgs& args) {
      // The handle arrives as a signed integer. Going through uint32_t keeps a wider HWND from
      // being filled with sign bits: 0x80000001 stays that value.
      OleCheck(SearchReferences(static_cast<HWND>(static_cast<uint32_t>(args.Value(0).AsInteger())),
                                args.Value(1).AsString()));
      return TVariant();
    });
    AddMethod(u"UpdateReference", 5, [this](const TDispArgs& args) {
      WideString dbID = args.Value(0).AsString();
      WideString xml;
      OleCheck(UpdateReference(dbID, args.Value(1).AsString(), xml));
      args.Arg(0).Assign(dbID);
      return TVariant(xml);
    });
    AddMethod(u"GetNoteRTF", 6, [this](const TDispArgs& args) {
      WideString rtf;
      // Without an index the first selected note is answered.
      OleCheck(GetNoteRTF(args.Has(0) ? args.Value(0).AsInteger() : 0, rtf));
      return TVariant(rtf);
    });
    AddProperty(u"NoteSelectionCount", 8, [this](const TDispArgs&) {
      int32_t count = 0;
      OleCheck(NoteSelectionCount(count));
      return TVariant(count);
    });
    AddMethod(u"PlaceMainWindow", 9, [this](const TDispArgs& args) {
      OleCheck(PlaceMainWindow(args.Value(0).AsInteger(), args.Value(1).AsInteger(),
                               args.Value(2).AsInteger()));
      return TVariant();
    });
    AddMethod(u"GetReferenceField", 10, [this](const TDispArgs& args) {
      WideString value;
      OleCheck(GetReferenceField(args.Value(0).AsString(), args.Value(1).AsInteger(),
                                 args.Value(2).AsString(), value));
      return TVariant(value);
    });
    AddMethod(u"FindSpecReference", 13, [this](const TDispArgs& args) {
      WideString xml;
      OleCheck(FindSpecReference(args.Value(0).AsString(), args.Value(1).AsString(),
                                 args.Value(2).AsInteger(), xml));
      return TVariant(xml);
    });
    AddMethod(u"EditReference", 14, [this](const TDispArgs& args) {
      bool changed = false;
      bool found = false;
      OleCheck(EditReference(args.Value(0).AsString(), args.Value(1).AsString(), changed, found));
      // The two results travel differently: found is the return value, while changed goes back
      // only if the client passed an argument for it.
      if (args.Has(2)) args.Arg(2).Assign(changed);
      return TVariant(found);
    });
    AddProperty(u"CurrentDBID", 15, [this](const TDispArgs&) {
      WideString dbID;
      OleCheck(CurrentDBID(dbID));
      return TVariant(dbID);
    });
    AddMethod(u"OpenDatabase", 16, [this](const TDispArgs& args) {
      OleCheck(OpenDatabase(args.Value(0).AsString()));
      return TVariant();
    });
    AddProperty(u"Host", 17, [this](const TDispArgs&) {
      std::shared_ptr<IQZProgram> program;
      OleCheck(Host(program));
      return AsVariant(program);
    });
  }
};

class TQZHostObject : public TMainAppObject, public IQZHost {
 public:
  TQZHostObject(std::weak_ptr<TMainApplication> app, uint64_t run)
      : TMainAppObject(u"QZHost2", std::move(app), run) {
    AddInterface(IID_IQZHost);
    AddProperty(u"Internals", 3, [this](const TDispArgs&) {
      std::shared_ptr<IQZInternals> internals;
      OleCheck(Internals(internals));
      return AsVariant(internals);
    });
  }

  TComResult Internals(std::shared_ptr<IQZInternals>& internals) noexcept override {
    return Call(u"Internals()", u"Internals", [&](TMainApplication&) {
      internals = std::make_shared<TQZInternalsObject>(App(), Run());
    });
  }
};

// The registration of the class: creating the object starts the application, as the
// operating system starts a registered local server.
class TMainAppClassFactory : public TComObject, public IClassFactory {
 public:
  // Held weakly, so that a registered class does not keep the application alive.
  explicit TMainAppClassFactory(std::weak_ptr<TMainApplication> app) : FApp(std::move(app)) {
    AddInterface(IID_IClassFactory);
  }

  // Does not use Call, since it must work while no run exists. Arranged rejections and call
  // failures therefore do not apply here; FailCreation does.
  TComResult CreateInstance(std::shared_ptr<IComObject>& object) noexcept override {
    object = nullptr;
    return SafeCall([&] {
      const auto app = FApp.lock();
      if (!app) throw EOleSysError(u"Server execution failed", CO_E_SERVER_EXEC_FAILURE);
      std::lock_guard guard(app->FLock);
      app->Log(u"CreateObject()");
      // An empty message means that no failure is arranged. The attempt is already in the log.
      if (!app->FCreationFailure.empty()) {
        throw EOleSysError(app->FCreationFailure, CO_E_SERVER_EXEC_FAILURE);
      }
      // While the application runs this gives the existing host object, so clients that create the
      // class during one run share it.
      object = app->StartLocked(true);
    });
  }

 private:
  std::weak_ptr<TMainApplication> FApp;
};

// ----- TMainApplication
// ---------------------------------------------------------------------------

std::shared_ptr<TMainApplication> TMainApplication::Create() {
  // The application must be owned by a shared_ptr, because Install and StartLocked hand out
  // weak_from_this.
  auto app = std::shared_ptr<TMainApplication>(new TMainApplication());
  // The callback keeps a raw pointer, as a shared one would form a cycle through the port. The
  // destructor stops the port first, so the pointer outlives its use. The callback must not take
  // FLock: StopLocked joins the port's thread while holding it.
  app->FInstancePort.SetOnActivate([raw = app.get()] {
    std::lock_guard guard(raw->FLogLock);
    raw->FCallLog.push_back(u"Activate (instance port)");
    raw->FMainWindow.Visible = true;
    ++raw->FMainWindow.Activations;
  });
  return app;
}

TMainApplication::~TMainApplication() {
  FInstancePort.Stop();
  std::lock_guard guard(FLock);
  // FCom is a plain pointer, so the runtime must outlive the application unless Uninstall was
  // called before.
  if (FCom != nullptr) {
    if (FRunningCookie != 0) FCom->RevokeActiveObject(FRunningCookie);
    if (FClassCookie != 0) FCom->RevokeClassObject(FClassCookie);
  }
}

// The returned reference stays valid when more databases are added, since the library holds each
// one through its own pointer. The first one loaded becomes the open database.
TMainAppDatabase& TMainApplication::LoadDatabase(WideString id, const WideString& itemsFile) {
  std::lock_guard guard(FLock);
  TMainAppDatabase& database = FLibrary.AddDatabase(std::move(id));
  database.LoadFromFile(itemsFile);
  return database;
}

void TMainApplication::Install(TComRuntime& com) {
  std::lock_guard guard(FLock);
  // Installing again has no effect, even with another runtime; Uninstall has to come first.
  if (FCom != nullptr) return;
  FCom = &com;
  FClassCookie = com.RegisterClassObject(CLASS_QZHost2, WideString(kQZHostProgID),
                                         std::make_shared<TMainAppClassFactory>(weak_from_this()));
}

void TMainApplication::Uninstall() {
  std::lock_guard guard(FLock);
  // Must come before FCom is cleared, because stopping uses it to revoke the running object.
  StopLocked();
  if (FCom != nullptr && FClassCookie != 0) FCom->RevokeClassObject(FClassCookie);
  FClassCookie = 0;
  FCom = nullptr;
}

void TMainApplication::Start(bool visible) {
  std::lock_guard guard(FLock);
  StartLocked(visible);
}

// The caller must hold FLock. While a run exists this changes nothing and returns its host object,
// and visible is then ignored.
std::shared_ptr<IComObject> TMainApplication::StartLocked(bool visible) {
  if (!FRunning) {
    FRunning = true;
    // Counted up before the host object is made, so that the object carries the new number and
    // those of earlier runs no longer match.
    ++FRun;
    FHostObject = std::make_shared<TQZHostObject>(weak_from_this(), FRun);
    {
      std::lock_guard guard(FLogLock);
      FMainWindow = {};  // each run has a window of its own
    }
    // visible decides only whether running clients can find the host object as the active one; it
    // does not show the main window. A run started before Install is not registered later.
    if (visible && FCom != nullptr) {
      FRunningCookie = FCom->RegisterActiveObject(FHostObject, CLASS_QZHost2);
    }
    // Called once per run, when the host object is ready, and with FLock held.
    if (OnStarted) OnStarted();
  }
  return FHostObject;
}

void TMainApplication::Stop() {
  std::lock_guard guard(FLock);
  StopLocked();
}

// The caller must hold FLock. Calling it with no run is harmless and still closes the port, which
// can be open without one.
void TMainApplication::StopLocked() {
  // The port's thread never takes FLock (only FLogLock), so it can be joined here.
  FInstancePort.Stop();
  if (!FRunning) return;
  if (FCom != nullptr && FRunningCookie != 0) FCom->RevokeActiveObject(FRunningCookie);
  FRunningCookie = 0;
  FRunning = false;
  FHostObject.reset();
  // With the port stopped above, no late activation can make the window visible again after this.
  std::lock_guard guard(FLogLock);
  FMainWindow.Visible = false;
}

bool TMainApplication::Running() const {
  std::lock_guard guard(FLock);
  return FRunning;
}

void TMainApplication::FailCreation(WideString message) {
  std::lock_guard guard(FLock);
  FCreationFailure = std::move(message);
}

// Arranges that calls of the member fail with E_FAIL and this message until an empty message
// removes the entry. The member is named as in Call, for example UpdateReference, without
// parentheses.
void TMainApplication::FailCall(WideString member, WideString message) {
  std::lock_guard guard(FLock);
  if (message.empty()) {
    FCallFailures.erase(member);
  } else {
    FCallFailures[std::move(member)] = std::move(message);
  }
}

// SERVERCALL_RETRYLATER makes clients see a busy application; other types give a plain rejection.
// A count of 0 ends the rejecting, a negative one has no limit.
void TMainApplication::RejectCalls(uint32_t rejectType, int times) {
  std::lock_guard guard(FLock);
  FRejectType = rejectType;
  FRejectTimes = times;
}

void TMainApplication::SetMessagesWhileCalled(int count) {
  std::lock_guard guard(FLock);
  FMessagesWhileCalled = count;
}

// Reads FCallFailures without locking, so FLock must be held, as it is in Call.
void TMainApplication::CheckFailure(WideStringView member) const {
  const auto it = FCallFailures.find(WideString(member));
  if (it != FCallFailures.end()) throw EOleSysError(it->second, E_FAIL);
}

// Stopping a run closes the port and StartLocked does not open it, so it has to be opened again
// for the next run.
uint16_t TMainApplication::OpenInstancePort(uint16_t port) { return FInstancePort.Start(port); }

void TMainApplication::Log(WideString line) {
  std::lock_guard guard(FLogLock);
  FCallLog.push_back(std::move(line));
}

// Returns a copy, so the caller can go through it while other threads add lines.
std::vector<WideString> TMainApplication::CallLog() const {
  std::lock_guard guard(FLogLock);
  return FCallLog;
}

void TMainApplication::ClearCallLog() {
  std::lock_guard guard(FLogLock);
  FCallLog.clear();
}

TMainApplication::TMainWindow TMainApplication::MainWindow() const {
  std::lock_guard guard(FLogLock);
  return FMainWindow;
}

// Empty until SearchReferences is first called. Unlike the main window it is not reset when a new
// run starts.
std::optional<std::pair<HWND, WideString>> TMainApplication::SearchWindow() const {
  std::lock_guard guard(FLogLock);
  return FSearchWindow;
}

// Null while the application is not running.
std::shared_ptr<IComObject> TMainApplication::HostObject() const {
  std::lock_guard guard(FLock);
  return FHostObject;
}

// For use with FLock held. Throws instead of returning null, so callers can use the result
// directly.
TMainAppDatabase& TMainApplication::CurrentDatabase() const {
  TMainAppDatabase* database = FLibrary.Current();
  if (database == nullptr) throw EOleSysError(u"No library is open", E_FAIL);
  return *database;
}

// An unknown database and a text that is no GUID both count as not found, so the caller gets
// nullptr and no exception for either.
TReference* TMainApplication::FindReference(WideStringView dbID, WideStringView uid) const {
  const TMainAppDatabase* database = FLibrary.FindDatabase(dbID);
  const std::optional<qz::TGUID> key = UIDOf(uid);
  return database && key ? database->FindByUID(*key) : nullptr;
}

}  // namespace qz::hosts::mainapp
