// The format system of the web host on a small in-test document environment: a stand-in Word
// document bound through the web host's Word layer, an output style built in the test, and a
// document that counts what the system asks of it.
#include "webhost/addin/QZW.WA.Addin.FormatSystem.h"

#include <gtest/gtest.h>

#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXUtils.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/StyleHelpers.h"
#include "webhost/addin/QZW.WA.Addin.CmtCitation.h"
#include "webhost/addin/QZW.WA.Addin.RefCitation.h"
#include "webhost/addin/QZW.WA.Addin.RefCitationManager.h"
#include "webhost/addin/WebModelHelpers_test.h"
#include "webhost/oleaddin/win/WebWordFixture_test.h"

namespace qzw::wa::addin {
namespace {

using ::qz::WideString;
using oleaddin::test::Complete;
using oleaddin::test::Var;
using namespace test;

// Runs reference and comment format systems over documents written as short markup strings, then
// checks the field results, document variables, reference pool and group list they leave behind.
// The fixture's Load opens the markup, builds both systems on one shared environment and forces an
// enumeration, which reads the fields and has the registered systems rebuild their citations. The
// environment supplies document and style, and logs broken citations and requests for a full
// format instead of acting on them. Several tests set the report switch of the add-in user
// configuration, which lies outside the fixture, before they format, because it changes which
// fields are written. The last part checks the format and output steps without a document.
class TTestDocument : public IFormatSystemEnvironment {
 public:
  bool GetEnumerated() override { return Enumerated; }
  bool GetLiveFormat() override { return LiveFormat; }
  oleaddin::TQZOleDocument* GetOleDoc() override { return Doc; }
  ::qz::TStyleConfigFile* GetStyle() override { return Style; }
  void SetCitationUpdating(bool) override {}
  // An unforced call returns at once when the fields were read before. The flag is set before the
  // systems are told, so a system that asks for an enumeration from within AfterEnumerate gets
  // that early return instead of a recursion. The fields have to be read first, since the systems
  // make their citations from them.
  void Enumerate(bool force) override {
    if (Enumerated && !force) return;
    Doc->EnumerateAllFields();
    Enumerated = true;
    for (TFormatSystem* system : Systems) system->AfterEnumerate();
  }
  // Recorded and not carried out, so a test can tell a request for a full format from the
  // formatting itself.
  void FullFormatDocument() override { Log.push_back(u"FullFormatDocument"); }
  ::qz::IProgress* GetProgress() override { return nullptr; }
  void BrokenCitationDetected(TCitation* citation) override {
    Log.push_back(u"Broken " + citation->Field()->ID());
  }
  host::IHostManager* GetHostManager() override { return nullptr; }

  // Not owned. It must be set before Enumerate runs, which uses it without a null check.
  oleaddin::TQZOleDocument* Doc = nullptr;
  ::qz::TStyleConfigFile* Style = nullptr;
  bool LiveFormat = true;
  bool Enumerated = false;
  // Not owned, and told of an enumeration in this order. Pointers to destroyed systems must be
  // replaced before the next Enumerate.
  std::vector<TFormatSystem*> Systems;
  std::vector<WideString> Log;
};

// Holds one document with its two systems and can load several documents in a row within one test.
// The style belongs to the fixture and is built once per test, so changes to it outlive a further
// Load. Its own Env hides the base's member of the same name, which is why Load names the base's
// one in full.
class WebFormatSystem : public oleaddin::test::WebWordFixture {
 protected:
  WebFormatSystem() { BuildStyle(Style); }

  // The document of the markup, enumerated, with its reference and comment systems.
  void Load(::qz::WideStringView markup) {
    // The systems reach the document through the environment's raw pointer, so they go before Doc
    // is replaced. Env.Systems keeps the old addresses until it is filled again below, so nothing
    // may enumerate in between.
    Cmts.reset();
    Refs.reset();
    Env.Enumerated = false;
    WebWordFixture::Env.Documents.clear();
    Doc = Open(markup);
    Env.Doc = Doc.get();
    Env.Style = &Style;
    Refs = std::make_unique<TFormatSystem>(&Env, RefCitationManagerClass());
    Cmts = std::make_unique<TFormatSystem>(&Env, CmtCitationManagerClass());
    // Both systems have to be registered before the enumeration, because that call is what gives
    // them their citations. References are told first, then comments.
    Env.Systems = {Refs.get(), Cmts.get()};
    Env.Enumerate(true);
  }
  // Word's collections count from 1, so FieldText(1) is the first field, while Citation(0) is the
  // first citation.
  WideString FieldText(int index) {
    return Doc->WordDocument()->Fields()->Item(index)->Result()->Text();
  }
  // Casting to a reference makes a citation of another class throw std::bad_cast, which fails the
  // test instead of yielding a null.
  TRefCitation& Citation(int i) {
    return dynamic_cast<TRefCitation&>(*Refs->CitationMgr().Items(i));
  }

