/*
 * Drives the simulated main application the way add-ins do and checks its answers, its call log
 * and its window state. The fixture loads two small libraries and registers the application with
 * an in-memory COM runtime but leaves it stopped, so a test decides whether Start or an object
 * creation runs it. From the host object the tests reach the internal interface and the program
 * object, first early bound, then late bound by member name. User answers are queued before the
 * call that consumes them, and cases within one test share the library's state, so their order
 * matters. A last test reads the sample library without any application.
 */
#include "hosts/mainapp/MainApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/encoding/QZXIconv.h"
#include "hosts/AddinEnvironment.h"
#include "testsupport/ExpectRaises.h"

namespace qz::hosts::mainapp {
namespace {

using qz::WideString;

// Comparing as UTF-8 lets a failed expectation print readable text instead of 16-bit code units.
std::string U8(qz::WideStringView s) { return qz::WideToUTF8(s); }

// The first three belong to the records of DB1. The fourth is held only by DB2, so to DB1 it is an
// unknown UID.
constexpr const char16_t* kUID1 = u"{11111111-1111-4111-8111-111111111111}";
constexpr const char16_t* kUID2 = u"{22222222-2222-4222-8222-222222222222}";
constexpr const char16_t* kUID3 = u"{33333333-3333-4333-8333-333333333333}";
constexpr const char16_t* kUID9 = u"{99999999-9999-4999-8999-999999999999}";

// Builds one record by plain concatenation with no escaping: title and author must already be
// valid XML text, while details is inserted as markup, so it can carry child elements such as a
// _journal field.
WideString Item(int id, const char16_t* uid, const char16_t* title, const char16_t* author,
                int year, const char16_t* details = u"") {
  return u"<Item><ID>" + qz::IntToStr(id) + u"</ID><UID>" + uid + u"</UID><Title>" + title +
         u"</Title><Template>Generic</Template><Star>0</Star><Tag>0</Tag><Author>" + author +
         u"</Author><Year>" + qz::IntToStr(year) + u"</Year><Details>" + details +
         u"</Details><Extra/></Item>";
}

// Records 1 and 3 share a title but differ in author and year, so a title search finds two and an
// added author or year narrows it to one. The highest ID is 3, which is why records added later
// are expected to get 4 and 5. Changing these values changes expectations throughout the tests
// below.
WideString LibraryXML() {
  return u"<References>" +
         Item(1, kUID1, u"Citation practice", u"Smith, John", 2019,
              u"<_journal>Journal of Documentation</_journal>") +
         Item(2, kUID2, u"Reference managers", u"Dupont, Marie", 2021) +
         Item(3, kUID3, u"Citation practice", u"Brown, Ann", 2020) + u"</References>";
}

// The UIDs of the references in items XML, in order.
std::vector<WideString> UIDsOf(const WideString& xml) {
  qz::TReferences list(true, false);
  list.LoadFromXML(xml, false);
  std::vector<WideString> uids;
  for (const auto* item : list) uids.push_back(qz::GUIDToWideString(item->UID()));
  return uids;
}

// Gives a test an installed but stopped application with DB1 and DB2 loaded.
class MainApplicationTest : public testing::Test {
 protected:
  void SetUp() override {
    FApp = TMainApplication::Create();
    // DB1 goes in first because the first database added is the open one, and several tests expect
    // CurrentDBID to answer DB1 without opening anything.
    FApp->Library().AddDatabase(u"DB1").LoadFromXML(LibraryXML());
    FApp->Library().AddDatabase(u"DB2").LoadFromXML(
        u"<References>" + Item(7, kUID9, u"Other library", u"Lee, Kim", 2001) + u"</References>");
    FApp->Install(FEnv.Com);
  }

  // Starts the application and walks from its host object to the internal interface. Library
  // contents and queued answers can be arranged before or after this, but the application has to
  // be running before HostObject is asked for. The check is an EXPECT because a fatal gtest
  // assertion cannot be used in a function that returns a value.
  std::shared_ptr<IQZInternals> Internals() {
    FApp->Start();
    std::shared_ptr<IQZInternals> internals;
    EXPECT_TRUE(
        ComQuery<IQZHost>(FApp->HostObject(), IID_IQZHost)->Internals(internals).Succeeded());
    return internals;
  }

