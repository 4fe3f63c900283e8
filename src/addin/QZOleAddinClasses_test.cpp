/*
 * Tests the add-in's document, field and field-list classes against a small editor held in memory.
 * TTestDoc keeps the editor's fields and variables and logs the calls that the base class makes,
 * so a test can compare their exact order. Each TTestField works on a TEditorField that it shares
 * with the document through FieldWorker(), which lets a test change the editor directly and see
 * whether the field object reads again or answers from its cache. Tests that look into the field
 * lists of a prepared document call EnumerateAllFields first, because that is what fills the lists
 * from the editor.
 */
#include "addin/QZOleAddinClasses.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formatter/QZRtfProducer.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "platform/PlatformServices.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/TextHelpers.h"

namespace qz::addin {
namespace {

using qz::test::U8;

// Both IDs begin with hex letters, so lower-casing them gives a different string; the exact
// comparison in the ID test depends on that.
constexpr const char16_t* kA = u"{AAAAAAAA-0000-4000-8000-000000000001}";
constexpr const char16_t* kB = u"{BBBBBBBB-0000-4000-8000-000000000002}";

// ----- a small editor: fields with a code, data and a result; variables; a cursor ---------------

struct TEditorField : qz::hosts::TComObject {
  explicit TEditorField(WideString code) : Code(std::move(code)) {}
  WideString Code;
  WideString Data;
  WideString Result;
  // The counters rise only when a write reaches the editor, so a write that the base class skips
  // leaves them as they are.
  int ResultWrites = 0;
  int FootnoteWrites = 0;
};

// Declared ahead because ReadIndex, MoveCursor and Unlink use its members; their bodies therefore
// come after the full class.
class TTestDoc;

// Reads and writes its editor field; the code reader keeps the ID it finds, as an editor's does.
class TTestField : public TQZOleField {
 public:
  using TQZOleField::TQZOleField;

  void ReadCode(WideString& code) override;
  void ReadData(WideString& data) override { data = Editor().Data; }
  int32_t ReadIndex() override;
  void WriteData(const WideString& data) override { Editor().Data = data; }
  void WriteCode(const WideString& id, const WideString& code) override { Editor().Code = code; }
  void DoWriteFootnotes(const TQZFootnoteResults&) override { ++Editor().FootnoteWrites; }
  // The RTF flag is dropped, so Result holds the plain text that was passed, whatever its format.
  void DoWriteResult(const WideString& text, bool) override {
    Editor().Result = text;
    ++Editor().ResultWrites;
  }
  void GetFieldFont(WideString& fontName, double& size) override {
    fontName = u"Times New Roman";
    size = 10.5;
  }
  void MoveCursor() override;
  void Unlink() override;

  // A worker must be set before this is called: a null one cannot be dereferenced, and one of
  // another type throws std::bad_cast.
  TEditorField& Editor() const { return dynamic_cast<TEditorField&>(*FieldWorker()); }
  // Counts the calls to ReadIndex, which tells a remembered index from one read again.
  int IndexReads = 0;
};

class TTestEditorInfo : public TQZOleEditorInfo {
 public:
  // Touch writes this name to qz_docsoft, so the expected logs of the variable test depend on it.
  WideString Name() const override { return u"TestEditor"; }
  WideString Caption() const override { return u"Test editor"; }
  TQZOleDocClass DocClass() const override { return {}; }
  bool DocNeedUpgrade() const override { return false; }
  bool FootnoteRequireDefaultFont() const override { return false; }
};

// The order of Fields is the order in the document: ReadIndex returns a position in it and
// CollectAllFields passes the fields on in the same order.
class TTestDoc : public TQZOleDoc {
 public:
  // The key comes from TQZOleDoc::New, through which the tests make their documents. The given
  // codes become editor fields only; they reach the base class's lists through CollectAllFields.
  TTestDoc(TCreateKey key, std::map<WideString, WideString> variables,
           std::vector<WideString> codes = {})
      : TQZOleDoc(key, nullptr, std::make_shared<TTestEditorInfo>()),
        Variables(std::move(variables)) {
    for (auto& code : codes) Fields.push_back(std::make_shared<TEditorField>(code));
  }