  ::qz::test::ModelEnv Model;
  ::qz::TStyleConfigFile Style;
  TTestDocument Env;
  // Declared after Env and before the systems: members are destroyed in reverse order, so the
  // systems go first, then the document, then the environment they point to.
  std::unique_ptr<oleaddin::TWinWordDocument> Doc;
  std::unique_ptr<TFormatSystem> Refs;
  std::unique_ptr<TFormatSystem> Cmts;
};

// Groups {1, 2}, {2} and {3} name four references but three different ones, so the pool ends with
// three entries and the group list with three groups. The third field is a reference field whose
// data have a Comment root.
TEST_F(WebFormatSystem, StoredCitationsLoadTheirGroupsIntoOnePool) {
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1, 2}, u"see ", u", p. 4") + u"</Citation>") +
       u" B " + CitationField(UID(902), u"<Citation>" + Group({2}) + Group({3}) + u"</Citation>") +
       u" C " + CitationField(UID(903), u"<Comment>" + Group({1}) + u"</Comment>") + u"¶");
  ASSERT_EQ(Refs->CitationMgr().Count(), 3);
  EXPECT_EQ(Citation(0).Groups().Count(), 1);
  EXPECT_EQ(Citation(0).Groups().Items(0)->Prefix(), u"see ");
  EXPECT_EQ(Citation(0).Groups().Items(0)->Suffix(), u", p. 4");
  EXPECT_EQ(Citation(1).Groups().Count(), 2);
  // Data of the other kind load no group, and the citation is reported.
  EXPECT_EQ(Citation(2).Groups().Count(), 0);
  // One entry, although both systems were told of the same enumeration: the comment system reports
  // nothing for these fields.
  EXPECT_EQ(Env.Log, (std::vector<WideString>{u"Broken " + UID(903)}));
  // One pooled object per reference, counting its holders; groups indexed in the list.
  TAddinReferences& pool = Refs->AddinRefs();
  ASSERT_EQ(pool.Count(), 3);
  // Reference 2 is held by the group of the first citation and by the first group of the second,
  // hence two holders.
  EXPECT_EQ(pool.Holders(pool.Find(::qz::WideStringToGUID(UID(2)))), 2);
  // Compared as pointers: both groups must share the pooled object, not hold equal copies.
  EXPECT_EQ(Citation(1).Groups().Items(0)->References().Items(0),
            Citation(0).Groups().Items(0)->References().Items(1));
  ASSERT_EQ(Refs->GroupMgr().Groups().Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Refs->GroupMgr().Groups().Items(i)->Index(), i);
}

// Follows one pool of its own through adding, deleting and adopting. Reference 2 comes in twice,
// so it has two holders and needs two deletions to leave, while reference 1 has one and goes at
// the first.
TEST_F(WebFormatSystem, PoolCountsAndIndexShifts) {
  Load(u"text¶");
  TAddinReferences pool;
  ::qz::TReferences first(true, false), second(true, false);
  first.LoadFromXML(u"<References>" + Item(1, u"A", 2001) + Item(2, u"B", 2002) + u"</References>", false);
  second.LoadFromXML(u"<References>" + Item(2, u"B", 2002) + Item(3, u"", 2003) + u"</References>", false);
  pool.Add(first);
  TFmtReferences& added = pool.Add(second);
  ASSERT_EQ(added.Count(), 2);
  EXPECT_EQ(pool.Count(), 3);
  EXPECT_EQ(added.Items(0), pool.Items(1));  // the pooled object, not a copy
  // Reference 3 was written with an empty author, which is what makes it anonymous.
  EXPECT_TRUE(added.Items(1)->IsAnonymous());
  EXPECT_EQ(pool.Holders(pool.Items(1)), 2);

  TFmtReferences drop(false, false);
  drop.AddItemPtr(pool.Items(1));
  // Holders of reference 2 go from 2 to 1, so it stays and the count is still 3.
  pool.Delete(drop);  // one holder less
  EXPECT_EQ(pool.Count(), 3);
  TFmtReferences dropFirst(false, false);
  dropFirst.AddItemPtr(pool.Items(0));
  // Reference 1 had one holder. Once it is out, references 2 and 3 move from index 1 and 2 to 0
  // and 1; a stale index would no longer match the position in the pool.
  pool.Delete(dropFirst);  // the last holder: out, the later ones move down
  ASSERT_EQ(pool.Count(), 2);
  EXPECT_EQ(pool.Items(0)->Index(), 0);
  EXPECT_EQ(pool.Items(1)->Index(), 1);
  EXPECT_EQ(U8(::qz::GUIDToWideString(pool.Items(0)->UID())), U8(UID(2)));

  // References read for the pool alone join it themselves; a pooled UID answers the pooled one.
  TFmtReferences read(true, false);
  read.LoadFromXML(u"<References>" + Item(2, u"B", 2002) + Item(4, u"D", 2004) + u"</References>", false);
  // Unlike a plain lookup, adopting also counts a holder: reference 2 is already pooled and rises
  // from 1 to 2, while reference 4 joins as the very object that was read, at index 2 with one
  // holder. The returned list therefore mixes an older pooled object with a new one.
  TFmtReferences& adopted = pool.Adopt(read);
  ASSERT_EQ(adopted.Count(), 2);
  EXPECT_EQ(adopted.Items(0), pool.Items(0));
  EXPECT_NE(adopted.Items(0), read.Items(0));
  EXPECT_EQ(adopted.Items(1), read.Items(1));
  EXPECT_EQ(pool.Count(), 3);
  EXPECT_EQ(read.Items(1)->Index(), 2);
  EXPECT_EQ(pool.Holders(read.Items(1)), 1);
  EXPECT_EQ(pool.Holders(pool.Items(0)), 2);
}

