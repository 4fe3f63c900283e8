#include "formatter/QZFootnoteFormater.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/QZProcessObject.h"
#include "formatter/QZRtfProducer.h"
#include "model/ModelTestEnv_test.h"
#include "platform/TextMeasurer.h"
#include "testsupport/RtfTokenizer.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

WideString NoteUid(int N) { return Format(u"{%.8X-0000-0000-0000-00000000000F}", {N}); }

TQZStyleTemplateField& AddNoteField(TQZStyleTemplateFields& Fields, TSCFieldType Type,
                                    const WideString& Text = {}) {
  TQZStyleTemplateField& field = Fields.Add();
  field.SetFieldType(Type);
  field.SetText(Text);
  return field;
}

// The plain text of each document: runs as they come, "|" for a paragraph; bookmarks left out.
class TFootnoteTextProducer : public TQZCustomProducer {
 public:
  int32_t GetPosition() override { return static_cast<int32_t>(FText.size()); }
  WideString GetResult() override { return FText; }
  void MoveData(int32_t, int32_t, int32_t) override {}
  void Clear() override { FText.clear(); }
  void WriteParagraph(const TQZStyleLayoutParagraph&) override { FText += u"|"; }
  void WriteText(const WideString& AText, const TQZStyleFont*) override { FText += AText; }

  WideString FText;
};

// A footnote style: the prefix fields number and one space; the template author ", " title and,
// after ", ", the cited pages, then "."; consecutive citations of the same reference become
// "Ibid." and of the same source "Ibid.".
class FootnoteFormaterTest : public ::testing::Test {
 public:  // the case tables build through the fixture
  void SetUp() override { Reset(); }
  void TearDown() override {
    FCitation.Clear();
    FPrevious.Clear();
    FPool.Clear();
    ResetProcessObjects();
  }
  void Reset() {
    FCitation.Clear();
    FPrevious.Clear();
    FPool.Clear();
    ResetProcessObjects();
    test::FillStandardMetaData(*GetItemMetaDataManager());
    FStyle = std::make_unique<TStyleConfigFile>();
    TQZStyleFormatReferences& format = FStyle->DefaultLayer().References();
    format.SetPosition(scfpFootnote);
    TQZStyleTemplateFields& prefix = format.Bibliography().PrefixFields();
    AddNoteField(prefix, scftBibNum);
    AddNoteField(prefix, scftText, u" ");
    TQZStyleTemplateFields& fields = format.Bibliography().Templates().Add().Fields();
    AddNoteField(fields, scftField, u"author");
    AddNoteField(fields, scftText, u", ");
    AddNoteField(fields, scftField, u"title");
    AddNoteField(fields, scftText, u", ");
    AddNoteField(fields, scftCitedPages);
    AddNoteField(fields, scftText, u".");
    TQZStyleFootnoteRepeated& repeated = format.Footnotes().Repeated();
    repeated.ConsecutiveRefText().SetText(u"Ibid.");
    repeated.ConsecutiveSourceText().SetText(u"Ibid.");
    TFmtRunContext context;
    context.TextMeasurer = &FMeasurer;
    FFormater.SetContext(context);
  }
  TQZStyleFootnoteRepeated& Repeated() {
    return FStyle->DefaultLayer().References().Footnotes().Repeated();
  }
  TQZStyleTemplateFields& TemplateFields() {
    return FStyle->DefaultLayer().References().Bibliography().Templates().GetItem(0).Fields();
  }

