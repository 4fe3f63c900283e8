/*
 * Tests three things: the two-phase run of formattable objects, the counted pool of shared
 * references, and the values each citation keeps for itself. Small subclasses record which phases
 * ran or how often the style was switched, so that a run can be compared as text or as a number.
 * The pool tests build their input with Cited, pass it to Add, Adopt, Delete or TakeAll, and read
 * the pool back as letters, positions and use counts. Lifetimes are checked by reading references
 * after the pool or the caller's list has let them go.
 */
#include "addin/QZAddinClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/text/QZXUtils.h"
#include "testsupport/ExpectRaises.h"

namespace qz::addin {
namespace {

// ----- formattable objects ----------------------------------------------------------------------

enum class TRun { rSucceeds, rFails, rPrepareFails, rRaises };

// Plays back the outcome set in Next and logs each phase as it starts, so the log also shows a
// phase that ended in an exception.
class TTestFormatable : public TFormatableQZAddinObject {
 public:
  // A run can fail in two ways that must stay apart: returning false still lets DoOutput run,
  // while EPrepareFailed suppresses it and is not passed on to the caller of Format.
  bool DoFormat() override {
    Log += "format ";
    switch (Next) {
      case TRun::rSucceeds:
        return true;
      case TRun::rFails:
        return false;
      case TRun::rPrepareFails:
        throw EPrepareFailed(u"no style");
      case TRun::rRaises:
        throw EWarning(u"The style is broken.");
    }
    // Reached only if Next held a value outside the four enumerators.
    return false;
  }
  void DoOutput() override { Log += "output "; }

