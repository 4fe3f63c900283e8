/*
 * Runs the converter on documents built from field markup with old citation XML in their fields,
 * against an in-process main application whose library holds one known record. Answers to dialogs,
 * message boxes and folder or library choices are queued before a run, so the order in which the
 * converter asks is tested along with the outcome. The results are then read back from the fields,
 * the saved file, the message boxes and the library, for success, a cancelled export, a failed
 * save and a host that cannot be had.
 */
#include "addin/word/WDUpgeadeWordDoc.h"

#include <fstream>

#include "foundation/addin/QZAddinUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/xml/QZXXml.h"
#include "hosts/mainapp/MainApplication.h"
#include "platform/MessageBoxes.h"
#include "testsupport/TestSupport.h"
#include "wordstore/WordFixture_test.h"

namespace qz::addin {
namespace {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;
using namespace qz::hosts::mainapp;
using wordstore::test::U8;

// An old citation's item.
WideString OldItem(WideStringView dbID, int id, WideStringView author, WideStringView title,
                   int year) {
  // The values go into the XML as they are, so an author or title must not hold an ampersand or an
  // angle bracket. Tag, type and pages are the same in every item.
  return u"<Item><DBid>" + WideString(dbID) + u"</DBid><ID>" + IntToStr(id) + u"</ID><author>" +
         WideString(author) + u"</author><title>" + WideString(title) + u"</title><year>" +
         IntToStr(year) +
         u"</year><tag>3</tag><reference_type>Book</reference_type>"
         u"<_pages>12-15</_pages></Item>";
}
WideString OldData(std::initializer_list<WideString> items) {
  WideString xml = u"<?xml version=\"1.0\"?><QZCitation>";
  for (const WideString& item : items) xml += item;
  return xml + u"</QZCitation>";
}
// The markup of a field holding Data (bars and braces escaped).
WideString FieldWithData(WideStringView result, WideStringView data) {
  // The markup uses these characters for its own structure, so data holding a|b has to be written
  // a\|b. Only the data is escaped: a result text passed in must not hold them.
  WideString escaped;
  for (const WideChar ch : data) {
    if (ch == u'|' || ch == u'{' || ch == u'}' || ch == u'\\') escaped += u'\\';
    escaped += ch;
  }
  return u"{F| ADDIN QZ.Ref|" + WideString(result) + u"|" + escaped + u"}";
}

// The library db1 has one record, so a test gets a match by repeating its author, title and year,
// and a missing reference by using others.
class UpgradeTest : public wordstore::test::WordFixture {
 protected:
  UpgradeTest() {
    auto& db = Main->Library().AddDatabase(u"db1");
    auto known = MakeItem<TReference>();
    known->SetAuthor(u"Known, K.");
    known->SetTitle(u"Known work");
    known->SetYear(2001);
    KnownUID = db.Store(*known)->UID();
    Main->Start();
    Upgrade.UI = &UI;
    Upgrade.BindHost = [this]() -> std::shared_ptr<IQZInternals> {
      // Asked at each call, so a test can stop the application after the set-up. It is not started
      // here: stopping it is how a test gets a host that cannot be had.
      if (!Main->Running()) return nullptr;
      std::shared_ptr<IQZInternals> internals;
      ComQuery<IQZHost>(Main->HostObject(), IID_IQZHost)->Internals(internals);
      return internals;
    };
  }

  // The groups XML of a converted field's Data, and its references' titles and UIDs.
  struct TConverted {
    WideString ID;
    std::vector<std::string> Titles;
    std::vector<WideString> UIDs;
    std::vector<WideString> DBUIDs;
  };
  // Parses the field's Data, which after a conversion holds the ID followed by the groups XML, and
  // checks that the field code holds the same ID and ends there. A failed EXPECT is recorded and
  // the reading goes on.
  static TConverted Converted(IWordField& field) {
    TConverted c;
    WideString id, rest, norm, kind;
    EXPECT_TRUE(ParseFieldCode(field.Data(), id, rest, norm, kind));
    EXPECT_EQ(U8(field.Code()->Text()), U8(u" ADDIN QZ.Ref." + id));
    c.ID = id;
    TFmtRefGroupStore groups;
    auto xml = CreateXmlDocument(u"x");
    XmlLoadFromWideString(*xml, rest);
    EXPECT_EQ(XmlNodeGetName(xml->Root()), u"Citation");
    groups.LoadXML(xml->Root());
    for (TFmtRefGroup* group : groups) {
      // An old citation with two references becomes two groups, so the lists get one entry per old
      // reference.
      EXPECT_EQ(group->References().Count(), 1);
      TFmtReference* ref = group->References().GetItems(0);
      c.Titles.push_back(U8(ref->Title()));
      c.UIDs.push_back(GUIDToWideString(ref->UID()));
      c.DBUIDs.push_back(ref->DBUID());
    }
    return c;
  }