  // Reference N (1 to 9): author Adams, Baker, ... by N, "Title N", item ID N, cited at page
  // 10 + N.
  TFmtReference* NewRef(int N, const WideString& Author = {}, const WideString& Title = {}) {
    static const char16_t* const kAuthors[] = {u"Adams", u"Baker", u"Clark", u"Davis", u"Evans",
                                               u"Flynn", u"Green", u"Hayes", u"Irwin"};
    auto ref = MakeItem<TFmtReference>();
    ref->SetID(N);
    ref->SetUID(WideStringToGUID(NoteUid(N)));
    ref->SetAuthor(Author.empty() ? WideString(kAuthors[(N - 1) % 9]) : Author);
    ref->SetTitle(Title.empty() ? u"Title " + IntToStr(N) : Title);
    ref->SetYear(2000 + N);
    ref->SetCitPages(IntToStr(10 + N));
    FPool.AddItem(ref);
    return ref.get();
  }
  // The same library item cited once more (a reference object of its own, as a citation's
  // groups hold them), with its own cited pages.
  TFmtReference* CiteAgain(const TFmtReference* Ref, const WideString& Pages) {
    auto ref = MakeItem<TFmtReference>();
    ref->Assign(*Ref);
    ref->SetCitPages(Pages);
    FPool.AddItem(ref);
    return ref.get();
  }
  static TFmtReference* WithPages(TFmtReference* Ref, const WideString& Pages) {
    Ref->SetCitPages(Pages);
    return Ref;
  }
  // A group of Groups numbered BibNum on Page.
  static TFmtRefGroup* NewGroup(TFmtRefGroupStore& Groups,
                                std::initializer_list<TFmtReference*> Refs, int BibNum,
                                int Page = 1) {
    TFmtRefGroup* group = Groups.Add(TFmtRefGroup::New());
    for (TFmtReference* ref : Refs) group->AddReference(ref);
    group->SetBibNum(BibNum);
    group->SetPageNumber(Page);
    return group;
  }
  // Runs the citation; answers "number: text" per footnote.
  std::vector<std::string> Run(TQZCustomProducer& Producer) {
    FFormater.SetPrevGroups(nullptr);
    FFormater.SetGroups(&FCitation.View());
    if (FPrevious.Count() > 0) FFormater.SetPrevGroups(&FPrevious.View());
    FFormater.SetStyle(FStyle.get());
    FFormater.SetProducer(&Producer);
    EXPECT_TRUE(FFormater.Execute());
    std::vector<std::string> notes;
    const TQZFootnoteResults& results = FFormater.Results();
    for (int i = 0; i < results.Count(); ++i) {
      notes.push_back(U8(results.Items(i).Numbering()) + ": " + U8(results.Items(i).Output()));
    }
    return notes;
  }
  std::vector<std::string> Run() { return Run(FProducer); }

  test::ModelEnv FEnv;
  std::unique_ptr<TStyleConfigFile> FStyle;
  TFmtReferences FPool{true, true};
  TFmtRefGroupStore FPrevious;
  TFmtRefGroupStore FCitation;
  platform::TFixedTextMeasurer FMeasurer;
  TFootnoteTextProducer FProducer;
  TFootnoteFormater FFormater;
};

using Notes = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Footnotes of a citation
// ---------------------------------------------------------------------------------------------

