/*
 * Checks the storage routines for field data against in-memory documents: the ID map, the document
 * variables, reading and writing a field's text, repairing emptied fields, and copying variables
 * from subdocuments. A test typically builds a document from markup, calls one routine under the
 * Classic or Web policy, then compares the document's description, its variables and the map with
 * what is expected. Table-driven tests build a fresh document and map where cases must not affect
 * each other. Failures are injected just before the call under test and cleared before the checks,
 * because the checks read through the same objects.
 */
#include "wordstore/WordStorage.h"

#include "testsupport/ExpectRaises.h"
#include "testsupport/TestSupport.h"
#include "wordstore/WordFixture_test.h"

namespace qz::wordstore::test {
namespace {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;

// Markup for one document variable, put after the last paragraph of a document. Nothing is escaped
// here, so an expectation whose value holds braces, such as a GUID, has to pass through Canon
// before it is compared with Describe.
WideString Var(WideStringView name, WideStringView value) {
  return u"{V:" + WideString(name) + u"|" + WideString(value) + u"}";
}
WideString Complete(WideStringView kind, WideStringView id, WideStringView data) {
  return u" ADDIN " + WideString(kind) + u"." + WideString(id) + WideString(data);
}

class StorageTest : public WordFixture {};

// ----- the map --------------------------------------------------------------------------------

TEST_F(StorageTest, TheMapTakesFieldDataVariablesByTheirShapeAlone) {
  // The ID with its braces is 38 characters, so "QZ.Ref" + guid has the required 44, with the
  // braces at indexes 6 and 43.
  const WideString guid(kG1);
  struct Case {
    WideString Name;
    WideString Value;
    bool InMap;
  };
  // The square-bracket name keeps the full length of 44 and the right prefix, so the brace check
  // alone rejects it. The names of 43 and 45 characters fail on length before any character is
  // looked at.
  const Case cases[] = {
      {u"QZ.Ref" + guid, u"v", true},
      {u"QZ.Xyz" + guid, u"v", true},    // any three letters after "QZ."
      {u"QZ.Re" + guid, u"v", false},    // 43 characters
      {u"QZ.Refs" + guid, u"v", false},  // 45 characters
      {u"qz.Ref" + guid, u"v", false},   // "QZ." compares exactly
      {u"QZ.Ref" + guid, u"", false},    // an empty value
      {u"QZ.Ref[" + guid.substr(1, 36) + u"]", u"v", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Name) + " = " + U8(c.Value));
    auto doc = NewDoc(u"text¶" + Var(c.Name, c.Value));
    TFieldDataMap map;
    // An entry from before the rebuild shows that the map is cleared first; left in place, it
    // would also raise each expected count by one.
    map.Store(u"stale", u"gone");
    RebuildFieldDataMap(*doc, map);
    EXPECT_EQ(map.Find(u"stale"), u"");
    EXPECT_EQ(map.Count(), c.InMap ? 1u : 0u);
    // The key is the name from index 6 on, the braced ID without its kind, so QZ.Xyz is found
    // under the same guid as QZ.Ref.
    if (c.InMap) {
      EXPECT_EQ(U8(map.Find(guid)), U8(c.Value));
    }
  }
}

// Both names shorten to the same braced ID, so the second Store replaces the first. The order of
// the document's variables decides, not the kind.
TEST_F(StorageTest, OfTwoVariablesWithOneIDTheLaterWins) {
  auto doc = NewDoc(u"text¶" + Var(u"QZ.Cmt" + WideString(kG1), u"comment") +
                    Var(u"QZ.Ref" + WideString(kG1), u"citation"));
  TFieldDataMap map;
  RebuildFieldDataMap(*doc, map);
  EXPECT_EQ(map.Count(), 1u);
  EXPECT_EQ(U8(map.Find(WideString(kG1))), "citation");
}

// RebuildFieldDataMap catches failures variable by variable, so the failed value of kG1 leaves no
// entry and the loop still reaches kG2.
TEST_F(StorageTest, AVariableTheWordProcessorFailsToReadIsSkipped) {
  auto doc = NewDoc(u"text¶" + Var(u"QZ.Ref" + WideString(kG1), u"one") +
                    Var(u"QZ.Ref" + WideString(kG2), u"two"));
  Failures->Fail(u"Variable.Value");  // the first variable's value
  TFieldDataMap map;
  RebuildFieldDataMap(*doc, map);
  EXPECT_EQ(map.Find(WideString(kG1)), u"");
  EXPECT_EQ(U8(map.Find(WideString(kG2))), "two");
}

// ----- variables ------------------------------------------------------------------------------

TEST_F(StorageTest, VariablesAreReadAndWrittenByNameUnderEachPolicy) {
  auto doc = NewDoc(u"text¶" + Var(u"qz_stylename", u"APA"));
  struct Case {
    const char* Policy;
    TWordStorePolicy* P;
    // What a lookup in the wrong case gives. Classic compares the found name with the requested
    // one and rejects it; the web host accepts the word processor's own match.
    WideString ReadOtherCase;
  };
  const Case cases[] = {{"classic", &Classic, u""}, {"web host", &Web, u"APA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Policy);
    EXPECT_EQ(U8(ReadDocVariableValue(doc.get(), u"qz_stylename", *c.P)), "APA");
    EXPECT_EQ(U8(ReadDocVariableValue(doc.get(), u"QZ_STYLENAME", *c.P)), U8(c.ReadOtherCase));
    EXPECT_EQ(ReadDocVariableValue(doc.get(), u"missing", *c.P), u"");
    EXPECT_EQ(ReadDocVariableValue(nullptr, u"qz_stylename", *c.P), u"");
    WriteDocVariableValue(nullptr, u"x", u"y", *c.P);  // nothing to write to
  }
  // A name not there yet adds exactly one variable; a name there changes it and adds none.
  WriteDocVariableValue(doc.get(), u"qz_docversion", u"Bibrix 2.0", Classic);
  WriteDocVariableValue(doc.get(), u"qz_stylename", u"MLA", Classic);
  // The web host sets the value through Item without looking for the variable first, so the same
  // call must both make a missing variable and change an existing one. The classic policy looks
  // first and calls Add when nothing is found.
  WriteDocVariableValue(doc.get(), u"qz_docsoft", u"MSWord", Web);
  WriteDocVariableValue(doc.get(), u"qz_docsoft", u"Other", Web);
  // A changed variable keeps its place and new ones follow in the order they were written. No
  // value holds braces, so the markup is compared without Canon.
  EXPECT_EQ(U8(Describe(*doc)),
            U8(u"text¶" + Var(u"qz_stylename", u"MLA") + Var(u"qz_docversion", u"Bibrix 2.0") +
               Var(u"qz_docsoft", u"Other")));
}

TEST_F(StorageTest, VariableFailuresReadEmptyAndWritesAreSwallowed) {
  auto doc = NewDoc(u"text¶" + Var(u"name", u"value"));
  for (TWordStorePolicy* policy : {&Classic, &Web}) {
    // The failure lasts until Clear, so it meets both the read and the write. The read after Clear
    // still gives "value", which shows that the write changed nothing and leaves the document fit
    // for the second policy.
    Failures->Fail(u"Variable.Value", -1);
    EXPECT_EQ(ReadDocVariableValue(doc.get(), u"name", *policy), u"");
    WriteDocVariableValue(doc.get(), u"name", u"changed", *policy);
    Failures->Clear();
    EXPECT_EQ(U8(ReadDocVariableValue(doc.get(), u"name", *policy)), "value");
  }
}

// ----- reading a field's data -----------------------------------------------------------------

TEST_F(StorageTest, DataIsLookedForInTheMapThenInDataThenInOtherDocuments) {
  const WideString id(kG1);
  const WideString name = u"QZ.Ref" + id;
  const WideString code = u" ADDIN QZ.Ref." + id;
  struct Case {
    const char* Name;
    WideString Variables;  // markup
    WideString FieldData;
    WideString CrossDoc;  // what the other documents answer
    bool DataFails;
    WideString Data;  // expected
    // Expected in both the variable and the map after the read. In the last case they keep the raw
    // text although it does not parse and the returned data is empty: storing comes before
    // parsing.
    WideString VariableAfter;
  };
  // The sources compete on purpose: where two hold a text, the data differ (<map/>, <data/>,
  // <other/>), so the result tells which one was used. An empty variable is left out of the map by
  // the rebuild and also reads as empty by name, so the search goes on to Data.
  const Case cases[] = {
      {"the map first", Var(name, Complete(u"QZ.Ref", id, u"<map/>")),
       Complete(u"QZ.Ref", id, u"<data/>"), u"", false, u"<map/>",
       Complete(u"QZ.Ref", id, u"<map/>")},
      {"an older document: Data, copied into a new variable", u"",
       Complete(u"QZ.Ref", id, u"<data/>"), Complete(u"QZ.Ref", id, u"<other/>"), false, u"<data/>",
       Complete(u"QZ.Ref", id, u"<data/>")},
      {"an empty variable falls through to Data", Var(name, u""),
       Complete(u"QZ.Ref", id, u"<data/>"), u"", false, u"<data/>",
       Complete(u"QZ.Ref", id, u"<data/>")},
      {"another document's copy", u"", u"", Complete(u"QZ.Ref", id, u"<other/>"), false,
       u"<other/>", Complete(u"QZ.Ref", id, u"<other/>")},
      {"Data that fails reads as empty", u"", Complete(u"QZ.Ref", id, u"<data/>"),
       Complete(u"QZ.Ref", id, u"<other/>"), true, u"<other/>",
       Complete(u"QZ.Ref", id, u"<other/>")},
      {"nowhere", u"", u"", u"", false, u"", u""},
      {"a text that is no field code", u"", u"<QZCitation/>", u"", false, u"", u"<QZCitation/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WideString fieldMarkup = u"{F|" + code + u"|(Smith)";
    if (!c.FieldData.empty()) fieldMarkup += u"|" + c.FieldData;
    auto doc = NewDoc(u"See " + fieldMarkup + u"}.¶" + c.Variables);
    TFieldDataMap map;
    // Filling the map first means that the first case is answered from the map, without a lookup
    // of the variable by name.
    RebuildFieldDataMap(*doc, map);
    int asked = 0;
    // Reached when the map, the variable and the field's Data all gave nothing; it must be asked
    // for the braced ID exactly as the caller passed it.
    auto crossDoc = [&](const WideString& askedID) {
      ++asked;
      EXPECT_EQ(askedID, id);
      return c.CrossDoc;
    };
    auto field = FirstField(*doc);
    // Set after the field is fetched and right before the read, so that it meets the Data call
    // inside ReadFieldData. The Clear afterwards keeps it away from the check of field->Data()
    // below.
    if (c.DataFails) Failures->Fail(u"Field.Data");
    const TFieldDataText read =
        ReadFieldData(*field, *doc, oftCitation, id, map, Classic, crossDoc);
    Failures->Clear();
    EXPECT_EQ(U8(read.Data), U8(c.Data));
    EXPECT_EQ(U8(ReadDocVariableValue(doc.get(), name, Classic)), U8(c.VariableAfter));
    EXPECT_EQ(U8(map.Find(id)), U8(c.VariableAfter));
    // A text that does not parse leaves ID and Code empty as well, so they are compared just for
    // the cases that expect data.
    if (!c.Data.empty()) {
      EXPECT_EQ(read.ID, id);
      EXPECT_EQ(U8(read.Code), U8(code));
    }
    // Data stays where it was.
    EXPECT_EQ(U8(field->Data()), U8(c.FieldData));
    // A second read comes from the map alone.
    const TFieldDataText again =
        ReadFieldData(*field, *doc, oftCitation, id, map, Classic, crossDoc);
    EXPECT_EQ(U8(again.Data), U8(c.Data));
  }
}

// ----- writing a field's data -----------------------------------------------------------------

class WriteDataTest : public StorageTest {
 protected:
  // A complete text of exactly `length` characters.
  static WideString DataOfLength(size_t length) {
    // Returns the data part alone: WriteFieldData puts the 52-character code in front and measures
    // the sum. For 65000 this gives 64948 characters. A length below 52 would wrap the unsigned
    // subtraction.
    const size_t head = Complete(u"QZ.Ref", kG1, u"").size();
    return WideString(length - head, u'x');
  }
};

// The field starts with a code that has no ID; the write adds the ID to the code and leaves the
// visible result "(Smith)" alone.
TEST_F(WriteDataTest, DataIsStoredInCodeVariableAndMap) {
  auto doc = NewDoc(u"See {F| ADDIN QZ.Ref|(Smith)}.¶");
  TFieldDataMap map;
  auto field = FirstField(*doc);
  const WideString id(kG1);
  WriteFieldData(*field, *doc, oftCitation, id, u"<groups/>", map, Classic, true);
  EXPECT_EQ(U8(Describe(*doc)),
            U8(Canon(u"See {F| ADDIN QZ.Ref." + id + u"|(Smith)}.¶" +
                     Var(u"QZ.Ref" + id, Complete(u"QZ.Ref", id, u"<groups/>")))));
  EXPECT_EQ(U8(map.Find(id)), U8(Complete(u"QZ.Ref", id, u"<groups/>")));
  // A variable that will not be written leaves code and map right.
  Failures->Fail(u"Variable.Value", -1);
  // The code is already right and is not rewritten. The failure to set the variable is caught
  // inside WriteDocVariableValue, so the map still receives the new text.
  WriteFieldData(*field, *doc, oftCitation, id, u"<more/>", map, Classic, false);
  Failures->Clear();
  EXPECT_EQ(U8(map.Find(id)), U8(Complete(u"QZ.Ref", id, u"<more/>")));
  // oftField lies outside the range oftCitation to oftCheckReport, which is checked before the
  // field, the variable or the map is touched.
  EXPECT_THROW(WriteFieldData(*field, *doc, oftField, id, u"", map, Classic, false),
               EAssertionFailed);
}

TEST_F(WriteDataTest, TheLimitDeletesOnlyAFieldThisCommandMade) {
  const WideString id(kG1);
  const WideString original = u"See {F| ADDIN QZ.Ref." + id + u"|(Smith)}.¶" +
                              Var(u"QZ.Ref" + id, Complete(u"QZ.Ref", id, u"<old/>"));
  struct Case {
    // Length of the complete text, code included, since that is what the limit of 65000 applies
    // to.
    size_t Length;
    bool CreatedNow;
    bool Stored;
    bool FieldStays;
  };
  const Case cases[] = {
      {65000, true, true, true},
      {65000, false, true, true},
      {65001, true, false, false},
      {65001, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Length << (c.CreatedNow ? " new" : " existing"));
    auto doc = NewDoc(original);
    TFieldDataMap map;
    RebuildFieldDataMap(*doc, map);
    auto field = FirstField(*doc);
    const WideString data = DataOfLength(c.Length);
    if (c.Stored) {
      WriteFieldData(*field, *doc, oftCitation, id, data, map, Classic, c.CreatedNow);
      EXPECT_EQ(map.Find(id).size(), c.Length);
      EXPECT_EQ(ReadDocVariableValue(doc.get(), u"QZ.Ref" + id, Classic).size(), c.Length);
      continue;
    }
    // Classic has no RaiseTooLarge of its own here, so the EWarning comes from WriteFieldData
    // itself.
    EXPECT_RAISES_MESSAGE(
        WriteFieldData(*field, *doc, oftCitation, id, data, map, Classic, c.CreatedNow), EWarning,
        u"Can not insert too many references in one citation");
    if (c.FieldStays) {
      EXPECT_EQ(U8(Describe(*doc)), U8(Canon(original)));  // code, result, variable as they were
    } else {
      // The new field goes together with its result, leaving "See .", while the variable keeps the
      // older text: the size check comes before anything is stored.
      EXPECT_EQ(U8(Describe(*doc)),
                U8(Canon(u"See .¶" + Var(u"QZ.Ref" + id, Complete(u"QZ.Ref", id, u"<old/>")))));
    }
    EXPECT_EQ(U8(map.Find(id)), U8(Complete(u"QZ.Ref", id, u"<old/>")));
  }
}

TEST_F(WriteDataTest, EachHostRaisesItsOwnFailure) {
  // A type derived from EWarning tells the policy's exception from the general one, which would
  // not satisfy the first expectation.
  struct EFieldTooLarge : EWarning {
    using EWarning::EWarning;
  };
  Classic.RaiseTooLarge = [](const WideString& message) { throw EFieldTooLarge(message); };
  auto doc = NewDoc(u"{F| ADDIN QZ.Ref|}¶");
  TFieldDataMap map;
  // createdNow is false, so the field survives this failure and FirstField can still find it for
  // the web host's call below.
  EXPECT_THROW(WriteFieldData(*FirstField(*doc), *doc, oftCitation, WideString(kG1),
                              DataOfLength(70000), map, Classic, false),
               EFieldTooLarge);
  EXPECT_THROW(WriteFieldData(*FirstField(*doc), *doc, oftCitation, WideString(kG1),
                              DataOfLength(70000), map, Web, false),
               EWarning);
}

// ----- enumerating and repairing --------------------------------------------------------------

TEST_F(StorageTest, EmptiedCitationsAreMadeAgainInTheirOwnStory) {
  const WideString id(kG1);
  const WideString code = u" ADDIN QZ.Ref." + id;
  struct Case {
    const char* Name;
    WideString Markup;
    // A remade field shows as {F:19|, because RepairField adds it as wdFieldComments; an untouched
    // one keeps the type in its markup. This is how the description tells the two apart.
    WideString Repaired;  // the description afterwards
    bool TextFrames;
  };
  // A field is remade when its type is not one of the four table types, its result is empty and
  // its code holds the kind followed by ".{". The bibliography without ID fails on the last
  // condition, the field showing (x) on the second.
  const Case cases[] = {
      {"main text", u"Ab {F|" + code + u"|} cd¶", u"Ab {F:19|" + code + u"|} cd¶", false},
      {"footnote", u"Ab{N|Note {F|" + code + u"|} end¶} cd¶",
       u"Ab{N|Note {F:19|" + code + u"|} end¶} cd¶", false},
      {"text frame", u"Ab cd¶{T|Frame {F|" + code + u"|} end¶}",
       u"Ab cd¶{T|Frame {F:19|" + code + u"|} end¶}", true},
      {"text frame not looked at", u"Ab cd¶{T|Frame {F|" + code + u"|} end¶}",
       u"Ab cd¶{T|Frame {F|" + code + u"|} end¶}", false},
      {"bibliography with an ID", u"{F| ADDIN QZ.Bib." + id + u"|}¶",
       u"{F:19| ADDIN QZ.Bib." + id + u"|}¶", false},
      {"a result is kept", u"Ab {F|" + code + u"|(x)} cd¶", u"Ab {F|" + code + u"|(x)} cd¶", false},
      {"a bibliography without ID", u"{F| ADDIN QZ.Bib|}¶", u"{F| ADDIN QZ.Bib|}¶", false},
      {"table of contents", u"{F:13|" + code + u"|}¶", u"{F:13|" + code + u"|}¶", false},
      {"table-of-contents entry", u"{F:9|" + code + u"|}¶", u"{F:9|" + code + u"|}¶", false},
      {"table of authorities", u"{F:73|" + code + u"|}¶", u"{F:73|" + code + u"|}¶", false},
      {"table-of-authorities entry", u"{F:74|" + code + u"|}¶", u"{F:74|" + code + u"|}¶", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDoc(c.Markup);
    TFieldDataMap map;
    std::vector<std::pair<WideString, TOleFieldStory>> seen;
    TCollectOptions options;
    options.IncludeTextFrames = c.TextFrames;
    CollectWordFields(*doc, options, Classic, map,
                      [&](TRef<IWordField> field, TOleFieldStory story) {
                        seen.emplace_back(field->Code()->Text(), story);
                      });
    EXPECT_EQ(U8(Describe(*doc)), U8(c.Repaired));
    // A remade field takes the place of the old one and is handed to the callback once, not once
    // for each. Comparing with a std::string compares the characters of the name, not the
    // pointers.
    ASSERT_EQ(seen.size(), c.Name == std::string("text frame not looked at") ? 0u : 1u);
  }
}

TEST_F(StorageTest, FieldsComeStoryByStoryAndTheMapIsRebuilt) {
  const WideString id(kG1);
  // The note's mark stands between the two main-text fields, yet its field belongs to the footnote
  // story and must come after both. Each field has a result, so none is remade.
  auto doc = NewDoc(u"A {F| ADDIN QZ.Ref." + id + u"|(1)}{N|n {F| ADDIN QZ.Cmt." + WideString(kG2) +
                    u"|(2)}¶} {F| PAGE |3}¶{T|{F| ADDIN QZ.Rep|r}¶}" +
                    Var(u"QZ.Ref" + id, Complete(u"QZ.Ref", id, u"d")));
  TFieldDataMap map;
  // Each entry is the story's number followed by the code text: 1 for the main text, 2 for
  // footnotes, 3 for text frames.
  std::vector<std::string> seen;
  std::vector<std::pair<int32_t, int32_t>> progress;
  TCollectOptions options;
  options.IncludeTextFrames = true;
  options.OnProgress = [&](int32_t total, int32_t current) {
    progress.emplace_back(total, current);
  };
  CollectWordFields(*doc, options, Classic, map, [&](TRef<IWordField> field, TOleFieldStory story) {
    seen.push_back(std::to_string(story) + U8(field->Code()->Text()));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1" + U8(u" ADDIN QZ.Ref." + id), "1 PAGE ",
                                            "2" + U8(u" ADDIN QZ.Cmt." + WideString(kG2)),
                                            "3 ADDIN QZ.Rep"}));
  // Total and position restart with each story range: two fields in the main text, then one in the
  // note and one in the frame.
  EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{2, 1}, {2, 2}, {1, 1}, {1, 1}}));
  EXPECT_EQ(U8(map.Find(id)), U8(Complete(u"QZ.Ref", id, u"d")));
}

TEST_F(StorageTest, TheRepairTestOfTheWebHostIgnoresFailures) {
  auto doc = NewDoc(u"{F| ADDIN QZ.Ref." + WideString(kG1) + u"|}¶");
  auto field = FirstField(*doc);
  // The test asks for the result after the type, so the failure strikes inside it. The same field
  // needs repair once the failure is cleared, so the web host's earlier "false" came from the
  // failure.
  Failures->Fail(u"Field.Result", -1);
  EXPECT_FALSE(FieldNeedsRepair(*field, Web));
  EXPECT_THROW(FieldNeedsRepair(*field, Classic), EOleException);
  Failures->Clear();
  EXPECT_TRUE(FieldNeedsRepair(*field, Web));
}

// ----- master documents -----------------------------------------------------------------------

class SubdocumentTest : public StorageTest {
 protected:
  // Writes a document to a file and closes it, so that it can be named in {M:...} markup. It must
  // be closed: a subdocument open in its own window counts as locked, and one test counts the open
  // documents.
  WideString SaveSub(const char* name, WideStringView markup) {
    auto sub = NewDoc(markup);
    const WideString file = UTF8ToWide(Temp.Dir() + name);
    sub->SaveAs(file);
    sub->Close(wdDoNotSaveChanges);
    return file;
  }
  qz::test::TempDir Temp;
};

TEST_F(SubdocumentTest, UnlockedSubdocumentsGiveTheMasterTheVariablesItLacks) {
  // One variable the master lacks and one it already has with another value: the first must be
  // copied, the second must not overwrite "Master style".
  const WideString sub = SaveSub("sub.rtf", u"Sub¶" + Var(u"QZ.Ref" + WideString(kG1), u"s1") +
                                                Var(u"qz_stylename", u"Sub style"));
  auto master = NewDoc(u"Master{^} text¶{M:" + sub + u"}" + Var(u"qz_stylename", u"Master style"));
  // The master needs a file of its own before the check, because copying saves it before any
  // subdocument is opened.
  master->SaveAs(UTF8ToWide(Temp.Dir() + "master.rtf"));
  // Copying marks the cursor with a temporary bookmark and goes back to it at the end, so both the
  // position and the absence of the bookmark are checked below.
  const int32_t cursor = App->Selection()->Start();
  EXPECT_FALSE(CheckSubDocumentOpened(*App, *master, Classic));
  EXPECT_EQ(U8(ReadDocVariableValue(master.get(), u"QZ.Ref" + WideString(kG1), Classic)), "s1");
  EXPECT_EQ(U8(ReadDocVariableValue(master.get(), u"qz_stylename", Classic)), "Master style");
  EXPECT_FALSE(master->Bookmarks()->Exists(kCopyVariablesBookmark));
  EXPECT_EQ(App->Selection()->Start(), cursor);
  EXPECT_EQ(App->Documents()->Count(), 1);  // the subdocument was closed again
  // Copying locks each subdocument while its file is open; the scope guard must have released the
  // lock, or the next check would answer true.
  EXPECT_FALSE(master->Subdocuments()->Item(1)->Locked());
  // Under WPS Office nothing is looked at.
  TWordStorePolicy wps = Classic;
  wps.WPSHost = true;
  EXPECT_FALSE(CheckSubDocumentOpened(*App, *master, wps));
}

TEST_F(SubdocumentTest, ALockedSubdocumentAnswersTrueAndCopiesNothing) {
  const WideString sub = SaveSub("sub.rtf", u"Sub¶" + Var(u"QZ.Ref" + WideString(kG1), u"s1"));
  auto master = NewDoc(u"Master¶{M:" + sub + u"}");
  master->SaveAs(UTF8ToWide(Temp.Dir() + "master.rtf"));
  // Opening the file in its own window is what locks the subdocument. The master is made active
  // again afterwards, as the opened document would otherwise be the current one.
  auto open = App->Documents()->Open(sub);
  master->Activate();
  // The answer is given at the first locked subdocument, before the copying starts, so the master
  // still lacks the variable.
  EXPECT_TRUE(CheckSubDocumentOpened(*App, *master, Classic));
  EXPECT_EQ(ReadDocVariableValue(master.get(), u"QZ.Ref" + WideString(kG1), Classic), u"");
}

}  // namespace
}  // namespace qz::wordstore::test