  std::string Dest(const char* name) const { return Temp.Dir() + name; }

  qz::test::TempDir Temp;
  std::shared_ptr<TMainApplication> Main = TMainApplication::Create();
  TScriptedUserInterface UI;
  TGUID KnownUID{};
  TUpgradeServices Upgrade;
};

// The root's name must match exactly, case included, and the text must parse as a whole: the
// unclosed root is refused though its name is right.
TEST(UpgradeData, FirstGenerationDataIsXmlWithItsRoot) {
  struct Case {
    WideString Text;
    bool Old;
  };
  const Case cases[] = {
      {u"", false},
      {u"<QZCitation/>", true},
      {u"<?xml version=\"1.0\"?><QZCitation><Item/></QZCitation>", true},
      {u"<Citation><Group/></Citation>", false},
      {u"<qzcitation/>", false},
      {u"<QZCitation>", false},
      {u" ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301}<Citation/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    EXPECT_EQ(TUpgradeWordDoc::IsQZ1FieldData(c.Text), c.Old);
  }
  EXPECT_EQ(TUpgradeWordDoc::BuildUpgradeCitationXml(nullptr), u"");
  TFmtRefGroupStore empty;
  // The group has no references and is left out, yet the root element is written; the null list
  // above gives an empty text instead.
  empty.Add(TFmtRefGroup::New());
  EXPECT_EQ(U8(TUpgradeWordDoc::BuildUpgradeCitationXml(&empty.View())), "<Citation/>");
}

TEST_F(UpgradeTest, OldCitationsBecomeGroupsMatchedAgainstTheLibrary) {
  const WideString known = OldItem(u"old", 1, u"Known, K.", u"Known work", 2001);
  // Stands in two fields, which shows that it is gathered for the export once and has one UID in
  // both citations.
  const WideString missing = OldItem(u"old", 2, u"Gone, G.", u"Lost work", 1999);
  auto word = NewDoc(u"A " + FieldWithData(u"(Known; Gone)", OldData({known, missing})) + u" B " +
                     FieldWithData(u"(Gone)", OldData({missing})) + u" C " +
                     FieldWithData(u"(other)", u"<Other><Item/></Other>") + u"{N|Note " +
                     FieldWithData(u"(n)", OldData({known})) + u"¶}¶");
  TUpgradeWordDoc converter(word, Upgrade);
  converter.SetIsExportToLib(true);
  converter.SetDestFileName(UTF8ToWide(Dest("upgraded.doc")));
  Main->FolderAnswers.push_back(std::nullopt);  // the folder choice is cancelled
  ASSERT_TRUE(converter.ExecuteUpGradeAuto());
  EXPECT_TRUE(converter.Modified());

  auto fields = word->Fields();
  const TConverted first = Converted(*fields->Item(1));
  const TConverted second = Converted(*fields->Item(2));
  EXPECT_EQ(first.Titles, (std::vector<std::string>{"Known work", "Lost work"}));
  EXPECT_EQ(first.UIDs[0], GUIDToWideString(KnownUID));  // the library's record
  EXPECT_NE(first.UIDs[1], GUIDToWideString(KnownUID));
  EXPECT_EQ(second.UIDs, std::vector<WideString>{first.UIDs[1]});  // read once, copied
  EXPECT_NE(first.ID, second.ID);
  // The missing reference carries the current library's name too, not the "old" of its source.
  EXPECT_EQ(first.DBUIDs, (std::vector<WideString>{u"db1", u"db1"}));
  // Other XML is left alone.
  EXPECT_EQ(U8(fields->Item(3)->Data()), "<Other><Item/></Other>");
  EXPECT_EQ(U8(fields->Item(3)->Code()->Text()), " ADDIN QZ.Ref");
  // The notes are converted too.
  auto note = word->StoryRanges()->Item(wdFootnotesStory)->Fields()->Item(1);
  EXPECT_EQ(Converted(*note).Titles, std::vector<std::string>{"Known work"});
  // The missing reference was gathered once; the export was cancelled; the document saved.
  ASSERT_EQ(converter.ExportRefs().Count(), 1);
  EXPECT_EQ(U8(converter.ExportRefs().GetItems(0)->Title()), "Lost work");
  EXPECT_TRUE(Main->Library().Current()->Folders().empty());
  EXPECT_TRUE(WideFileExists(UTF8ToWide(Dest("upgraded.doc"))));
}

TEST_F(UpgradeTest, ExportedReferencesGoToTheChosenFolder) {
  auto word = NewDoc(
      FieldWithData(u"(x)", OldData({OldItem(u"old", 2, u"Gone, G.", u"Lost", 1999)})) + u"¶");
  TNotifier notifier;
  struct TCounter {
    int Shown = 0;
    void OnShown(TNotifyParam, TNotifyParam, bool&) { ++Shown; }
  } counter;
  notifier.RegisterNotifier(niMainFormVisible,
                            TNotifyEvent::Of<TCounter, &TCounter::OnShown>(&counter), true);
  Upgrade.Notifier = &notifier;
  TUpgradeWordDoc converter(word, Upgrade);
  converter.SetIsExportToLib(true);
  converter.SetDestFileName(UTF8ToWide(Dest("upgraded.doc")));
  // No such folder exists yet; naming it in the answer is enough for the export to make it.
  Main->FolderAnswers.push_back(u"Imported");
  ASSERT_TRUE(converter.ExecuteUpGradeAuto());
  EXPECT_EQ(Main->Library().Current()->Folders().count(u"Imported"), 1u);
  EXPECT_EQ(counter.Shown, 1);
}

TEST_F(UpgradeTest, AFailedSaveKeepsTheOldFileAndAnswersFalse) {
  const std::string dest = Dest("target.doc");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // save is tried.
  std::ofstream(dest) << "old content";
  auto word = NewDoc(FieldWithData(u"(x)", OldData({OldItem(u"old", 1, u"A", u"T", 2000)})) + u"¶");
  TUpgradeWordDoc converter(word, Upgrade);
  converter.SetDestFileName(UTF8ToWide(dest));
  Failures->Fail(u"Document.SaveAs");
  EXPECT_FALSE(converter.ExecuteUpGradeAuto());
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 1u);
  EXPECT_EQ(U8(Services.MessageBoxes.Calls[0].Text),
            "Can not save document to " + dest + ", please check this file's permission");
  std::ifstream in(dest);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "old content");
  // Converted in Word all the same.
  EXPECT_TRUE(converter.Modified());
}

TEST_F(UpgradeTest, NothingHappensWithoutTheMainApplicationOrItsLibrary) {
  const WideString markup =
      FieldWithData(u"(x)", OldData({OldItem(u"old", 1, u"A", u"T", 2000)})) + u"¶";
  {
    Main->Stop();
    auto word = NewDoc(markup);
    TUpgradeWordDoc converter(word, Upgrade);
    EXPECT_FALSE(converter.ExecuteUpGradeAuto());
    ASSERT_EQ(Services.MessageBoxes.Calls.size(), 1u);
    EXPECT_EQ(U8(Services.MessageBoxes.Calls[0].Text), "Failed to launch Bibrix");
    EXPECT_EQ(U8(Describe(*word)), U8(Canon(markup)));
  }
  {
    // The application runs again, so this time the refusal comes from the library: the answer
    // names a database that was not added.
    Main->Start();
    Main->LibraryAnswers.push_back(u"unknown");
    auto word = NewDoc(markup);
    TUpgradeWordDoc converter(word, Upgrade);
    EXPECT_FALSE(converter.ExecuteUpGradeAuto());
    EXPECT_EQ(U8(Describe(*word)), U8(Canon(markup)));
  }
}

TEST_F(UpgradeTest, TheDialogFlowAsksForATargetAndReports) {
  const std::string taken = Dest("taken.doc");
  std::ofstream(taken) << "x";
  const std::string free = Dest("free.doc");
  auto word = NewDoc(FieldWithData(u"(x)", OldData({OldItem(u"old", 1, u"A", u"T", 2000)})) + u"¶");
  UI.SaveFileAnswers = {UTF8ToWide(taken), UTF8ToWide(free)};
  // The taken file brings the overwrite question, and No leads back to the file dialog; the free
  // file brings none, so the second No answers the export question. With the closing message that
  // makes three boxes and two file dialogs.
  Services.MessageBoxes.Answers = {IDNO, IDNO};  // not over the taken file; no export
  EXPECT_TRUE(UpgradeOpenDocument(word, Upgrade));
  EXPECT_TRUE(WideFileExists(UTF8ToWide(free)));
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 3u);
  EXPECT_EQ(U8(Services.MessageBoxes.Calls[2].Text), "Document Update successful!");
  ASSERT_EQ(UI.Log.size(), 2u);
  EXPECT_EQ(U8(UI.Log[0]), "SaveFile Please input a file name for update document -> " + taken);

  // Cancelling at any question ends the flow with nothing done.
  for (int cancelAt : {0, 1}) {
    auto again = NewDoc(u"Text¶");
    UI.SaveFileAnswers = {UTF8ToWide(taken)};
    // The first pass cancels the overwrite question; the second agrees to overwrite and cancels
    // the export question. The answers are set anew in each pass, so one left unused by the first
    // does not reach the second.
    Services.MessageBoxes.Answers = {cancelAt == 0 ? IDCANCEL : IDYES, IDCANCEL};
    EXPECT_FALSE(UpgradeOpenDocument(again, Upgrade));
  }
  UI.SaveFileAnswers = {std::nullopt};
  EXPECT_FALSE(UpgradeOpenDocument(word, Upgrade));
}

}  // namespace
}  // namespace qz::addin