TEST_F(FootnoteFormaterTest, EveryGroupIsAFootnoteAndRepeatsOnAPageAreShortened) {
  struct Case {
    const char* Name;
    std::function<void(FootnoteFormaterTest&)> Build;
    Notes Expected;
  };
  const Case cases[] = {
      {"three groups, three footnotes numbered by their groups",
       [](FootnoteFormaterTest& t) {
         NewGroup(t.FCitation, {t.NewRef(1)}, 4);
         NewGroup(t.FCitation, {t.NewRef(2)}, 5);
         NewGroup(t.FCitation, {t.NewRef(3)}, 6);
       },
       {"4: 4 Adams, Title 1, 11.", "5: 5 Baker, Title 2, 12.", "6: 6 Clark, Title 3, 13."}},
      {"the number text is the citation's number type",
       [](FootnoteFormaterTest& t) {
         t.FStyle->DefaultLayer().References().Citation().SetNumberType(scntRomanLower);
         NewGroup(t.FCitation, {t.NewRef(1)}, 4);
       },
       {"iv: iv Adams, Title 1, 11."}},
      {"the same reference twice in a row on one page: its number, then Ibid.",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveRef(scfcrReplace);
         TFmtReference* ref = t.NewRef(1);
         NewGroup(t.FCitation, {ref}, 1);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"11")}, 2);
       },
       {"1: 1 Adams, Title 1, 11.", "2: 2 Ibid."}},
      {"the same reference at other pages: Ibid. and the pages with their punctuation",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveRef(scfcrReplace);
         TFmtReference* ref = t.NewRef(1);
         NewGroup(t.FCitation, {ref}, 1);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"13")}, 2);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"")}, 3);
       },
       {"1: 1 Adams, Title 1, 11.", "2: 2 Ibid., 13.", "3: 3 Ibid."}},
      {"the footnote before is the previous citation's last",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveRef(scfcrReplace);
         TFmtReference* ref = t.NewRef(1);
         NewGroup(t.FPrevious, {t.NewRef(2)}, 1, 3);
         NewGroup(t.FPrevious, {ref}, 2, 3);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"11")}, 3, 3);
       },
       {"3: 3 Ibid."}},
      {"the first footnote on a new page is never shortened",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveRef(scfcrReplace);
         TFmtReference* ref = t.NewRef(1);
         NewGroup(t.FPrevious, {ref}, 1, 3);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"11")}, 2, 4);
       },
       {"2: 2 Adams, Title 1, 11."}},
      {"later footnotes of a citation on a new page are shortened",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveRef(scfcrReplace);
         TFmtReference* ref = t.NewRef(1);
         NewGroup(t.FPrevious, {ref}, 1, 3);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"11")}, 2, 4);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"11")}, 3, 4);
       },
       {"2: 2 Adams, Title 1, 11.", "3: 3 Ibid."}},
      {"the same source with other pages: the shared part replaced, the pages kept",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveSource(scfcsReplace);
         TFmtReference* ref = WithPages(t.NewRef(1), u"12-15");
         NewGroup(t.FPrevious, {ref}, 1);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"20")}, 2);
       },
       {"2: 2 Ibid., 20."}},
      {"the same reference under the source rule: the shared part replaced",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveRef(scfcrNone);
         t.Repeated().SetConsecutiveSource(scfcsReplace);
         TFmtReference* ref = t.NewRef(1);
         NewGroup(t.FCitation, {ref}, 1);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"11")}, 2);
       },
       {"1: 1 Adams, Title 1, 11.", "2: 2 Ibid., 11."}},
      {"two references of one group: the second follows the first",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveSource(scfcsReplace);
         NewGroup(t.FPrevious, {t.NewRef(3)}, 1);
         NewGroup(t.FCitation, {t.NewRef(1), t.NewRef(2, u"Adams", u"Title 1")}, 2);
       },
       {"2: 2 Adams, Title 1, 11.Ibid., 12."}},
      {"the document's first footnote follows nothing",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveSource(scfcsReplace);
         NewGroup(t.FCitation, {t.NewRef(1), t.NewRef(2, u"Adams", u"Title 1")}, 1);
       },
       {"1: 1 Adams, Title 1, 11.Adams, Title 1, 12."}},
      {"the author agrees, the title not: the author replaced",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveSource(scfcsReplace);
         NewGroup(t.FCitation, {t.NewRef(1)}, 1);
         NewGroup(t.FCitation, {t.NewRef(2, u"Adams", u"Other")}, 2);
       },
       {"1: 1 Adams, Title 1, 11.", "2: 2 Ibid., Other, 12."}},
      {"a template whose first data field differs: no replacement",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveSource(scfcsReplace);
         NewGroup(t.FCitation, {t.NewRef(1, u"Smith", u"Same")}, 1);
         NewGroup(t.FCitation, {t.NewRef(2, u"Jones", u"Same")}, 2);
       },
       {"1: 1 Smith, Same, 11.", "2: 2 Jones, Same, 12."}},
      {"the same item ID from another library is another reference",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveRef(scfcrReplace);
         TFmtReference* ref = t.NewRef(1);
         ref->SetDBUID(u"{library A}");
         TFmtReference* other = t.NewRef(1, u"Irwin", u"Title 9");
         other->SetDBUID(u"{library B}");
         NewGroup(t.FCitation, {ref}, 1);
         NewGroup(t.FCitation, {other}, 2);
       },
       {"1: 1 Adams, Title 1, 11.", "2: 2 Irwin, Title 9, 11."}},
      {"omitting a consecutive reference changes nothing",
       [](FootnoteFormaterTest& t) {
         t.Repeated().SetConsecutiveRef(scfcrOmit);
         t.Repeated().SetShortForm(true);
         TFmtReference* ref = t.NewRef(1);
         NewGroup(t.FCitation, {ref}, 1);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"11")}, 2);
       },
       {"1: 1 Adams, Title 1, 11.", "2: 2 Adams, Title 1, 11."}},
      {"a style that writes no footnotes shortens nothing",
       [](FootnoteFormaterTest& t) {
         t.FStyle->DefaultLayer().References().SetPosition(scfpEndnote);
         t.Repeated().SetConsecutiveRef(scfcrReplace);
         TFmtReference* ref = t.NewRef(1);
         NewGroup(t.FCitation, {ref}, 1);
         NewGroup(t.FCitation, {t.CiteAgain(ref, u"11")}, 2);
       },
       {"1: 1 Adams, Title 1, 11.", "2: 2 Adams, Title 1, 11."}},
      {"the word processor numbers the footnotes: no number in the text",
       [](FootnoteFormaterTest& t) {
         t.FFormater.SetOmitLayoutStartBeforeBibNumber(true);
         NewGroup(t.FCitation, {t.NewRef(1)}, 7);
       },
       {"7: Adams, Title 1, 11."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    FFormater.SetOmitLayoutStartBeforeBibNumber(false);
    c.Build(*this);
    EXPECT_EQ(Run(), c.Expected);
  }
}