  // Kind and position are logged as their enum numbers, so the expected texts of the creation test
  // change if the enums are renumbered.
  void AfterCreateField(TOleFieldType kind, TOleFieldPos position, const TOleWorker&,
                        TQZOleField& field) override {
    Log.push_back(u"After " + IntToStr(kind) + u" at " + IntToStr(position));
  }
  // The null range is enough here because InsertEditorField ignores it.
  TOleWorker GetInsertRange(TOleFieldPos position) override {
    Log.push_back(u"Range " + IntToStr(position));
    return nullptr;
  }
  // Appends at the end of the document whatever the range, so Fields follows the order of
  // creation. A bibliography gets a code without an ID, every other kind a fresh GUID.
  std::unique_ptr<TQZOleField> InsertEditorField(TOleFieldType kind, const TOleWorker&) override {
    Fields.push_back(std::make_shared<TEditorField>(
        BuildFieldCode(FieldKindOfType(kind), kind == oftBib ? u"" : CreateGUIDString(), u"")));
    auto field = std::make_unique<TTestField>(this, kind);
    // Field object and document share one editor field from here on; the object needs this worker
    // before its code or ID can be read.
    field->SetFieldWorker(Fields.back());
    Log.push_back(u"Insert " + IntToStr(kind));
    return field;
  }
  // Passes on every editor field unfiltered. Sorting by kind, and dropping foreign ones such as a
  // HYPERLINK, is left to the base class.
  void CollectAllFields(TQZOleFields& list) override {
    for (const auto& field : Fields) list.Add(field);
  }
  WideString GetCurrentBibUID() override { return CurrentBib; }
  // Wraps the cursor's editor field in a new object, which is not the one in the field lists, and
  // takes its kind from the code. Without a cursor the base class answers.
  std::unique_ptr<TQZOleField> GetCurrentField() override {
    if (!Cursor) return TQZOleDoc::GetCurrentField();
    auto field = std::make_unique<TTestField>(this, GetFieldTypeOfCode(Cursor->Code));
    field->SetFieldWorker(Cursor);
    return field;
  }
  // The factory passes no worker, so the caller has to set one before the field reads from the
  // editor.
  TQZOleFieldClass FieldClass() const override {
    return [](TQZOleDoc* document, TOleFieldType kind) {
      return std::make_unique<TTestField>(document, kind);
    };
  }
  bool GetIsValid() override { return true; }
  TQZCustomProducerClass ProducerClass() const override { return &TQZRtfProducer::Create; }
  void RestoreTempBookmark(const WideString& name) override { Log.push_back(u"Restore " + name); }
  void SetTempBookmark(const WideString& name) override { Log.push_back(u"TempBookmark " + name); }
  WideString GetDocID(const TOleWorker&) const override { return u"doc-1"; }
  bool InsertRTF(const RawByteString&) override { return true; }
  // Reports success for any name, so going back to a bookmark cannot fail in these tests.
  bool LocateBookmark(const WideString& name) override {
    Log.push_back(u"Locate " + name);
    return true;
  }
  // An unknown name reads as an empty string. Reads are not logged, so the log of the variable
  // test holds writes alone.
  WideString ReadDocVarible(const WideString& name) override {
    const auto it = Variables.find(name);
    return it == Variables.end() ? WideString() : it->second;
  }
  // Storing the value matters as much as logging it: a second Touch or SetStyleName has to find
  // what the first one wrote.
  void WriteDocVarible(const WideString& name, const WideString& value) override {
    Variables[name] = value;
    Log.push_back(u"Var " + name + u"=" + value);
  }

  std::map<WideString, WideString> Variables;
  std::vector<std::shared_ptr<TEditorField>> Fields;
  // Null means that the cursor is in none of the add-in's fields.
  std::shared_ptr<TEditorField> Cursor;
  // The bibliography's ID; the location test expects a bookmark name made from it.
  WideString CurrentBib;
  std::vector<WideString> Log;
};

void TTestField::ReadCode(WideString& code) {
  code = Editor().Code;
  // The ID is taken from the code just read, in the same step. A code without one, such as " ADDIN
  // QZ.Ref", makes ID() supply a new ID.
  SetCachedID(GetGUIDOfFieldCode(code));
}

// Compares workers by identity, not by code, so two fields with equal codes keep their own
// positions. A worker that is not in the document gives -1.
int32_t TTestField::ReadIndex() {
  ++IndexReads;
  auto& fields = static_cast<TTestDoc*>(Document())->Fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] == FieldWorker()) return static_cast<int32_t>(i);
  }
  return -1;
}