// A reference cited again is pooled once, as its first citation stored it; every citation keeps
// its own citation values (pages, prefix) however its copy of the reference reads otherwise, and
// an item too short to be a reference still breaks its citation.
TEST_F(WebFormatSystem, ARepeatedReferenceIsPooledAsFirstReadAndEachCitationKeepsItsOwnValues) {
  // Builds reference 1 with a chosen author and extra values. UID, title, year and pages stay the
  // same, so two items differ just in what the test varies.
  const auto item = [](const WideString& author, const WideString& extra) {
    return u"<Item><ID>1</ID><UID>" + UID(1) +
           u"</UID><Title>Title 1</Title><Template>Generic</Template><Star>0</Star><Tag>0</Tag>"
           u"<Author>" + author + u"</Author><Year>2001</Year><Details><pages>1-20</pages>"
           u"</Details><Extra>" + extra + u"</Extra></Item>";
  };
  const auto citation = [](const WideString& items) {
    return u"<Citation><Group><References>" + items + u"</References></Group></Citation>";
  };
  // The second citation gives reference 1 the author Stale, which must lose to Smith from the
  // first. The third has an item of ID and UID alone; its UID is already pooled, yet that must not
  // rescue the citation.
  Load(u"A " + CitationField(UID(901), citation(item(u"Smith", u"<CitPages>12</CitPages>") +
                                                Item(2, u"Jones", 2002))) +
       u" B " + CitationField(UID(902), citation(item(u"Stale", u"<CitPages>34</CitPages>"
                                                                u"<CitPrefix>see </CitPrefix>"))) +
       u" C " + CitationField(UID(903), citation(u"<Item><ID>1</ID><UID>" + UID(1) +
                                                 u"</UID></Item>")) +
       u"¶");
  ASSERT_EQ(Refs->CitationMgr().Count(), 3);
  EXPECT_EQ(Env.Log, (std::vector<WideString>{u"Broken " + UID(903)}));
  TAddinReferences& pool = Refs->AddinRefs();
  ASSERT_EQ(pool.Count(), 2);
  TFmtReference* pooled = pool.Find(::qz::WideStringToGUID(UID(1)));
  ASSERT_NE(pooled, nullptr);
  // Two holders, not three: the broken third citation does not count.
  EXPECT_EQ(pool.Holders(pooled), 2);
  EXPECT_EQ(U8(pooled->Author()), "Smith");
  EXPECT_EQ(U8(pooled->GetValues(u"pages")), "1-20");
  EXPECT_EQ(Citation(1).Groups().Items(0)->References().Items(0), pooled);

  struct Case {
    int Citation;
    const char* Pages;
    const char* Prefix;
  };
  // Both citations point to one pooled object, so restoring writes a citation's own values onto
  // it. Going back to citation 0 at the end shows that 34 and the prefix "see " are replaced
  // again, the prefix by an empty one, and do not linger from the citation before.
  for (const Case& c : {Case{0, "12", ""}, Case{1, "34", "see "}, Case{0, "12", ""}}) {
    SCOPED_TRACE(c.Citation);
    // One entry per reference: the first citation holds references 1 and 2, the second holds
    // reference 1.
    ASSERT_EQ(Citation(c.Citation).ExtraInfos().Count(), c.Citation == 0 ? 2 : 1);
    Citation(c.Citation).ExtraInfosRestore();
    EXPECT_EQ(U8(pooled->CitPages()), c.Pages);
    EXPECT_EQ(U8(pooled->CitPrefix()), c.Prefix);
  }
  // Saved again, the second citation writes the reference as pooled, with its own values.
  Citation(1).SaveData();
  // The loop ended with the values of citation 0 on the pooled object, so finding 34 here shows
  // that saving takes the citation's own values and not whatever the object carried last.
  const std::string data = U8(Doc->ReadDocVarible(u"QZ.Ref" + UID(902)));
  EXPECT_NE(data.find("<Author>Smith</Author>"), std::string::npos) << data;
  EXPECT_NE(data.find("<CitPages>34</CitPages>"), std::string::npos) << data;
  EXPECT_NE(data.find("<pages>1-20</pages>"), std::string::npos) << data;
}

// The older attribute name is still read but is replaced on saving, so a document moves to the
// short name the first time its citation is written back. The second, empty group must not break
// the citation.
TEST_F(WebFormatSystem, LegacySecondaryTemplatesAreSavedBackAsSecTmpl) {
  Load(u"A " + CitationField(UID(901), u"<Citation SecondaryTemplates=\"1\">" + Group({1}) +
                                           u"<Group><References></References></Group></Citation>") +
       u"¶");
  ASSERT_EQ(Refs->CitationMgr().Count(), 1);
  EXPECT_TRUE(Citation(0).UseSecondaryTemplates());
  Citation(0).SaveData();
  // Citation data are kept in a document variable named QZ.Ref followed by the field's UID, so the
  // result of SaveData is read there and not from the field.
  const WideString data = Doc->ReadDocVarible(u"QZ.Ref" + UID(901));
  EXPECT_NE(data.find(u"SecTmpl=\"1\""), WideString::npos) << U8(data);
  EXPECT_EQ(data.find(u"SecondaryTemplates"), WideString::npos) << U8(data);
  // The group without references is not written.
  EXPECT_EQ(::qz::WideToUTF8(data).find("<Group><References></References></Group>"), std::string::npos);
}