  TRun Next = TRun::rSucceeds;
  std::string Log;
};

TEST(FormatableObjectTest, WritesOnlyWhatItPreparedAndAnswersTheLastRunWhenDisabled) {
  struct Step {
    bool Enabled;
    TRun Run;
    bool Result;
    const char* Log;
  };
  struct Case {
    const char* Name;
    std::vector<Step> Steps;
  };
  const Case cases[] = {
      {"formatted and written", {{true, TRun::rSucceeds, true, "format output "}}},
      {"a failed format still writes: the object decides what to remove",
       {{true, TRun::rFails, false, "format output "}}},
      {"a failed preparation writes nothing, silently",
       {{true, TRun::rPrepareFails, false, "format "}}},
      {"disabled after a success: neither phase, the last result",
       {{true, TRun::rSucceeds, true, "format output "}, {false, TRun::rFails, true, ""}}},
      {"disabled after a failed preparation: still failed",
       {{true, TRun::rPrepareFails, false, "format "}, {false, TRun::rSucceeds, false, ""}}},
      {"a later run clears the earlier failure",
       {{true, TRun::rPrepareFails, false, "format "},
        {true, TRun::rSucceeds, true, "format output "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // One object goes through all steps of a case, because a disabled step answers from the run
    // before it.
    TTestFormatable object;
    for (const Step& step : c.Steps) {
      // Clearing the log for each step lets an empty string prove that neither phase ran in that
      // step.
      object.Log.clear();
      object.SetEnabled(step.Enabled);
      // In the disabled steps Run is the opposite of the earlier outcome. After a success it is
      // rFails and true is still expected, so the answer can only be the one kept from before.
      object.Next = step.Run;
      EXPECT_EQ(object.Format(), step.Result);
      EXPECT_EQ(object.Log, step.Log);
    }
  }

  // Any other failure passes on, after the first phase only.
  TTestFormatable object;
  object.Next = TRun::rRaises;
  EXPECT_RAISES_MESSAGE(object.Format(), EWarning, u"The style is broken.");
  EXPECT_EQ(object.Log, "format ");
  // The flag stands for EPrepareFailed alone; an EWarning leaves the first phase without setting
  // it.
  EXPECT_FALSE(object.PrepareFailed());
}

// Counts the style switches. A null document is enough, since these tests only pass the pointer
// along and never use it.
class TTestFormatManager : public IFormatManagerOwner {
 public:
  TQZOleDoc* OleDoc() const override { return nullptr; }
  void ActivateCorrespondingStyleLayerFormatType() override { ++Switches; }
  int Switches = 0;
};

class TTestManager : public TManagedFormatableManager {
 public:
  using TManagedFormatableManager::TManagedFormatableManager;
  bool DoFormat() override { return true; }
};

class TTestElement : public TManagedFormatableElement {
 public:
  using TManagedFormatableElement::TManagedFormatableElement;
  bool DoFormat() override { return true; }
};

TEST(FormatableObjectTest, ManagedObjectsFormatWithTheStyleSetToTheirKind) {
  TTestFormatManager formatManager;
  TTestManager manager(formatManager);
  // The element reaches the format manager through its manager, so the one counter sees the
  // switches of both objects.
  TTestElement element(manager);
  EXPECT_EQ(&element.Owner(), &manager);
  EXPECT_EQ(&manager.Owner(), &formatManager);
  EXPECT_TRUE(manager.Format());
  EXPECT_TRUE(element.Format());
  EXPECT_EQ(formatManager.Switches, 4);  // before each phase of each
  // Disabled: the output phase still switches (and then writes nothing).
  manager.SetEnabled(false);
  element.SetEnabled(false);
  manager.Format();
  element.Format();
  // Four from the enabled runs plus one output phase for each of the two disabled objects; their
  // format phases add none.
  EXPECT_EQ(formatManager.Switches, 6);
}

// ----- the reference pool -----------------------------------------------------------------------

TGUID UIDOf(char letter) {
  // 'A' gives {AAAAAAAA-0000-4000-8000-000000000000}. The letter must be a hexadecimal digit for
  // the text to be a valid GUID.
  return WideStringToGUID(u"{" + WideString(8, static_cast<char16_t>(letter)) +
                          u"-0000-4000-8000-000000000000}");
}

// References as a citation reads them from its stored data: each with its cited pages. The
// letter (A to F) makes the UID; E has an author of blanks only.
struct TCited {
  char Letter;
  const char16_t* Pages;
};

// Each call makes new objects, so two calls with the same letter give references with equal UIDs
// but different addresses. The tests rely on this to tell matching by UID from matching by
// pointer.
std::unique_ptr<TFmtReferences> Cited(std::vector<TCited> refs) {
  auto list = std::make_unique<TFmtReferences>(true, false);
  for (const TCited& r : refs) {
    auto ref = MakeItem<TFmtReference>();
    ref->SetUID(UIDOf(r.Letter));
    ref->SetTitle(u"Title " + WideString(1, static_cast<char16_t>(r.Letter)));
    ref->SetAuthor(r.Letter == 'E' ? u"  " : u"Author");
    ref->SetCitPages(r.Pages);
    list->AddItem(ref);
  }
  return list;
}

// The pool as text: per pooled reference its letter, its Index and its use count.
std::string PoolText(const TAddinReferences& pool) {
  std::string text;
  for (int32_t i = 0; i < pool.Count(); ++i) {
    const TFmtReference* ref = pool.Items(i);
    // Character 0 of the GUID text is the brace, so character 1 is the letter given to UIDOf.
    text += static_cast<char>(GUIDToWideString(ref->UID())[1]);
    // Prints the reference's own Index rather than the loop's position, so an Index left stale by
    // a removal would show up in the text.
    text += std::to_string(ref->Index()) + "x" + std::to_string(pool.UseCount(i)) + " ";
  }
  return text;
}

std::string Letters(const TFmtReferences& list) {
  std::string text;
  for (int32_t i = 0; i < list.Count(); ++i) {
    text += static_cast<char>(GUIDToWideString(list.GetItems(i)->UID())[1]);
  }
  return text;
}

TEST(AddinReferencesTest, CountsUsersAndShiftsPositionsAsReferencesComeAndGo) {
  struct Step {
    const char* Name;
    bool Add;  // else Delete
    std::vector<TCited> Refs;
    std::string Pool;   // after the step
    std::string Added;  // NewlyAddedRefs after an Add
  };
  const Step steps[] = {
      {"a first citation", true, {{'A', u"12"}, {'B', u""}}, "A0x1 B1x1 ", "AB"},
      {"a second citation shares A and brings C",
       true,
       {{'C', u""}, {'A', u"99"}},
       "A0x2 B1x1 C2x1 ",
       "CA"},
      {"one citation cites B twice", true, {{'B', u""}, {'B', u""}}, "A0x2 B1x3 C2x1 ", "BB"},
      {"A given back once: still pooled, one user left",
       false,
       {{'A', u""}},
       "A0x1 B1x3 C2x1 ",
       ""},
      {"A given back again: gone, later positions move down",
       false,
       {{'A', u""}},
       "B0x3 C1x1 ",
       ""},
      {"an unknown reference is passed over", false, {{'D', u""}}, "B0x3 C1x1 ", ""},
      {"from the last to the first", false, {{'B', u""}, {'C', u""}}, "B0x2 ", ""},
  };
  // One pool runs through all steps, so each expected text builds on the one before. B has one
  // user from the first step and two from the third, hence B1x3; it moves to position 0 when A
  // leaves and ends with two users after the last step.
  TAddinReferences pool;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    const auto refs = Cited(step.Refs);
    if (step.Add) {
      EXPECT_EQ(Letters(pool.Add(*refs)), step.Added);
    } else {
      pool.Delete(*refs);
    }
    EXPECT_EQ(PoolText(pool), step.Pool);
  }
  int32_t position = -1;
  // The lookup goes by UID: this B is a new object that was never in the pool. Its temporary list
  // lives until the call has returned.
  EXPECT_TRUE(pool.FindItem(*Cited({{'B', u""}})->GetItems(0), position));
  EXPECT_EQ(position, 0);
  EXPECT_FALSE(pool.FindItem(*Cited({{'A', u""}})->GetItems(0), position));
  // Only B is left, so position 1 is the first one past the end.
  EXPECT_RAISES_MESSAGE(pool.Items(1), EListError, u"List index out of bounds (1)");
  pool.Clear();
  EXPECT_EQ(pool.Count(), 0);
  EXPECT_EQ(pool.NewlyAddedRefs().Count(), 0);
}

TEST(AddinReferencesTest, TheFirstCopyWinsAndEachCitationBringsItsOwnPagesInItsExtraInfo) {
  TAddinReferences pool;
  const auto first = Cited({{'A', u"12"}, {'E', u""}});
  const auto second = Cited({{'A', u"99"}});
  pool.Add(*first);
  pool.Add(*second);
  ASSERT_EQ(pool.Count(), 2);
  TFmtReference* shared = pool.Items(0);
  EXPECT_EQ(shared->CitPages(), u"12");  // the first copy
  EXPECT_FALSE(shared->IsAnonymous());
  EXPECT_TRUE(pool.Items(1)->IsAnonymous());  // an author of blanks only
  EXPECT_FALSE(pool.Items(1)->AnonymousOutputed());

  // Each citation keeps its values aside and writes them into the shared object before it is
  // formatted.
  TCitationExtraInfos firstExtras, secondExtras;
  // The extras are loaded from each citation's own list, not from the pool, which kept only the
  // "12" of the first copy.
  firstExtras.Add().LoadFromItem(*first->GetItems(0));
  secondExtras.Add().LoadFromItem(*second->GetItems(0));
  // The shared reference holds the values of whichever citation was saved last, so a save has to
  // come right before the reference is used for that citation.
  secondExtras.GetItem(0).SaveToItem(*shared);
  EXPECT_EQ(shared->CitPages(), u"99");
  firstExtras.GetItem(0).SaveToItem(*shared);
  EXPECT_EQ(shared->CitPages(), u"12");
}

// Adopting references read for the pool alone: a new UID's reference becomes the pooled one
// itself, a pooled UID's stays the caller's; users and positions are counted as by Add.
TEST(AddinReferencesTest, AdoptedReferencesAreSharedNotCopied) {
  TAddinReferences pool;
  const auto first = Cited({{'A', u"12"}, {'E', u""}, {'A', u"13"}});
  EXPECT_EQ(Letters(pool.Adopt(*first)), "AEA");
  // The second A is another object with the same UID. It only adds a user, and E still takes
  // position 1.
  EXPECT_EQ(PoolText(pool), "A0x2 E1x1 ");
  EXPECT_EQ(pool.Items(0), first->GetItems(0));
  EXPECT_EQ(pool.Items(1), first->GetItems(1));
  EXPECT_TRUE(pool.Items(1)->IsAnonymous());
  const auto second = Cited({{'A', u"99"}, {'C', u""}});
  pool.Adopt(*second);
  EXPECT_EQ(PoolText(pool), "A0x3 E1x1 C2x1 ");
  EXPECT_EQ(pool.Items(0)->CitPages(), u"12");  // the first one read
  EXPECT_NE(pool.Items(0), second->GetItems(0));
  // The caller's list goes; the pool keeps what it adopted.
  TFmtReference* kept = pool.Items(2);
  second->Clear();
  EXPECT_EQ(pool.Items(2), kept);
  EXPECT_EQ(kept->Index(), 2);
  // This E is a new object as well, so Delete has to find the pooled one by UID. C then moves from
  // position 2 to 1.
  pool.Delete(*Cited({{'E', u""}}));
  EXPECT_EQ(PoolText(pool), "A0x3 C1x1 ");
}

TEST(AddinReferencesTest, AReferenceThePoolLetsGoStaysWithTheGroupsThatHoldIt) {
  TAddinReferences pool;
  TFmtRefGroup group;
  const auto refs = Cited({{'A', u""}, {'B', u""}});
  // This refers to the pool's own NewlyAddedRefs list, not to a copy; a later Add or Adopt would
  // change what it shows.
  const TFmtReferences& added = pool.Add(*refs);
  for (int32_t i = 0; i < added.Count(); ++i) group.AddReference(added.GetItems(i));
  TFmtReference* a = pool.Items(0);
  ASSERT_EQ(a->Groups().size(), 1u);

  // Must come before Delete, since RemoveGroup goes through pooled references only. It clears the
  // link from reference to group, while the group's own list keeps both references.
  pool.RemoveGroup(&group);
  EXPECT_TRUE(a->Groups().empty());
  EXPECT_TRUE(pool.Items(1)->Groups().empty());

  pool.Delete(*refs);
  EXPECT_EQ(pool.Count(), 0);
  // The group still holds both, alive, and so does the list of the last addition (the
  // sanitizer would see a freed one).
  ASSERT_EQ(group.References().Count(), 2);
  EXPECT_EQ(group.References().GetItems(0)->Title(), u"Title A");
  ASSERT_EQ(pool.NewlyAddedRefs().Count(), 2);
  EXPECT_EQ(pool.NewlyAddedRefs().GetItems(1)->Title(), u"Title B");
}

// The pool lets go of everything; what only the pool held is handed over to be freed elsewhere
// (another thread), what another list still holds stays alive there and is not handed over.
TEST(AddinReferencesTest, TakeAllHandsOverOnlyWhatThePoolAloneHolds) {
  TAddinReferences pool;
  const auto refs = Cited({{'A', u""}, {'B', u""}, {'C', u""}});
  // Adopt shares the caller's objects, so refs has to be cleared below; otherwise it would still
  // hold A and C, and TakeAll would not hand them over.
  pool.Adopt(*refs);
  TFmtRefGroup group;
  group.AddReference(pool.Items(1));
  refs->Clear();

  const std::unique_ptr<TFmtReferences> taken = pool.TakeAll();
  EXPECT_EQ(pool.Count(), 0);
  EXPECT_EQ(pool.NewlyAddedRefs().Count(), 0);
  // B is still alive in the group, so a miss here shows that the pool's index was emptied too.
  EXPECT_FALSE(pool.Contains(group.References().GetItems(0)->UID()));
  EXPECT_EQ(Letters(*taken), "AC");
  // A count of one means that the returned list is the sole holder, so freeing the list frees the
  // references.
  for (int32_t i = 0; i < taken->Count(); ++i) EXPECT_EQ(taken->GetItems(i)->RefCount(), 1);
  ASSERT_EQ(group.References().Count(), 1);
  EXPECT_EQ(group.References().GetItems(0)->Title(), u"Title B");
  EXPECT_EQ(group.References().GetItems(0)->RefCount(), 1);
}

// ----- citation extra information ---------------------------------------------------------------

TEST(CitationExtraInfoTest, CarriesTheFiveValuesToTheReferenceWithItsUID) {
  TCitationExtraInfos infos;
  // This reference is used again after two more calls of Add, so it relies on the collection
  // leaving its items where they are.
  TCitationExtraInfo& info = infos.Add();
  info.SetUID(UIDOf('A'));
  info.SetOmitAuthor(true);
  info.SetOmitYear(true);
  info.SetPages(u"12-14");
  info.SetPrefix(u"see ");
  info.SetSuffix(u", ch. 2");

  const auto refs = Cited({{'A', u""}, {'B', u""}});
  TFmtReference& a = *refs->GetItems(0);
  TFmtReference& b = *refs->GetItems(1);
  info.SaveToItem(a);
  info.SaveToItem(b);  // another UID: untouched
  EXPECT_TRUE(a.CitOmitAuthors());
  EXPECT_TRUE(a.CitOmitYear());
  EXPECT_EQ(a.CitPages(), u"12-14");
  EXPECT_EQ(a.CitPrefix(), u"see ");
  EXPECT_EQ(a.CitSuffix(), u", ch. 2");
  EXPECT_FALSE(b.CitOmitAuthors());
  EXPECT_EQ(b.CitPages(), u"");

  TCitationExtraInfo& loaded = infos.Add();
  loaded.LoadFromItem(a);
  TCitationExtraInfo& copied = infos.Add();
  copied.Assign(info);
  // The two took different ways: loaded went through the reference a, copied came straight from
  // info. Both must end with the same six values.
  for (const TCitationExtraInfo* other : {&loaded, &copied}) {
    EXPECT_EQ(other->UID(), info.UID());
    EXPECT_EQ(other->OmitAuthor(), info.OmitAuthor());
    EXPECT_EQ(other->OmitYear(), info.OmitYear());
    EXPECT_EQ(other->Pages(), info.Pages());
    EXPECT_EQ(other->Prefix(), info.Prefix());
    EXPECT_EQ(other->Suffix(), info.Suffix());
  }
  TCitationExtraInfo blank;
  // Item 1 is loaded, which held "12-14" until now; the empty pages below show that empty values
  // are copied too.
  infos.SetItem(1, blank);
  EXPECT_EQ(infos.GetItem(1).Pages(), u"");
  // A collection is no TCitationExtraInfo, so Assign falls through to the persistent base, whose
  // message names the source class first.
  EXPECT_RAISES_MESSAGE(info.Assign(infos), EConvertError,
                        u"Cannot assign a TCitationExtraInfos to a TCitationExtraInfo");
}

}  // namespace
}  // namespace qz::addin