void TTestField::MoveCursor() {
  static_cast<TTestDoc*>(Document())->Log.push_back(u"Cursor after " + ID());
}

// Records whether RemovingFields() is on at the moment of the call. The editor field stays in
// Fields, so the log is the only trace.
void TTestField::Unlink() {
  auto* doc = static_cast<TTestDoc*>(Document());
  doc->Log.push_back(u"Unlink " + Code() + (doc->RemovingFields() ? u" (removing)" : u""));
}

WideString Ref(const char16_t* id) { return BuildFieldCode(FieldKindCitation, id, u""); }
WideString Cmt(const char16_t* id) { return BuildFieldCode(FieldKindComment, id, u""); }

// The IDs of a field list, each as the letter of a given ID or "new" for one it got since.
WideString Summary(TQZOleFields& list) {
  // Each entry ends with a space: an empty list gives an empty text, and a kept ID followed by a
  // renewed one gives "A new ".
  WideString text;
  for (const auto& field : list) {
    const WideString id = field->ID();
    text += id == kA ? u"A" : id == kB ? u"B" : u"new";
    // The code the editor holds carries the same ID.
    EXPECT_EQ(GetGUIDOfFieldCode(static_cast<TTestField&>(*field).Editor().Code), id);
    // The position that the field reports must agree with the one found by searching the list.
    EXPECT_EQ(field->ListIndex(), list.IndexOf(field.get()));
    text += u" ";
  }
  return text;
}