TEST_F(WebFormatSystem, BreakAllGroupsPutsThePrefixOnTheFirstPieceAndTheSuffixOnTheLast) {
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1, 2, 3}, u"see ", u", p. 4") +
                                           u"</Citation>") + u"¶");
  // True means that something was split: one group of three references becomes three groups of
  // one, in the same order.
  EXPECT_TRUE(Refs->CitationMgr().BreakAllGroups());
  const ::qz::TFmtRefGroups& groups = Citation(0).Groups();
  ASSERT_EQ(groups.Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(groups.Items(i)->References().Count(), 1);
    EXPECT_EQ(U8(::qz::GUIDToWideString(groups.Items(i)->References().Items(0)->UID())), U8(UID(i + 1)));
    EXPECT_EQ(groups.Items(i)->Prefix(), i == 0 ? u"see " : u"");
    EXPECT_EQ(groups.Items(i)->Suffix(), i == 2 ? u", p. 4" : u"");
    // The manager's list must hold the same group objects as the citation and number them afresh,
    // or later formatting would work on the group that was split.
    EXPECT_EQ(Refs->GroupMgr().Groups().Items(i), groups.Items(i));
    EXPECT_EQ(groups.Items(i)->Index(), i);
  }
  // With one reference in each group there is nothing left to split, so a second call reports no
  // change.
  EXPECT_FALSE(Refs->CitationMgr().BreakAllGroups());
}

TEST_F(WebFormatSystem, InsertingReferencesACitationHoldsAddsNoDuplicate) {
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u"¶");
  // The cursor inside the citation: the new group keeps only what the citation lacks.
  auto field = Doc->WordDocument()->Fields()->Item(1);
  // An empty range one character into the result puts the cursor inside the field, which makes the
  // insertion extend this citation instead of making a new field.
  App->Selection()->SetRange(field->Result()->Start() + 1, field->Result()->Start() + 1);
  ::qz::TReferences refs(true, false);
  refs.LoadFromXML(u"<References>" + Item(1, u"A", 2001) + Item(2, u"B", 2002) + u"</References>", false);
  WideString fieldID;
  TCitation* citation = Refs->CitationMgr().InsertCitation(refs, fieldID, {});
  // The existing citation comes back, and fieldID is filled with its UID. Of references 1 and 2
  // just the second is new to it.
  ASSERT_EQ(citation, Refs->CitationMgr().Items(0));
  EXPECT_EQ(fieldID, UID(901));
  ASSERT_EQ(citation->Groups().Count(), 2);  // the group style is off: one group per reference
  EXPECT_EQ(U8(::qz::GUIDToWideString(citation->Groups().Items(1)->References().Items(0)->UID())),
            U8(UID(2)));
  // All duplicates: no group at all.
  TCitation* again = Refs->CitationMgr().InsertCitation(refs, fieldID, {});
  // References 1 and 2 are both held by now, so the citation is still returned but its count stays
  // at 2, and so does the manager's list.
  EXPECT_EQ(again->Groups().Count(), 2);
  EXPECT_EQ(Refs->GroupMgr().Groups().Count(), 2);
}

TEST_F(WebFormatSystem, ANewCitationTypedBetweenTwoLandsBetweenThem) {
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u" mid{^}{/^} " +
       CitationField(UID(902), u"<Citation>" + Group({2}) + u"</Citation>") + u"¶");
  // The positions were read before the new field moved the second one on.
  EXPECT_EQ(Refs->CitationMgr().Items(1)->Index(), 2);
  ::qz::TReferences refs(true, false);
  refs.LoadFromXML(u"<References>" + Item(3, u"C", 2003) + u"</References>", false);
  WideString fieldID;
  // The cursor stands between the two fields, so the new field pushes the second one further along
  // the document. Placing the citation by positions read earlier could put it in the wrong order.
  TCitation* made = Refs->CitationMgr().InsertCitation(refs, fieldID, {});
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(Refs->CitationMgr().Count(), 3);
  // Items counts from 0 and Index from 1, so the new citation at Items(1) takes the place that had
  // Index 2.
  EXPECT_EQ(Refs->CitationMgr().Items(1), made);
  EXPECT_EQ(made->Field()->ID(), fieldID);
  // Inserting stores the data itself; the test never calls SaveData.
  EXPECT_NE(Doc->ReadDocVarible(u"QZ.Ref" + fieldID), u"");
}

// Both citations cite reference 1, so the second group is a mirror of the first. Deleting the
// first citation takes away the group the mirror points to, so the link has to be cleared and the
// remaining group must stand on its own.
TEST_F(WebFormatSystem, DeletingACitationLeavesNoMirrorOfItsGroups) {
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u" B " +
       CitationField(UID(902), u"<Citation>" + Group({1}) + u"</Citation>") + u"¶");
  TFmtRefGroup* repeated = Citation(1).Groups().Items(0);
  ASSERT_TRUE(repeated->IsMirror());
  EXPECT_EQ(repeated->MirrorMain(), Citation(0).Groups().Items(0));
  Refs->CitationMgr().DeleteCitation(&Citation(0));
  ASSERT_EQ(Refs->CitationMgr().Count(), 1);
  EXPECT_FALSE(repeated->IsMirror());
  EXPECT_EQ(repeated->MirrorMain(), nullptr);
  EXPECT_EQ(repeated->Index(), 0);
  ASSERT_EQ(Refs->AddinRefs().Count(), 1);
  // The reference stays pooled because the second citation still holds it, with the holders going
  // from 2 to 1.
  EXPECT_EQ(Refs->AddinRefs().Holders(Refs->AddinRefs().Items(0)), 1);
}