// A template that begins with the footnote number keeps the number, and the text right after
// it, in front of the replacement.
TEST_F(FootnoteFormaterTest, TheTemplatesNumberStaysBeforeAReplacement) {
  FStyle->DefaultLayer().References().Bibliography().PrefixFields().Clear();
  TQZStyleTemplateFields& fields = TemplateFields();
  fields.Insert(0).SetFieldType(scftBibNum);
  TQZStyleTemplateField& dot = fields.Insert(1);
  dot.SetFieldType(scftText);
  dot.SetText(u". ");
  // The text stands only where an author follows.
  TQZStyleDependence& onAuthor = dot.Dependences().Add();
  onAuthor.SetCondition(scdcVisible);
  onAuthor.SetDependedField(u"author");
  Repeated().SetConsecutiveRef(scfcrReplace);
  Repeated().ConsecutiveRefText().SetText(u"Ibid");
  TFmtReference* ref = NewRef(1);
  NewGroup(FCitation, {ref}, 1);
  NewGroup(FCitation, {CiteAgain(ref, {})}, 2);
  // A work without author: the text after the number stays out, as the template has it.
  TFmtReference* anonymous = NewRef(2);
  anonymous->SetAuthor(u"");
  NewGroup(FCitation, {anonymous}, 3);
  EXPECT_EQ(Run(), (Notes{"1: 1. Adams, Title 1, 11.", "2: 2. Ibid", "3: 3Title 2, 12."}));
}