// The first field with an ID keeps it and later ones in the same list are renewed. For B A B A the
// third and fourth repeat earlier IDs, which gives "B A new new ". Citations and comments are
// compared only among themselves, so one ID may stand once in each list.
TEST(OleDocTest, EnumerationSortsFieldsByKindAndRenewsRepeatedIDs) {
  struct Case {
    const char* Name;
    std::vector<WideString> Codes;
    // Refs and Comments list the IDs. For Bibs, Reports and CommentLists, "new " says only that
    // the list is not empty.
    WideString Refs, Bibs, Reports, Comments, CommentLists;
  };
  const Case cases[] = {
      {"two citations with one ID: the second gets a new one",
       {Ref(kA), Ref(kA)},
       u"A new ",
       u"",
       u"",
       u"",
       u""},
      {"an earlier field keeps its ID also behind later copies",
       {Ref(kB), Ref(kA), Ref(kB), Ref(kA)},
       u"B A new new ",
       u"",
       u"",
       u"",
       u""},
      {"every kind to its list, other fields dropped",
       {u" HYPERLINK \"x\"", Ref(kA), BuildFieldCode(FieldKindBib, u"", u""), Cmt(kB),
        BuildFieldCode(FieldKindCommentList, u"", u""), BuildFieldCode(FieldKindReport, kA, u""),
        BuildFieldCode(FieldKindFigure, kB, u"")},
       u"A ",
       u"new ",
       u"new ",
       u"B ",
       u"new "},
      {"a comment and a citation keep one ID: their lists are apart",
       {Ref(kA), Cmt(kA), Cmt(kA)},
       u"A ",
       u"",
       u"",
       u"A new ",
       u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = TQZOleDoc::New<TTestDoc>(std::map<WideString, WideString>{}, c.Codes);
    doc->EnumerateAllFields();
    EXPECT_EQ(U8(Summary(doc->RefFields().CitationFields())), U8(c.Refs));
    EXPECT_EQ(doc->RefFields().BibFields().Count() == 0 ? u"" : u"new ", c.Bibs);
    EXPECT_EQ(doc->RefFields().ReportFields().Count() == 0 ? u"" : u"new ", c.Reports);
    EXPECT_EQ(U8(Summary(doc->CommentFields().CitationFields())), U8(c.Comments));
    EXPECT_EQ(doc->CommentFields().BibFields().Count() == 0 ? u"" : u"new ", c.CommentLists);
    EXPECT_EQ(doc->CommentFields().ReportFields().Count(), 0);
    // Enumerating again finds the same fields with the IDs they have now.
    const WideString refs = Summary(doc->RefFields().CitationFields());
    // The new IDs were written into the codes, so a second pass meets no duplicates and must leave
    // every ID alone.
    doc->EnumerateAllFields();
    EXPECT_EQ(Summary(doc->RefFields().CitationFields()), refs);
  }
}

TEST(OleFieldTest, AFieldWithoutAnIDGetsOneThatLastsAsLongAsTheObject) {
  auto doc = TQZOleDoc::New<TTestDoc>(std::map<WideString, WideString>{});
  TTestField plain(doc.get(), oftCitation);
  // The code marks a citation but contains no GUID.
  plain.SetFieldWorker(std::make_shared<TEditorField>(u" ADDIN QZ.Ref"));
  const WideString id = plain.ID();
  // A GUID has 36 characters with its hyphens; the two braces make 38.
  EXPECT_EQ(id.size(), 38u);
  EXPECT_EQ(plain.ID(), id);
  TTestField withID(doc.get(), oftCitation);
  withID.SetFieldWorker(std::make_shared<TEditorField>(Ref(kA)));
  EXPECT_EQ(withID.ID(), kA);

  // IDs compare exactly, letter case included.
  TQZOleFields list(doc.get(), oftCitation);
  list.Add(std::make_shared<TEditorField>(Ref(kA)));
  EXPECT_EQ(list.IndexOfID(kA), 0);
  EXPECT_EQ(list.IndexOfID(LowerCase(kA)), -1);

  // A field that is neither citation nor comment gets no new ID.
  TTestField bib(doc.get(), oftBib);
  bib.SetFieldWorker(std::make_shared<TEditorField>(u" ADDIN QZ.Bib"));
  EXPECT_RAISES_MESSAGE(bib.ResetID(), EAssertionFailed,
                        u"Internal error, please contact us: Only citation and comment fields get "
                        u"new IDs");
  // The constructor itself raises, so a format list of a wrong kind never comes into being.
  EXPECT_RAISES_MESSAGE(TQZOleFormatFields(doc.get(), oftBib), EAssertionFailed,
                        u"Internal error, please contact us: Field lists are made for citations "
                        u"or comments");
}

TEST(OleFieldTest, ReadsFromTheEditorOnlyWhileItsCacheIsEmpty) {
  auto doc = TQZOleDoc::New<TTestDoc>(std::map<WideString, WideString>{},
                                      std::vector<WideString>{Ref(kB), Ref(kA)});
  TTestField field(doc.get(), oftCitation);
  // Field 1 of two, hence index 1. The insertion below moves it to 2, but Index() goes on
  // answering 1 until the cache is cleared.
  field.SetFieldWorker(doc->Fields[1]);
  EXPECT_EQ(field.Index(), 1);
  doc->Fields.insert(doc->Fields.begin(), std::make_shared<TEditorField>(Ref(kB)));
  EXPECT_EQ(field.Index(), 1);  // remembered
  EXPECT_EQ(field.IndexReads, 1);
  field.InvalidateIndex();
  // -1 marks an empty index cache, and the next Index() then reads from the editor.
  EXPECT_EQ(field.CachedIndex(), -1);
  EXPECT_EQ(field.Index(), 2);

  // Fields[2] is the editor field that was Fields[1] before the insertion, so it is still this
  // field's worker.
  doc->Fields[2]->Data = u"<Citation/>";
  EXPECT_EQ(field.Data(), u"<Citation/>");
  doc->Fields[2]->Data = u"changed behind the object's back";
  EXPECT_EQ(field.Data(), u"<Citation/>");
  // Setting the data replaces the cached value and also writes through to the editor.
  field.SetData(u"<Citation>2</Citation>");
  EXPECT_EQ(doc->Fields[2]->Data, u"<Citation>2</Citation>");
  EXPECT_TRUE(field.Validate());
  field.SetFieldWorker(nullptr);
  EXPECT_FALSE(field.Validate());
}

// A write is compared with the last text written, not with all earlier ones: 2019, 2020, 2019
// makes three writes. The RTF flag takes no part in the comparison, so the same text passed as RTF
// is skipped.
TEST(OleFieldTest, WritesResultsAndFootnotesOnlyWhenTheirTextChanges) {
  struct Write {
    const char16_t* Text;
    bool RTF;
  };
  struct Case {
    const char* Name;
    std::vector<Write> Writes;
    int Expected;
  };
  const Case cases[] = {
      {"the same text twice", {{u"(Smith, 2019)", false}, {u"(Smith, 2019)", false}}, 1},
      {"the same text, now as RTF", {{u"(Smith, 2019)", false}, {u"(Smith, 2019)", true}}, 1},
      {"another text, then the first again",
       {{u"(Smith, 2019)", false}, {u"(Smith, 2020)", false}, {u"(Smith, 2019)", false}},
       3},
  };
  auto doc = TQZOleDoc::New<TTestDoc>(std::map<WideString, WideString>{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Field and editor are new for each case, since a remembered text would otherwise suppress the
    // first write of the next one.
    TTestField field(doc.get(), oftCitation);
    auto editor = std::make_shared<TEditorField>(Ref(kA));
    field.SetFieldWorker(editor);
    for (const Write& w : c.Writes) field.WriteResult(w.Text, w.RTF);
    EXPECT_EQ(editor->ResultWrites, c.Expected);
    EXPECT_EQ(editor->Result, c.Writes.back().Text);
  }

  TTestField field(doc.get(), oftCitation);
  auto editor = std::make_shared<TEditorField>(Ref(kA));
  field.SetFieldWorker(editor);
  TQZFootnoteResults results;
  results.Add().SetOutput(u"{\\rtf1 Smith 2019}");
  field.WriteFootnotes(results);
  field.WriteFootnotes(results);
  EXPECT_EQ(editor->FootnoteWrites, 1);
  // The indent counts as a change too: the output text is the same, yet the footnotes are written
  // a second time.
  results.SetHangingIndent(12);
  field.WriteFootnotes(results);
  EXPECT_EQ(editor->FootnoteWrites, 2);

  // A copy takes the field, not what the original wrote: it writes the same text again.
  TTestField copy(doc.get(), oftNone);
  field.WriteResult(u"(Smith, 2019)", false);
  // Assign brings over the kind and the worker, so both objects now write to one editor field. Its
  // counter goes to 1 with the original's write and to 2 with the copy's.
  copy.Assign(field);
  EXPECT_EQ(copy.FieldType(), oftCitation);
  EXPECT_EQ(copy.ID(), kA);
  copy.WriteResult(u"(Smith, 2019)", false);
  EXPECT_EQ(editor->ResultWrites, 2);
}

// The cursor changes when the depth goes from 0 to 1 and when it returns to 0. "BBEBEE" runs
// through the depths 1 2 1 2 1 0 and so changes it twice. In "EBE" the first end also sets the
// default cursor but keeps the depth at 0, so the following begin still counts as the outermost.
TEST(OleDocTest, UpdateBracketsNestAndShowTheHourglassAtTheOutermostOnly) {
  struct Case {
    const char* Name;
    const char* Steps;  // B: BeginUpdate, E: EndUpdate
    std::vector<platform::TCursor> Cursor;
    int Depth;
  };
  using platform::crDefault;
  using platform::crHourGlass;
  const Case cases[] = {
      {"one bracket", "BE", {crHourGlass, crDefault}, 0},
      {"nested brackets", "BBEBEE", {crHourGlass, crDefault}, 0},
      {"still open", "BBE", {crHourGlass}, 1},
      {"an end without a begin leaves the depth at 0",
       "EBE",
       {crDefault, crHourGlass, crDefault},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // New for each case, so that Changes starts empty.
    platform::TScopedMemoryServices services;
    auto doc = TQZOleDoc::New<TTestDoc>(std::map<WideString, WideString>{});
    for (const char* step = c.Steps; *step; ++step) {
      *step == 'B' ? doc->BeginUpdate() : doc->EndUpdate();
    }
    EXPECT_EQ(services.Cursor.Changes, c.Cursor);
    EXPECT_EQ(doc->UpdateCount(), c.Depth);
  }
}

// The fields stand in the document in another order than the one expected, so the log shows that
// removal goes by kind: citations, comments, the comment list, then the bibliography.
TEST(OleDocTest, RemovesFieldsInItsOrderAndLeavesReports) {
  auto doc = TQZOleDoc::New<TTestDoc>(
      std::map<WideString, WideString>{},
      std::vector<WideString>{BuildFieldCode(FieldKindBib, u"", u""), Cmt(kB),
                              BuildFieldCode(FieldKindReport, u"", u""),
                              BuildFieldCode(FieldKindCommentList, u"", u""), Ref(kA)});
  doc->EnumerateAllFields();
  doc->RemoveFields();
  // "(removing)" in each entry shows that the flag is on during every Unlink. The double space
  // comes from the codes, which begin with a space themselves.
  EXPECT_EQ(doc->Log, (std::vector<WideString>{
                          u"Unlink " + Ref(kA) + u" (removing)",
                          u"Unlink " + Cmt(kB) + u" (removing)",
                          u"Unlink  ADDIN QZ.Cml (removing)",
                          u"Unlink  ADDIN QZ.Bib (removing)",
                      }));
  EXPECT_FALSE(doc->RemovingFields());
}

// Touch fills in whichever of its two variables is missing and never replaces a value: "x" and
// "MSWord" stay as they are.
TEST(OleDocTest, KeepsItsStateInDocumentVariables) {
  using TVars = std::map<WideString, WideString>;
  struct Case {
    const char* Name;
    TVars Before;
    std::function<void(TQZOleDoc&)> Action;
    std::vector<WideString> Writes;
  };
  const Case cases[] = {
      {"a new document is marked and its editor named",
       {},
       [](TQZOleDoc& d) {
         // The second call must add nothing to the log, because the first one has stored both
         // variables.
         d.Touch();
         d.Touch();
       },
       {u"Var qz_docversion=Bibrix 2.0", u"Var qz_docsoft=TestEditor"}},
      {"marked, but no editor named: only the editor is written",
       {{u"qz_docversion", u"Bibrix 2.0"}},
       [](TQZOleDoc& d) { d.Touch(); },
       {u"Var qz_docsoft=TestEditor"}},
      {"marked and named: nothing",
       {{u"qz_docversion", u"x"}, {u"qz_docsoft", u"MSWord"}},
       [](TQZOleDoc& d) { d.Touch(); },
       {}},
      {"the style it has: nothing; another: written once",
       {{u"qz_stylename", u"Numeric"}},
       [](TQZOleDoc& d) {
         // Equal to the stored style, so it is skipped. Of the two calls that follow, only the
         // first differs from what is stored.
         d.SetStyleName(u"Numeric");
         d.SetStyleName(u"AuthorYear");
         d.SetStyleName(u"AuthorYear");
       },
       {u"Var qz_stylename=AuthorYear"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = TQZOleDoc::New<TTestDoc>(c.Before);
    // Checked before the action, because Touch may write the variable. Only its presence counts:
    // the value "x" sets the flag as well.
    EXPECT_EQ(doc->HasQZ2Flag(), c.Before.count(u"qz_docversion") == 1);
    EXPECT_EQ(doc->StyleName(), doc->ReadDocVarible(u"qz_stylename"));
    c.Action(*doc);
    EXPECT_EQ(doc->Log, c.Writes);
  }
}

TEST(OleDocTest, SavesTheCursorsPlaceAndGoesBackToIt) {
  auto doc = TQZOleDoc::New<TTestDoc>(
      std::map<WideString, WideString>{},
      std::vector<WideString>{Ref(kA), Cmt(kB), BuildFieldCode(FieldKindBib, u"", u"")});
  // Going back to a citation or comment looks for its ID in the lists, so they must be filled
  // first.
  doc->EnumerateAllFields();
  doc->CurrentBib = kB;
  // The kind of place decides what is saved: the ID for a citation or comment, a bookmark name
  // made from the ID for the bibliography, and a temporary bookmark anywhere else.
  struct Case {
    const char* Name;
    std::shared_ptr<TEditorField> Cursor;
    TQZOleLocationType Type;
    WideString Location;
    bool Loaded;
    std::vector<WideString> Log;
  };
  const Case cases[] = {
      {"in a citation", doc->Fields[0], oltFieldUID, kA, true, {u"Cursor after " + WideString(kA)}},
      {"in a comment, found among the comments",
       doc->Fields[1],
       oltFieldUID,
       kB,
       true,
       {u"Cursor after " + WideString(kB)}},
      {"in the bibliography",
       doc->Fields[2],
       oltBookmark,
       GUIDStrToBookmarkName(kB),
       true,
       {u"Locate " + GUIDStrToBookmarkName(kB)}},
      {"outside the add-in's fields",
       nullptr,
       oltTempBookmark,
       u"_qzTemp",
       true,
       {u"TempBookmark _qzTemp", u"Restore _qzTemp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // All cases share one document, so the entries of the case before have to go.
    doc->Log.clear();
    doc->Cursor = c.Cursor;
    // The name passed here is used only when the cursor is outside the add-in's fields; the other
    // cases save an ID or a bookmark name instead.
    auto location = doc->LocationSave(u"_qzTemp");
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->LocationType(), c.Type);
    EXPECT_EQ(location->Location(), c.Location);
    EXPECT_EQ(doc->LocationLoad(location), c.Loaded);
    // LocationLoad takes the pointer by reference and leaves it null, so a saved location serves
    // for one return only.
    EXPECT_EQ(location, nullptr);
    EXPECT_EQ(doc->Log, c.Log);
  }

  // A citation that is gone: not found, and the location is freed all the same.
  doc->RefFields().CitationFields().Fields(0)->SetFieldWorker(nullptr);
  auto gone = std::make_unique<TQZOleLocation>(kA, oltFieldUID);
  EXPECT_FALSE(doc->LocationLoad(gone));
  EXPECT_EQ(gone, nullptr);
  std::unique_ptr<TQZOleLocation> none;
  // An empty pointer is an error of the caller and raises, unlike a field that is not found, which
  // returns false.
  EXPECT_RAISES_MESSAGE(doc->LocationLoad(none), EAssertionFailed,
                        u"Internal error, please contact us: No location to go back to");
}

TEST(OleDocTest, CreatesFieldsAtTheirPlaceAndAsksOtherDocumentsForData) {
  auto doc = TQZOleDoc::New<TTestDoc>(std::map<WideString, WideString>{});
  TQZOleField* citation = doc->RefFields().NewCitationField();
  TQZOleField* bib = doc->RefFields().NewBibField();
  TQZOleField* comment = doc->CommentFields().NewCitationField();
  // Each creation asks for the range, inserts the field and then calls AfterCreateField. Citation
  // and comment (4 and 7) go to position 0, the bibliography (5) to position 1.
  EXPECT_EQ(doc->Log, (std::vector<WideString>{u"Range 0", u"Insert 4", u"After 4 at 0", u"Range 1",
                                               u"Insert 5", u"After 5 at 1", u"Range 0",
                                               u"Insert 7", u"After 7 at 0"}));
  EXPECT_EQ(citation->ListIndex(), 0);
  EXPECT_EQ(bib->FieldType(), oftBib);
  EXPECT_EQ(comment->FieldType(), oftComment);
  EXPECT_NE(doc->CreateProducer(), nullptr);

  // Data from another document is kept in the field; no answer changes nothing.
  WideString asked;
  // The handler refers to citation, which is deleted further down, so no request may come after
  // that.
  doc->SetOnRequireCrossDocFieldData([&](TQZOleDoc& d, const WideString& id) {
    asked = d.ID() + u" " + id;
    return id == citation->ID() ? WideString(u"<Citation/>") : WideString();
  });
  EXPECT_EQ(doc->RequestCrossDocFieldData(*citation), u"<Citation/>");
  EXPECT_EQ(asked, u"doc-1 " + citation->ID());
  // Fields follows the order of creation: 0 is the citation, 1 the bibliography and 2 the comment.
  EXPECT_EQ(doc->Fields[0]->Data, u"<Citation/>");
  EXPECT_EQ(doc->RequestCrossDocFieldData(*comment), u"");
  EXPECT_EQ(doc->Fields[2]->Data, u"");

  // Removing a field moves the later ones up in the list.
  TQZOleFields& citations = doc->RefFields().CitationFields();
  citations.New(oftCitation, ofpSelection);
  // The citation added just before stood at index 1 and must report 0 once the first is gone;
  // index 1 is then out of range.
  citations.Delete(citation);
  EXPECT_EQ(citations.Count(), 1);
  EXPECT_EQ(citations.Fields(0)->ListIndex(), 0);
  EXPECT_RAISES_MESSAGE(citations.Fields(1), EListError, u"List index out of bounds (1)");

  // The null field and the editor's description.
  EXPECT_EQ(doc->NullField().Code(), u"");
  EXPECT_EQ(doc->NullField().FieldType(), oftNone);
  EXPECT_EQ(doc->EditorInfo().Name(), u"TestEditor");
}

}  // namespace
}  // namespace qz::addin