// A main application that answers the library's records by UID, and finds by title.
class TTestHostManager : public host::IHostManager {
 public:
  int32_t GetNoteSelectionCount() override { return 0; }
  int32_t GetReferenceSelectionCount() override { return 0; }
  ::qz::RawByteString GetSelectedNoteRTF(int32_t) override { return {}; }
  TFmtReferences& GetSelectedReferences() override { return FNone; }
  void Activate() override {}
  void CloseHost() override {}
  bool EditReference(TFmtReference&) override { return false; }
  // Calls that matter for an update are logged by name; the rest of the interface answers with
  // empty or false values.
  void EnsureHost() override { Log.push_back(u"EnsureHost"); }
  ::qz::TItemPtr<TFmtReference> FindSpecReference(const WideString&, const WideString& title,
                                                 int32_t) override {
    Log.push_back(u"Find " + title);
    auto found = ::qz::MakeItem<TFmtReference>();
    found->SetTitle(title + u" (found)");
    return found;
  }
  WideString GetReferenceField(const TFmtReference& ref, const WideString& name) override {
    Log.push_back(u"Field " + name);
    return u"value of " + ref.Title();
  }
  WideString SelectStyle() override { return {}; }
  void ShowSearchWindow(const WideString&) override {}
  void StartHost() override {}
  // Knows the exact title "Title 1" and no other, so references 2 and 3 are refused and count as
  // belonging to another library. It also overwrites the database ID, which lets the test see
  // whether the caller puts the former one back.
  bool UpdateReference(TFmtReference& ref) override {
    Log.push_back(u"Update " + ref.Title());
    if (ref.Title() != u"Title 1") return false;
    ref.SetTitle(u"Title 1 (updated)");
    ref.SetDBUID(u"other");
    return true;
  }
  std::vector<WideString> Log;

 private:
  // The empty selection; a member because the getter returns a reference that must stay valid
  // after the call.
  TFmtReferences FNone{true, false};
};

// Reference 1 is updated directly in both cases. References 2 and 3 are refused by the host, so
// the user's answer decides: with no, Title 2 stays as it was; with yes, it is searched for and
// becomes "Title 2 (found)".
TEST_F(WebFormatSystem, UpdateReferencesAsksOnceForReferencesOfAnotherLibrary) {
  struct Case {
    int Answer;
    const char16_t* Title2;
  };
  const Case cases[] = {{::platform::IDNO, u"Title 2"}, {::platform::IDYES, u"Title 2 (found)"}};
  for (const Case& c : cases) {
    Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1, 2, 3}) + u"</Citation>") + u"¶");
    TTestHostManager host;
    // Differs from the plain test document just in handing out a host manager. The system under
    // test is built on it, over the same Word document that Load opened.
    struct TEnvWithHost : TTestDocument {
      host::IHostManager* Host = nullptr;
      host::IHostManager* GetHostManager() override { return Host; }
    };
    // Cleared on each pass, since the expected count of one box is per case.
    Services.MessageBoxes.Calls.clear();
    Services.MessageBoxes.Answers = {c.Answer};
    // The system reaches its host manager through its document.
    TEnvWithHost withHost;
    withHost.Doc = Doc.get();
    withHost.Style = &Style;
    withHost.Host = &host;
    TFormatSystem system(&withHost, RefCitationManagerClass());
    withHost.Systems = {&system};
    withHost.Enumerate(true);
    // Set after the enumeration, which makes the pool anew. The host will answer with "other", so
    // finding DB1 afterwards proves that the ID was kept.
    system.AddinRefs().Items(0)->SetDBUID(u"DB1");
    // These carry the question from one system to the next: afterwards confirmed is true whatever
    // the user chose, and answer tells which it was.
    bool confirmed = false, answer = false;
    system.UpdateReferences(confirmed, answer);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(answer, c.Answer == ::platform::IDYES);
    EXPECT_EQ(Services.MessageBoxes.Calls.size(), 1u);  // asked once for two references
    TAddinReferences& pool = system.AddinRefs();
    EXPECT_EQ(pool.Items(0)->Title(), u"Title 1 (updated)");
    EXPECT_EQ(pool.Items(0)->DBUID(), u"DB1");  // the database ID it had is kept
    EXPECT_EQ(pool.Items(1)->Title(), c.Title2);
    // The citation stored what the pool now holds.
    EXPECT_NE(Doc->ReadDocVarible(u"QZ.Ref" + UID(901)).find(u"Title 1 (updated)"), WideString::npos);
  }
}