TEST_F(FootnoteFormaterTest, PreviousReferenceFollowsGroupsAndCitations) {
  TFmtReference* a = NewRef(1);
  TFmtReference* b = NewRef(2);
  TFmtReference* c = NewRef(3);
  TFmtReference* d = NewRef(4);
  NewGroup(FPrevious, {a}, 1);
  NewGroup(FPrevious, {b}, 2);
  NewGroup(FCitation, {c}, 3);
  NewGroup(FCitation, {d, a}, 4);
  FFormater.SetGroups(&FCitation.View());
  FFormater.SetPrevGroups(&FPrevious.View());
  EXPECT_EQ(FFormater.PreviousReference(0, 0), b);
  EXPECT_EQ(FFormater.PreviousReference(1, 0), nullptr);  // first of a group of several
  EXPECT_EQ(FFormater.PreviousReference(1, 1), d);
  // A previous citation whose last group is empty gives none.
  FPrevious.Add(TFmtRefGroup::New());
  EXPECT_EQ(FFormater.PreviousReference(0, 0), nullptr);
  FFormater.SetPrevGroups(nullptr);
  EXPECT_EQ(FFormater.PreviousReference(0, 0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The results
// ---------------------------------------------------------------------------------------------

// Each footnote is an RTF document of its own, each reference in its bookmark.
TEST_F(FootnoteFormaterTest, EachFootnoteIsADocumentOfItsOwn) {
  Repeated().SetConsecutiveRef(scfcrReplace);
  TFmtReference* ref = WithPages(NewRef(1, u"Müller", u"Über Dinge"), u"12");
  NewGroup(FCitation, {ref}, 1);
  NewGroup(FCitation, {CiteAgain(ref, u"14")}, 2);
  NewGroup(FCitation, {NewRef(2)}, 3);
  TQZRtfProducerEx producer;
  const Notes notes = Run(producer);
  ASSERT_EQ(notes.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string rtf = test::RtfBytes(FFormater.Results().Items(i).Output());
    EXPECT_EQ(test::CheckRtfDocument(rtf), "") << rtf;
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  }
  const std::string first = test::RtfBytes(FFormater.Results().Items(0).Output());
  EXPECT_NE(first.find("M{\\u252 ?}ller"), std::string::npos) << first;
  EXPECT_NE(first.find("{\\bkmkstart "), std::string::npos) << first;
  const std::string second = test::RtfBytes(FFormater.Results().Items(1).Output());
  EXPECT_EQ(second.find("ller"), std::string::npos) << second;  // shortened, not carried over
  EXPECT_NE(second.find("Ibid."), std::string::npos) << second;
  const std::string third = test::RtfBytes(FFormater.Results().Items(2).Output());
  EXPECT_EQ(third.find("Ibid."), std::string::npos) << third;
  EXPECT_NE(third.find("Baker"), std::string::npos) << third;
}

TEST_F(FootnoteFormaterTest, ResultsKeepTheNumberColumnsWidth) {
  // Number and a tab: the column ends at the first tab stop after the widest number.
  TQZStyleTemplateFields& prefix =
      FStyle->DefaultLayer().References().Bibliography().PrefixFields();
  prefix.Clear();
  AddNoteField(prefix, scftBibNum);
  AddNoteField(prefix, scftTab);
  FStyle->DefaultLayer().References().Layout().SetEnableHangingIndent(true);
  FFormater.OleEditorProp().SetTabStop(21);
  NewGroup(FCitation, {NewRef(1)}, 9);
  Run();
  EXPECT_EQ(FFormater.Results().HangingIndent(), 21);
  // A new run measures again; without a hanging indent the width is 0.
  FStyle->DefaultLayer().References().Layout().SetEnableHangingIndent(false);
  Run();
  EXPECT_EQ(FFormater.Results().HangingIndent(), 0);
  EXPECT_EQ(U8(FFormater.Results().ToString()), "0,1\r\n9 9\tAdams, Title 1, 11.");
}

TEST_F(FootnoteFormaterTest, ARunReplacesTheFootnotesOfTheRunBefore) {
  NewGroup(FCitation, {NewRef(1)}, 1);
  NewGroup(FCitation, {NewRef(2)}, 2);
  EXPECT_EQ(Run().size(), 2u);
  FCitation.Delete(1);
  EXPECT_EQ(Run(), (Notes{"1: 1 Adams, Title 1, 11."}));
  // Nothing without style, groups or producer.
  TFootnoteFormater empty;
  EXPECT_FALSE(empty.Execute());
  EXPECT_EQ(empty.Results().Count(), 0);
}

}  // namespace
}  // namespace qz