  // Declared before FApp so that it is destroyed after it: the application's registration refers
  // to this runtime, which must outlive it.
  TMemoryAddinEnvironment FEnv;
  std::shared_ptr<TMainApplication> FApp;
};

TEST_F(MainApplicationTest, IsFoundRunningOrStartedByCreationAsArranged) {
  TCLSID classID;
  ASSERT_TRUE(FEnv.Com.CLSIDFromProgID(kQZHostProgID, classID).Succeeded());
  EXPECT_EQ(classID, CLASS_QZHost2);
  std::shared_ptr<IComObject> running;

  // Installed, not running: nothing in the running-object table; creating the object starts it.
  EXPECT_EQ(FEnv.Com.GetActiveObject(classID, running).Code, MK_E_UNAVAILABLE);
  EXPECT_FALSE(FApp->Running());
  auto created = FEnv.Com.CreateOleObject(kQZHostProgID, FEnv.Env());
  EXPECT_TRUE(FApp->Running());
  // Creation started the application visibly, so its object is now in the table, and it is the
  // very object the application holds, not a copy.
  ASSERT_TRUE(FEnv.Com.GetActiveObject(classID, running).Succeeded());
  EXPECT_EQ(running, FApp->HostObject());
  EXPECT_NE(ComQuery<IQZHost>(running, IID_IQZHost), nullptr);
  // A second creation reaches the running instance.
  EXPECT_EQ(
      std::dynamic_pointer_cast<IComObject>(FEnv.Com.CreateOleObject(kQZHostProgID, FEnv.Env())),
      FApp->HostObject());

  // Stopped: out of the table again.
  FApp->Stop();
  EXPECT_EQ(FEnv.Com.GetActiveObject(classID, running).Code, MK_E_UNAVAILABLE);

  // Running out of the client's sight (another integrity level): running, not in the table.
  FApp->Start(false);
  EXPECT_TRUE(FApp->Running());
  EXPECT_EQ(FEnv.Com.GetActiveObject(classID, running).Code, MK_E_UNAVAILABLE);
  FApp->Stop();

  // Creation failure: the runtime's caller receives the message.
  FApp->FailCreation(u"The server could not be started");
  EXPECT_RAISES_MESSAGE(FEnv.Com.CreateOleObject(kQZHostProgID, FEnv.Env()), EOleSysError,
                        u"The server could not be started");
  EXPECT_FALSE(FApp->Running());
  // Three creations are logged: the one that started the application, the one that reached the
  // running instance, and the one that failed. The direct Start and Stop calls leave no line, and
  // the log survives a Stop.
  EXPECT_EQ(FApp->CallLog(),
            (std::vector<WideString>{u"CreateObject()", u"CreateObject()", u"CreateObject()"}));

  // Not installed: the ProgID is unknown.
  FApp->Uninstall();
  // The creation failure arranged above is still in force, yet the message is about the ProgID:
  // the name lookup fails before the application is asked for anything.
  EXPECT_RAISES_MESSAGE(FEnv.Com.CreateOleObject(kQZHostProgID, FEnv.Env()), EOleSysError,
                        u"Invalid class string Bibrix.QZHost2");
}

// One call of the internal interface: what it answers and the line it logs.
struct ServiceCase {
  const char* Name;
  std::function<WideString(IQZInternals&)> Call;  // the answer as text; failures raise
  // Compared with the last line of the log only, so for a case that makes several calls this is
  // the line of its final call.
  WideString Answer;
  WideString LogLine;
};

TEST_F(MainApplicationTest, ServesEveryMethodOfTheInternalInterfaceFromTheLibrary) {
  // The order is deliberate: the answer must follow the selection (3, then 1) rather than the
  // library, and the unknown 42 is dropped, which leaves a count of 2.
  FApp->Library().SelectedReferenceIDs = {3, 1, 42};  // 42 is not in the library
  FApp->Library().SelectedNotes = {u"{\\rtf1 first}", u"{\\rtf1 second}"};
  FApp->LibraryAnswers = {u"DB2", std::nullopt};
  // The first answer changes the title; the second is an empty function, meaning the editor was
  // closed without changes.
  FApp->EditAnswers = {[](qz::TReference& r) { r.SetTitle(u"Edited"); }, {}};
  // Built from the library's own records before any case runs, in selection order, so the expected
  // text does not depend on an earlier case.
  const WideString selectedXML = [&] {
    auto* db = FApp->Library().Current();
    return ReferencesToXML({db->FindByID(3), db->FindByID(1)});
  }();

  // The cases run in this order against one application. They consume the queued answers and may
  // change the open database or a record, so moving one can alter what a later one sees.
  const ServiceCase cases[] = {
      {"selected references",
       [](IQZInternals& i) {
         WideString xml;
         OleCheck(i.GetSelectedReferences(xml));
         return xml;
       },
       selectedXML, u"GetSelectedReferences()"},
      {"selection count",
       [](IQZInternals& i) {
         // Starting at -1 exposes a method that reports success without setting its output; the
         // "old" texts below serve the same purpose.
         int32_t n = -1;
         OleCheck(i.RefSelectionCount(n));
         return qz::IntToStr(n);
       },
       u"2", u"RefSelectionCount()"},
      {"search window",
       [](IQZInternals& i) {
         OleCheck(i.SearchReferences(77, u"MSWord"));
         return WideString();
       },
       u"", u"SearchReferences(77, \"MSWord\")"},
      {"reference by UID in its database",
       [](IQZInternals& i) {
         WideString db = u"DB1", xml;
         OleCheck(i.UpdateReference(db, kUID2, xml));
         // at(0) throws on an empty list, so a missing reference fails the test instead of reading
         // out of bounds.
         return db + u" " + UIDsOf(xml).at(0);
       },
       u"DB1 " + WideString(kUID2), u"UpdateReference(\"DB1\", \"" + WideString(kUID2) + u"\")"},
      {"reference found in the open database changes the database ID",
       [](IQZInternals& i) {
         // DB2 has no such record, but the open DB1 does, so db comes back rewritten to DB1. The
         // log line still shows DB2, the argument as it was passed in.
         WideString db = u"DB2", xml;
         OleCheck(i.UpdateReference(db, kUID1, xml));
         return db + u" " + UIDsOf(xml).at(0);
       },
       u"DB1 " + WideString(kUID1), u"UpdateReference(\"DB2\", \"" + WideString(kUID1) + u"\")"},
      {"unknown reference",
       [](IQZInternals& i) {
         WideString db = u"DB1", xml = u"old";
         // A text that is not a GUID counts as an unknown reference, not as a failure: OleCheck
         // does not raise, the database ID stays and the old xml is cleared.
         OleCheck(i.UpdateReference(db, u"not a GUID", xml));
         return db + u"|" + xml;
       },
       u"DB1|", u"UpdateReference(\"DB1\", \"not a GUID\")"},
      {"first selected note",
       [](IQZInternals& i) {
         WideString rtf;
         OleCheck(i.GetNoteRTF(0, rtf));
         return rtf;
       },
       u"{\\rtf1 first}", u"GetNoteRTF(0)"},
      {"note beyond the selection",
       [](IQZInternals& i) {
         WideString rtf = u"old";
         // Only indexes 0 and 1 exist; an index past the end succeeds with an empty text.
         OleCheck(i.GetNoteRTF(5, rtf));
         return rtf;
       },
       u"", u"GetNoteRTF(5)"},
      {"note count",
       [](IQZInternals& i) {
         int32_t n = -1;
         OleCheck(i.NoteSelectionCount(n));
         return qz::IntToStr(n);
       },
       u"2", u"NoteSelectionCount()"},
      {"main window placed",
       [](IQZInternals& i) {
         OleCheck(i.PlaceMainWindow(960, 960, 1040));
         return WideString();
       },
       u"", u"PlaceMainWindow(960, 960, 1040)"},
      {"field value",
       [](IQZInternals& i) {
         WideString value;
         OleCheck(i.GetReferenceField(u"DB1", 1, u"_journal", value));
         return value;
       },
       u"Journal of Documentation", u"GetReferenceField(\"DB1\", 1, \"_journal\")"},
      {"field of an unknown reference",
       [](IQZInternals& i) {
         WideString value = u"old";
         OleCheck(i.GetReferenceField(u"DB1", 99, u"title", value));
         return value;
       },
       u"", u"GetReferenceField(\"DB1\", 99, \"title\")"},
      {"matching references by title, author and year",
       [](IQZInternals& i) {
         WideString xml;
         // Case and surrounding spaces in the title are ignored, and an empty author and year 0 do
         // not restrict the search, so records 1 and 3 both match. The second search adds author
         // and year and leaves only record 3.
         OleCheck(i.FindSpecReference(u"", u" citation PRACTICE ", 0, xml));
         WideString uids;
         for (const auto& uid : UIDsOf(xml)) uids += uid + u";";
         OleCheck(i.FindSpecReference(u"brown, ann", u"Citation practice", 2020, xml));
         return uids + u" " + UIDsOf(xml).at(0);
       },
       WideString(kUID1) + u";" + kUID3 + u"; " + kUID3,
       u"FindSpecReference(\"brown, ann\", \"Citation practice\", 2020)"},
      {"no match",
       [](IQZInternals& i) {
         WideString xml;
         // Author and title fit record 1, but its year is 2019, so a single differing criterion
         // rules it out.
         OleCheck(i.FindSpecReference(u"Smith, John", u"Citation practice", 1999, xml));
         return xml;
       },
       u"<References></References>\n",
       u"FindSpecReference(\"Smith, John\", \"Citation practice\", 1999)"},
      {"library chosen, then the question cancelled",
       [](IQZInternals& i) {
         WideString first, second;
         OleCheck(i.FindSpecReference(u"", u"", kAskLibraryYear, first));
         // This takes the queued nullopt, an explicit cancel, and answers an empty text. Were the
         // queue already empty, the open database would be answered instead, giving "DB2|DB1".
         OleCheck(i.FindSpecReference(u"", u"", kAskLibraryYear, second));
         return first + u"|" + second;
       },
       u"DB2|", u"FindSpecReference(\"\", \"\", -9999)"},
      {"reference edited, then opened and left unchanged",
       [](IQZInternals& i) {
         bool changed = false, found = false;
         OleCheck(i.EditReference(u"DB1", kUID2, changed, found));
         WideString answer = qz::Format(u"%d%d ", {int(found), int(changed)});
         OleCheck(i.EditReference(u"DB1", kUID2, changed, found));
         answer += qz::Format(u"%d%d ", {int(found), int(changed)});
         // Unlike UpdateReference, editing does not fall back to the open database: the record is
         // in DB1, so asking in DB2 reports neither found nor changed. The digits are found, then
         // changed: "11" edited, "10" left alone, "00" not there.
         OleCheck(i.EditReference(u"DB2", kUID2, changed, found));
         return answer + qz::Format(u"%d%d", {int(found), int(changed)});
       },
       u"11 10 00", u"EditReference(\"DB2\", \"" + WideString(kUID2) + u"\")"},
      {"database opened, an unknown one not",
       [](IQZInternals& i) {
         WideString db;
         OleCheck(i.OpenDatabase(u"DB2"));
         OleCheck(i.CurrentDBID(db));
         WideString answer = db;
         // Opening an unknown database succeeds but changes nothing, so DB2 is still the open one
         // afterwards. DB1 is then reopened, which makes it the last logged call.
         OleCheck(i.OpenDatabase(u"DB5"));
         OleCheck(i.CurrentDBID(db));
         OleCheck(i.OpenDatabase(u"DB1"));
         return answer + u" " + db;
       },
       u"DB2 DB2", u"OpenDatabase(\"DB1\")"},
  };
  auto internals = Internals();
  for (const ServiceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared per case so that the last line can only come from this case's calls.
    FApp->ClearCallLog();
    EXPECT_EQ(U8(c.Call(*internals)), U8(c.Answer));
    // Fatal, because back() on an empty log is undefined behaviour.
    ASSERT_FALSE(FApp->CallLog().empty());
    EXPECT_EQ(U8(FApp->CallLog().back()), U8(c.LogLine));
  }
  // The edit went into the library's own record, not into a copy handed to the editor.
  EXPECT_EQ(FApp->Library().FindDatabase(u"DB1")->FindByID(2)->Title(), u"Edited");
  EXPECT_EQ(FApp->SearchWindow(), (std::pair<HWND, WideString>{77, u"MSWord"}));
  EXPECT_EQ(FApp->MainWindow().X, 960);
  EXPECT_EQ(FApp->MainWindow().Height, 1040);
}

TEST_F(MainApplicationTest, AddsReferencesToAChosenFolderAndAnswersThemAsStored) {
  FApp->FolderAnswers = {u"Export", std::nullopt};
  auto internals = Internals();
  std::shared_ptr<IQZProgram> program;
  std::shared_ptr<IQZLibraryUI> library;
  ASSERT_TRUE(internals->Host(program).Succeeded());
  ASSERT_TRUE(program->Library(library).Succeeded());
  std::shared_ptr<IQZFolder> folder, cancelled;
  ASSERT_TRUE(library->SelectFolder(u"Please select a folder", 0, folder).Succeeded());
  // A cancelled chooser is a success with no folder, so callers must test the pointer as well as
  // the result.
  ASSERT_TRUE(library->SelectFolder(u"Again", 0, cancelled).Succeeded());
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(cancelled, nullptr);

  // One reference the library knows (by UID), one new with a UID, one new without.
  WideString xml = u"<References>" + Item(-1, kUID2, u"Known", u"X", 2000) +
                   Item(-1, kUID9, u"New one", u"Y", 2001) +
                   u"<Item><ID>5</ID><UID>{00000000-0000-0000-0000-000000000000}</UID><Title>No "
                   u"UID</Title><Template/><Star>0</Star>"
                   u"<Tag>0</Tag><Author/><Year>0</Year><Details/><Extra/></Item>"
                   u"</References>";
  WideString dbID;
  bool success = false;
  // xml is both input and output: the records sent are replaced by the stored ones, in the same
  // order.
  ASSERT_TRUE(internals->AddReferencesToFolder(xml, dbID, -1, folder, success).Succeeded());
  EXPECT_TRUE(success);
  EXPECT_EQ(dbID, u"DB1");
  qz::TReferences answered(true, false);
  answered.LoadFromXML(xml, false);
  ASSERT_EQ(answered.Count(), 3);
  // The UID matches record 2, so nothing new is stored: the library's title is answered and the
  // sent title "Known" is ignored.
  EXPECT_EQ(answered.GetItems(0)->ID(), 2);
  EXPECT_EQ(answered.GetItems(0)->Title(), u"Reference managers");
  // The first new record gets the next ID after 3. DB2 holds this UID too, but only the open
  // database counts when deciding whether a reference is known.
  EXPECT_EQ(answered.GetItems(1)->ID(), 4);
  EXPECT_EQ(qz::GUIDToWideString(answered.GetItems(1)->UID()), kUID9);
  EXPECT_EQ(answered.GetItems(2)->ID(), 5);
  EXPECT_FALSE(qz::IsEmptyGUID(answered.GetItems(2)->UID()));
  // The folder lists the already known record as well as the two new ones.
  EXPECT_EQ(FApp->Library().Current()->Folders().at(u"Export"), (std::vector<int32_t>{2, 4, 5}));
  // Internals, Host and Library take log positions 0 to 2, so another call added before the
  // chooser would shift this index.
  EXPECT_EQ(FApp->CallLog().at(3), u"SelectFolder(\"Please select a folder\", 0)");

  // No folder: a failure with the application's message.
  const TComResult noFolder = internals->AddReferencesToFolder(xml, dbID, 0, nullptr, success);
  EXPECT_EQ(noFolder.Code, E_POINTER);
  EXPECT_EQ(noFolder.Message, u"No folder was given");
  // success was still true from the first addition, so this shows that the failing call resets it.
  EXPECT_FALSE(success);
}

TEST_F(MainApplicationTest, FailedCallsAndCallsAfterTheEndComeBackAsFailuresWithMessages) {
  auto internals = Internals();
  FApp->FailCall(u"CurrentDBID", u"The library is locked");
  WideString db;
  EXPECT_RAISES_MESSAGE(OleCheck(internals->CurrentDBID(db)), EOleException,
                        u"The library is locked");
  // An arranged failure stays in force until it is cleared with an empty message.
  FApp->FailCall(u"CurrentDBID", u"");
  ASSERT_TRUE(internals->CurrentDBID(db).Succeeded());
  EXPECT_EQ(db, u"DB1");

  // The main window closes the application: every object of that run is cut off, also after
  // a new start.
  std::shared_ptr<IQZProgram> program;
  std::shared_ptr<IQZMainForm> form;
  ASSERT_TRUE(internals->Host(program).Succeeded());
  ASSERT_TRUE(program->MainForm(form).Succeeded());
  // Close itself still answers success, although it ends the application that serves it.
  ASSERT_TRUE(form->Close().Succeeded());
  EXPECT_FALSE(FApp->Running());
  const TComResult gone = internals->CurrentDBID(db);
  EXPECT_EQ(gone.Code, RPC_E_DISCONNECTED);
  EXPECT_EQ(gone.Message, u"The object invoked has disconnected from its clients.");
  FApp->Start();
  // The application runs again, but this object belongs to the earlier run and stays cut off; a
  // client has to fetch new objects.
  EXPECT_EQ(internals->CurrentDBID(db).Code, RPC_E_DISCONNECTED);

  // An application that is gone altogether.
  FApp.reset();
  // The test still holds the program object after the application is destroyed, so the call must
  // notice that its application is gone and fail rather than reach into it.
  EXPECT_EQ(program->MainForm(form).Code, RPC_E_DISCONNECTED);
}

// The road of a late-bound client: the same objects called by member name.
TEST_F(MainApplicationTest, AnswersLateBoundCallsByMemberName) {
  FApp->Library().SelectAll();
  FApp->StyleAnswers = {u"Numeric"};
  FApp->EditAnswers = {[](qz::TReference& r) { r.SetYear(1999); }};
  // Creating the object starts the application, so this test does not need the fixture's Internals
  // helper.
  auto host = FEnv.Com.CreateOleObject(kQZHostProgID, FEnv.Env());
  const TVariant internals = OleGetProperty(*host, u"Internals");

  EXPECT_EQ(OleInvoke(internals, u"RefSelectionCount").AsInteger(), 3);
  EXPECT_EQ(UIDsOf(OleInvoke(internals, u"GetSelectedReferences").AsString()).size(), 3u);
  EXPECT_EQ(OleInvoke(internals, u"CurrentDBID").AsString(), u"DB1");
  TVariant year(2019);
  // Has to come before the edit below, which changes this record's year from 2019 to 1999.
  EXPECT_EQ(UIDsOf(OleInvoke(internals, u"FindSpecReference",
                             {u"Smith, John", u"Citation practice", TVariant::ByRef(year)})
                       .AsString()),
            std::vector<WideString>{kUID1});
  TVariant changed(false);
  // Late bound, found is the return value and changed comes back through the by-reference
  // argument.
  EXPECT_TRUE(OleInvoke(internals, u"EditReference", {u"DB1", kUID1, TVariant::ByRef(changed)})
                  .AsBoolean());
  EXPECT_TRUE(changed.AsBoolean());
  TVariant dbID(u"DB2");
  EXPECT_FALSE(
      OleInvoke(internals, u"UpdateReference", {TVariant::ByRef(dbID), kUID1}).AsString().empty());
  EXPECT_EQ(dbID.AsString(), u"DB1");
  // The year set by the edit above, read back as text.
  EXPECT_EQ(OleInvoke(internals, u"GetReferenceField", {u"DB1", 1, u"year"}).AsString(), u"1999");

  const TVariant program = OleGetProperty(internals, u"Host");
  const TVariant styles = OleGetProperty(OleGetProperty(program, u"Services"), u"ConfigService");
  EXPECT_EQ(OleInvoke(styles, u"SelectStyle").AsString(), u"Numeric");
  // The only queued style was used by the call before, so this one counts as cancelled and answers
  // an empty name.
  EXPECT_EQ(OleInvoke(styles, u"SelectStyle").AsString(), u"");
  const TVariant form = OleGetProperty(program, u"MainForm");
  OleInvoke(form, u"Show");
  // The window starts out active and hidden, so false here and true for Visible can only result
  // from these two calls.
  OleSetProperty(*form.AsObject(), u"Active", false);
  EXPECT_TRUE(FApp->MainWindow().Visible);
  EXPECT_FALSE(FApp->MainWindow().Active);
  OleInvoke(form, u"Close");
  EXPECT_FALSE(FApp->Running());
  EXPECT_EQ(FApp->CallLog().back(), u"Close()");
}

TEST(MainAppLibraryTest, ReadsTheSampleLibrary) {
  TMainAppLibrary library;
  TMainAppDatabase& db = library.AddDatabase(u"Sample Library");
  db.LoadFromFile(qz::UTF8ToWide(QZ_SOURCE_DIR "/samples/references.xml"));
  EXPECT_EQ(db.References().Count(), 13);
  // The first database added becomes the current one without being opened explicitly.
  EXPECT_EQ(library.Current(), &db);
  library.SelectAll();
  EXPECT_EQ(library.SelectedReferences().size(), 13u);
  EXPECT_EQ(db.FindByID(101)->Title(), u"Citation practice in long documents");
  EXPECT_RAISES_MESSAGE(db.LoadFromFile(u"/nonexistent/references.xml"), qz::EInOutError,
                        u"Cannot read the library file /nonexistent/references.xml");
}

}  // namespace
}  // namespace qz::hosts::mainapp