TEST_F(WebFormatSystem, UnformatNumbersTheCitationsAndRemovesTheBibliography) {
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u" B " +
       CitationField(UID(902), u"<Citation>" + Group({2}) + u"</Citation>") + u" C " +
       CitationField(UID(903), u"<Citation>" + Group({3}) + u"</Citation>") +
       u"¶{F| ADDIN QZ.Bib|Bibliography}¶");
  // Load has enumerated already. A second forced pass makes the citations anew, so Unformat must
  // work on the rebuilt ones and still number them 1 to 3.
  Env.Enumerate(true);
  Refs->Unformat();
  EXPECT_EQ(FieldText(1), u"{#1}");
  EXPECT_EQ(FieldText(2), u"{#2}");
  EXPECT_EQ(FieldText(3), u"{#3}");
  // Four fields before, three after: the bibliography field is gone and the citation fields
  // remain.
  EXPECT_EQ(Doc->WordDocument()->Fields()->Count(), 3);
  // Codes and data stay.
  EXPECT_NE(Doc->ReadDocVarible(u"QZ.Ref" + UID(902)), u"");
}

TEST_F(WebFormatSystem, ADisabledStyleWritesNothing) {
  // Emptying the first bibliography template is enough to disable the system, because that
  // template needs at least one element.
  Style.DefaultLayer().References().Bibliography().Templates().Items(0).Fields().Clear();
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u"¶");
  // Deliberately the other kind: the reference system has to look at its own part of the style to
  // decide, and the check at the end needs a value that differs from that part.
  Style.SetLayerFormatType(::qz::sclftComments);
  Refs->DecideEnabled();
  EXPECT_FALSE(Refs->Enabled());
  Refs->Format();
  EXPECT_EQ(FieldText(1), u"(old)");
  // Still one field, so no bibliography was added either.
  EXPECT_EQ(Doc->WordDocument()->Fields()->Count(), 1);
  EXPECT_EQ(Style.LayerFormatType(), ::qz::sclftComments);  // put back
}

TEST_F(WebFormatSystem, AFullFormatWritesCitationsAndABibliography) {
  ::qz::AddinUserConfig().SetGenerateReport(false);
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u"¶");
  Refs->DecideEnabled();
  ASSERT_TRUE(Refs->Enabled());
  EXPECT_TRUE(Refs->Format());
  EXPECT_NE(FieldText(1), u"(old)");
  EXPECT_EQ(U8(FieldText(1)), "Author, 2001");
  // With the report switched off, the new bibliography is the one field added to the citation.
  ASSERT_EQ(Doc->WordDocument()->Fields()->Count(), 2);
  EXPECT_NE(U8(FieldText(2)).find("Title 1"), std::string::npos) << U8(FieldText(2));
}

TEST_F(WebFormatSystem, TheReportNamesEachReferenceByItsFirstCitation) {
  ::qz::AddinUserConfig().SetGenerateReport(true);
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u" B " +
       CitationField(UID(902), u"<Citation>" + Group({1}) + Group({2}) + u"</Citation>") + u"¶");
  Refs->DecideEnabled();
  EXPECT_TRUE(Refs->Format());
  auto fields = Doc->WordDocument()->Fields();
  ASSERT_EQ(fields->Count(), 4);  // two citations, the bibliography, the report
  EXPECT_EQ(U8(fields->Item(4)->Code()->Text()), " ADDIN QZ.Rep");
  // Reference 1 is cited twice and counted once, so three cited items give a total of 2.
  EXPECT_NE(U8(FieldText(4)).find("Reference in current document is 2"), std::string::npos)
      << U8(FieldText(4));
}

TEST_F(WebFormatSystem, FootnoteStylesWriteFootnotes) {
  ::qz::AddinUserConfig().SetGenerateReport(false);
  Style.DefaultLayer().References().SetPosition(::qz::scfpFootnote);
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u" B¶");
  Refs->DecideEnabled();
  Refs->Format();
  // Asserted first because the next line dereferences it.
  ASSERT_NE(Citation(0).Footnote(), nullptr);
  EXPECT_EQ(Citation(0).Footnote()->Results().Count(), 1);
  EXPECT_EQ(Doc->WordDocument()->Footnotes()->Count(), 1);
  ::qz::AddinUserConfig().SetGenerateReport(true);
}

// The system may be enabled here, but with no citation there are no groups. Existing bibliography
// and report fields then keep their text and are not cleared as outdated.
TEST_F(WebFormatSystem, WithoutGroupsOrReportNothingIsWrittenOrRemoved) {
  ::qz::AddinUserConfig().SetGenerateReport(false);
  Load(u"Text¶{F| ADDIN QZ.Bib|Old list}¶{F| ADDIN QZ.Rep|Old report}¶");
  Refs->DecideEnabled();
  Refs->Format();
  EXPECT_EQ(FieldText(1), u"Old list");
  EXPECT_EQ(FieldText(2), u"Old report");
  ::qz::AddinUserConfig().SetGenerateReport(true);
}

TEST_F(WebFormatSystem, FootnoteStylesSortGroupsByAppearance) {
  struct Case {
    ::qz::TSCFormatPosition Position;
    std::vector<int> Order;  // reference numbers of the groups after sorting
  };
  // Reference 2 is cited before reference 1. Sorting by title puts 1 first for endnotes, while for
  // footnotes the same sort setting is passed over and the order of citing, 2 then 1, stands.
  const Case cases[] = {{::qz::scfpEndnote, {1, 2}}, {::qz::scfpFootnote, {2, 1}}};
  ::qz::TQZStyleBibliography& bib = Style.DefaultLayer().References().Bibliography();
  // Set once outside the loop: the style survives each Load, so adding the title field per case
  // would pile up sort fields.
  bib.SetSortType(::qz::scstByFields);
  ::qz::test::AddField(bib.SortOrder(), ::qz::scftField, u"title");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Position));
    Style.DefaultLayer().References().SetPosition(c.Position);
    Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({2}) + u"</Citation>") + u" B " +
         CitationField(UID(902), u"<Citation>" + Group({1}) + u"</Citation>") + u"¶");
    // Sorting reads the position and sort settings through the style's active part, so the
    // reference part has to be selected first.
    Refs->ActivateCorrespondingStyleLayerFormatType();
    Refs->SortGroups();
    std::vector<int> order;
    for (const TFmtRefGroup* group : Refs->GroupMgr().Groups()) {
      order.push_back(static_cast<int>(group->References().Items(0)->ID()));
    }
    EXPECT_EQ(order, c.Order);
    // The index follows the sorted position, whichever group came first.
    EXPECT_EQ(Refs->GroupMgr().Groups().Items(0)->Index(), 0);
  }
}

// Step a succeeds, b throws while formatting and c is disabled. The exception must stay inside
// DoFormatEx, or the loop would end before c.
TEST(WebFormatable, APreparationThatFailsSkipsOnlyThatOutput) {
  struct TStep : TFormatable {
    bool Fail = false;
    std::vector<std::string>* Log = nullptr;
    std::string Name;
    bool DoFormat() override {
      if (Fail) throw EPrepareFailed();
      Log->push_back("format " + Name);
      return true;
    }
    void DoOutput() override { Log->push_back("output " + Name); }
  };
  std::vector<std::string> log;
  TStep a, b, c;
  a.Log = b.Log = c.Log = &log;
  a.Name = "a";
  b.Name = "b";
  c.Name = "c";
  b.Fail = true;
  c.SetEnabled(false);
  for (TStep* step : {&a, &b, &c}) step->DoFormatEx();
  // Output runs as a second pass after the formatting of the three steps; b is skipped for its
  // failed preparation and c for being disabled, so a alone writes.
  for (TStep* step : {&a, &b, &c}) step->DoOutputEx();
  // Compared before the Format calls below, which can add further entries to the log.
  EXPECT_EQ(log, (std::vector<std::string>{"format a", "output a"}));
  EXPECT_TRUE(b.PrepareFailed());
  EXPECT_FALSE(b.Format());
  EXPECT_TRUE(a.Format());
}

// The reference is copied, changed as an analysis would change it, and restored. The year letter
// has its own flag, while the authors flag carries two marks together, the added initial 1 and the
// author count 3. Unflagged marks fall back to 0.
TEST(WebFormatable, TheCitationAnalysisCarriesOnlyTheFlaggedMarksIntoTheBibliography) {
  struct Case {
    TRefCitToBibFlags Flags;
    int32_t YearLetter, AddInitial, Authors;
  };
  const Case cases[] = {{0, 0, 0, 0},
                        {rcbfAmbYearLetter, 2, 0, 0},
                        {rcbfAmbAuthors, 0, 1, 3},
                        {rcbfAmbYearLetter | rcbfAmbAuthors, 2, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Flags));
    TFmtReferences refs(true, false);
    auto ref = ::qz::MakeItem<TFmtReference>();
    ref->SetPages(u"Before");
    refs.AddItemPtr(ref.get());
    // Has to be made before the changes below, because it is the state that Restore returns to.
    TFmtRefItemCitToBib copies(refs);
    ref->SetPages(u"Changed by the analysis");
    ref->SetAmbYearLetter(2);
    ref->SetAmbAddInitial(1);
    ref->SetAmbAuthors(3);
    copies.Restore(c.Flags);
    // Checked for every flag combination: values other than the marks are put back whatever the
    // flags say.
    EXPECT_EQ(ref->Pages(), u"Before");
    EXPECT_EQ(ref->AmbYearLetter(), c.YearLetter);
    EXPECT_EQ(ref->AmbAddInitial(), c.AddInitial);
    EXPECT_EQ(ref->AmbAuthors(), c.Authors);
  }
}

TEST_F(WebFormatSystem, AFieldGoneAsksForAFullFormatExceptUnderWPSOffice) {
  const WideString markup =
      u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u"¶";
  Load(markup);
  auto& manager = dynamic_cast<TRefCitationManager&>(Refs->CitationMgr());
  EXPECT_FALSE(manager.NeedFullFormat());
  Doc->WordDocument()->Fields()->Item(1)->Delete();
  // Deleting the Word field directly leaves the manager with a citation whose field is gone, which
  // is what this check detects.
  EXPECT_FALSE(manager.CheckFiledValid());
  EXPECT_TRUE(manager.NeedFullFormat());
  Env.LiveFormat = false;
  // Without live formatting a missing field no longer asks for a full format.
  EXPECT_FALSE(manager.NeedFullFormat());
  Env.LiveFormat = true;

  // The same under WPS Office: only numbered citations ask for it.
  Policy->WPSHost = true;
  Load(markup);
  // The second Load destroyed the former systems, so the manager reference taken above is no
  // longer valid and a new one is needed.
  auto& wps = dynamic_cast<TRefCitationManager&>(Refs->CitationMgr());
  Doc->WordDocument()->Fields()->Item(1)->Delete();
  EXPECT_FALSE(wps.NeedFullFormat());
  ::qz::test::AddField(Style.DefaultLayer().References().Citation().Templates().Items(0).Fields(),
                       ::qz::scftBibNum);
  // The number field added to the citation template turns the answer: losing one numbered citation
  // can shift the numbers of the others.
  EXPECT_TRUE(wps.NeedFullFormat());
}

TEST_F(WebFormatSystem, AnEditedCitationIsFormattedWithTheBibliographyAndTheCursorGoesBehindIt) {
  ::qz::AddinUserConfig().SetGenerateReport(false);
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u" B " +
       CitationField(UID(902), u"<Citation>" + Group({2}) + u"</Citation>") + u"¶");
  Refs->DecideEnabled();
  // Puts the cursor at the start of the document, so that its later place can come just from the
  // formatting.
  App->Selection()->SetRange(0, 0);
  Refs->CitationMgr().CitationChanged(&Citation(0));
  EXPECT_EQ(U8(FieldText(1)), "Author, 2001");
  // The other citation too: its text may follow the edited one's (year letters, added names).
  EXPECT_EQ(U8(FieldText(2)), "Author, 2002");
  // Two citations plus the bibliography that this call has created.
  ASSERT_EQ(Doc->WordDocument()->Fields()->Count(), 3);
  EXPECT_NE(U8(FieldText(3)).find("Title 1"), std::string::npos);
  auto field = Doc->WordDocument()->Fields()->Item(1);
  // One past the end of the result, because the mark that closes a Word field takes up a position
  // of its own.
  EXPECT_EQ(App->Selection()->Start(), field->Result()->End() + 1);
  ::qz::AddinUserConfig().SetGenerateReport(true);
}

TEST_F(WebFormatSystem, FormatRelativeAsNeeded) {
  struct Case {
    bool Report, Live, Numbered;
    std::vector<WideString> Log;
  };
  // A report asks for the full format with or without live formatting. Without a report it takes
  // both live formatting and numbered citations; either one alone, as in the fourth and fifth
  // cases, asks for nothing.
  const Case cases[] = {
      {true, true, false, {u"FullFormatDocument"}},
      {true, false, false, {u"FullFormatDocument"}},
      {false, true, true, {u"FullFormatDocument"}},
      {false, true, false, {}},
      {false, false, true, {}},
      {false, false, false, {}},
  };
  Load(u"A " + CitationField(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u"¶");
  auto& manager = dynamic_cast<TRefCitationManager&>(Refs->CitationMgr());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Report << c.Live << c.Numbered);
    ::qz::AddinUserConfig().SetGenerateReport(c.Report);
    Env.LiveFormat = c.Live;
    auto& fields = Style.DefaultLayer().References().Citation().Templates().Items(0).Fields();
    // The style carries over from case to case, so the number field is added just when absent and
    // deleted just when present. The manager stays the same throughout and must read the changed
    // template each time.
    if (c.Numbered && fields.IndexOfFieldType(::qz::scftBibNum) < 0) {
      ::qz::test::AddField(fields, ::qz::scftBibNum);
    } else if (!c.Numbered && fields.IndexOfFieldType(::qz::scftBibNum) >= 0) {
      fields.Delete(fields.IndexOfFieldType(::qz::scftBibNum));
    }
    EXPECT_EQ(manager.NumberedCitations(), c.Numbered);
    Env.Log.clear();
    manager.FormatRelativeAsNeeded(nullptr);
    EXPECT_EQ(Env.Log, c.Log);
  }
  ::qz::AddinUserConfig().SetGenerateReport(true);
}

TEST_F(WebFormatSystem, ACommentKeepsItsFirstReferenceAndItsTextIsWrittenOnce) {
  Load(u"Text{^}{/^}¶");
  ::qz::TReferences refs(true, false);
  refs.LoadFromXML(u"<References>" + Item(1, u"A", 2001) + Item(2, u"B", 2002) + u"</References>", false);
  WideString fieldID;
  TCitation* comment = Cmts->CitationMgr().InsertCitation(refs, fieldID, u"My remark");
  ASSERT_NE(comment, nullptr);
  // Two references are offered and one is kept, where a reference citation would have taken both.
  ASSERT_EQ(comment->Groups().Count(), 1);
  EXPECT_EQ(comment->Groups().Items(0)->References().Count(), 1);
  EXPECT_EQ(FieldText(1), u"My remark");
  // The remark is dropped from the citation once it is in the field. If it stayed, a later Format
  // could write it again over the user's own text.
  EXPECT_EQ(comment->Param(), u"");
  Doc->WordDocument()->Fields()->Item(1)->Result()->SetText(u"edited by hand");
  comment->Format();
  EXPECT_EQ(FieldText(1), u"edited by hand");
  // Comments keep their data under a QZ.Cmt name and a Comment root, apart from the QZ.Ref
  // variables of references.
  const WideString data = Doc->ReadDocVarible(u"QZ.Cmt" + fieldID);
  EXPECT_NE(data.find(u"<Comment>"), WideString::npos) << U8(data);
}

}  // namespace
}  // namespace qzw::wa::addin
