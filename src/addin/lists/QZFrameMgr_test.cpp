/*
 * Runs frame managers with small stand-alone frames, then the theme notification, the saved
 * selections and the shortcut router. List frames reach a manager through the class registry,
 * which the fixture fills before CreateFrames reads it; detail frames are handed over with
 * AddFrame. A manager is then driven by UpdateItem, SetFrameVisible or RefreshItems, and the tests
 * read the frames' show, hide and refresh counters to tell a real switch from a mere hand-over of
 * an item.
 */
#include "addin/lists/QZFrameMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "addin/lists/ListsTestEnv_test.h"
#include "addin/lists/QZItemListSel.h"
#include "model/QZItemClasses.h"

namespace qz::addin {
namespace {

// Frames of the test: a list frame of references, one of notes (both made through the
// registry), and detail frames of a reference and a note.
template <TQZCateItemType Type>
class TTestListFrame : public TFrameList {
 public:
  explicit TTestListFrame(TQZFrameManager& owner) : TFrameList(owner, Type) {}
  TItemClass ItemClass() const override {
    return Type == itRef ? &TReferences::StaticClassInfo() : &TCategorizedItems::StaticClassInfo();
  }
  // The function-local static gives each item type one class object that keeps its address, as the
  // registry is handed a pointer to it. The parent class passed here makes it a descendant of
  // TFrameList, which is what a list manager looks for.
  static const TZnClass& Class() {
    static const TFrameClass cls(Type == itRef ? u"TRefListFrame" : u"TNoteListFrame",
                                 &TFrameList::Class(),
                                 MakeZnFactory<TTestListFrame, TFrameItem, TQZFrameManager&>());
    return cls;
  }
};

// Has no registry class of its own, so CreateFrames cannot make it; the tests pass it to AddFrame
// under the same item class that ItemClass answers.
template <TQZCateItemType Type>
class TTestDetailFrame : public TFrameDetail {
 public:
  explicit TTestDetailFrame(TQZFrameManager& owner) : TFrameDetail(owner, Type) {}
  TItemClass ItemClass() const override {
    return Type == itRef ? &TReference::StaticClassInfo() : &TNote::StaticClassInfo();
  }
};

class FramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const TZnClass* cls :
         {&TTestListFrame<itRef>::Class(), &TTestListFrame<itNote>::Class()}) {
      // The registry outlasts a single test, so a later SetUp finds the names already there and
      // skips them. The order matters: references are registered before notes, and since frames
      // are made from the last class to the first, the notes' frame gets index 0 and the
      // references' frame index 1.
      if (GetObjClass(cls->ClassName()) == nullptr) RegisterObjClass(cls);
    }
  }
  test::ListsEnv env;
};

TEST_F(FramesTest, CreateFramesMakesOneFramePerRegisteredClassFirstInFront) {
  TQZListManager lists;
  lists.CreateFrames();
  ASSERT_EQ(lists.Count(), 2);
  // Made from the last registered class to the first: the first ends in front.
  EXPECT_EQ(lists.TopFrame()->ItemClass(), &TReferences::StaticClassInfo());
  EXPECT_EQ(lists.ZOrder().front(), lists.TopFrame());
  // The notes' frame came first and went behind the references' frame.
  EXPECT_EQ(lists.GetFrames(0)->ItemClass(), &TCategorizedItems::StaticClassInfo());
  EXPECT_EQ(lists.GetFrames(0)->HideCount, 1);
  EXPECT_EQ(lists.GetFrames(1)->HideCount, 0);
  EXPECT_EQ(lists.GetFrames(1)->ShowCount, 1);
  lists.CreateFrames();  // frames already there
  EXPECT_EQ(lists.Count(), 2);
  EXPECT_TRUE(lists.GetFrameVisible(&TReferences::StaticClassInfo()));
}

TEST_F(FramesTest, UpdateItemSwitchesAndAClassWithoutFrameLeavesNoneInFront) {
  TQZDetailManager details;
  details.AddFrame(&TReference::StaticClassInfo(),
                   std::make_unique<TTestDetailFrame<itRef>>(details));
  details.AddFrame(&TNote::StaticClassInfo(), std::make_unique<TTestDetailFrame<itNote>>(details));
  std::vector<std::string> switches;
  // A null frame is written as "none", so a switch from or to an empty front can be compared as
  // text, such as "ref>none".
  const auto name = [](const TFrameDetail* f) {
    return f == nullptr ? std::string("none") : f->ItemType() == itRef ? "ref" : "note";
  };
  details.OnSwitchDetailFrame = [&](TFrameDetail* from, TFrameDetail* to) {
    switches.push_back(name(from) + ">" + name(to));
  };
  auto ref = MakeItem<TReference>();
  auto note = MakeItem<TNote>();
  details.UpdateItem(&TReference::StaticClassInfo(), ref.get());
  TFrameItem* refFrame = details.GetFramesByItemClass(&TReference::StaticClassInfo());
  EXPECT_EQ(details.TopFrame(), refFrame);
  EXPECT_EQ(refFrame->Item(), ref.get());

  details.UpdateItem(&TQZItem::StaticClassInfo(), ref.get());  // no frame for that class
  EXPECT_TRUE(details.TopFrameIsNil());
  // The frame that leaves the front also gives up its item, so it holds no pointer to an item it
  // no longer shows.
  EXPECT_EQ(refFrame->Item(), nullptr);
  EXPECT_EQ(refFrame->HideCount, 1);

  details.UpdateItem(&TNote::StaticClassInfo(), note.get());
  EXPECT_FALSE(details.TopFrameIsNil());
  EXPECT_EQ(details.TopFrame()->Item(), note.get());
  EXPECT_EQ(refFrame->HideCount, 1);  // switched from no frame: nothing more hidden
  EXPECT_EQ(switches, (std::vector<std::string>{"none>ref", "ref>none", "none>note"}));

  // While refreshing, an update only hands the item over.
  details.RefreshItems();
  EXPECT_EQ(details.TopFrame()->RefreshCount, 1);
  EXPECT_EQ(details.TopFrame()->Item(), note.get());
  // The item is matched by item type and UID; the note is still in the top frame, so that frame's
  // count goes from 1 to 2.
  details.RefreshItemAsNeeded(note.get());
  EXPECT_EQ(details.TopFrame()->RefreshCount, 2);
}

TEST_F(FramesTest, TheDetailManagerFollowsTheListManagersItemType) {
  TQZListManager lists;
  TQZDetailManager details;
  // One call links both sides, which is why the detail manager can be asked for its partner
  // without a call of its own.
  lists.SetDetailManager(&details);
  EXPECT_EQ(details.ListManager(), &lists);
  lists.CreateFrames();  // the references' list in front
  details.AddFrame(&TNote::StaticClassInfo(), std::make_unique<TTestDetailFrame<itNote>>(details));
  details.UpdateItem(&TNote::StaticClassInfo(), nullptr);
  EXPECT_EQ(details.TopFrame(), nullptr);  // a note's details beside a list of references: refused
  // Bringing the notes' list to the front removes the reason for the refusal: the list in front
  // and the detail frame are now both itNote, so the next call on the detail manager succeeds.
  lists.SetFrameVisible(&TCategorizedItems::StaticClassInfo(), true);
  EXPECT_EQ(lists.TopListFrame()->ItemType(), itNote);
  details.SetFrameVisible(&TNote::StaticClassInfo(), true);
  EXPECT_NE(details.TopFrame(), nullptr);
  EXPECT_EQ(lists.TopListFrame()->EditMode(), lemNormal);
  // The frame asks its owner for the mode at each call and keeps no copy, so a change in the
  // manager shows at once.
  lists.EditMode = lemModal;
  EXPECT_EQ(lists.TopListFrame()->EditMode(), lemModal);
}

TEST_F(FramesTest, APlainListFrameKeepsNoHeaderAndLeavesSelectionsToItsDescendants) {
  TQZDetailManager other;  // not a list manager: the frame answers the plain modes
  TTestListFrame<itRef> frame(other);
  EXPECT_EQ(frame.EditMode(), lemNormal);
  EXPECT_FALSE(frame.SearchMode());
  frame.SetHeaderID(u"RefListMain");
  EXPECT_EQ(frame.HeaderID(), u"");
  // Must simply return: the header members have empty bodies in the base, unlike the members in
  // the table below, which raise.
  frame.RefreshHeader();

  TCategorizedItems items{false, false};
  TQZItemListSelections selections;
  // Each member is wrapped in a call of the same shape so that one loop can check them; the name
  // tells which member a failure belongs to.
  const struct {
    const char* Member;
    std::function<void(TFrameList&)> Call;
  } cases[] = {
      {"Header", [](TFrameList& f) { (void)f.Header(); }},
      {"MultiSelect", [](TFrameList& f) { (void)f.MultiSelect(); }},
      {"SetMultiSelect", [](TFrameList& f) { f.SetMultiSelect(true); }},
      {"SelectedCount", [](TFrameList& f) { (void)f.SelectedCount(); }},
      {"GetSelectedItems", [&](TFrameList& f) { f.GetSelectedItems(items); }},
      {"LockSelections", [](TFrameList& f) { (void)f.LockSelections(); }},
      {"SetLockSelections", [](TFrameList& f) { f.SetLockSelections(true); }},
      {"SelectItemsWhere",
       [](TFrameList& f) { f.SelectItemsWhere([](const TCategorizedItem&) { return true; }); }},
      {"SelectionsLoad", [&](TFrameList& f) { f.SelectionsLoad(&selections); }},
      {"SelectionsSave", [&](TFrameList& f) { f.SelectionsSave(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Member);
    try {
      c.Call(frame);
      // Reached when the member returned normally, which counts as a failure here.
      ADD_FAILURE() << "no error";
    } catch (const EAbstractError& e) {
      EXPECT_EQ(e.Message(), u"Abstract Error");
    }
  }

  // A descendant that supplies a member is asked through the base.
  class TSelectingFrame : public TTestListFrame<itRef> {
   public:
    using TTestListFrame::TTestListFrame;
    int SelectedCount() const override { return 3; }
  };
  TSelectingFrame selecting(other);
  const TFrameList& base = selecting;
  EXPECT_EQ(base.SelectedCount(), 3);
  // Overriding one member leaves the others as they were: MultiSelect still ends in the base and
  // raises.
  EXPECT_THROW((void)base.MultiSelect(), EAbstractError);
}

TEST_F(FramesTest, FramesApplyTheThemeWhenTheHubSaysItChanged) {
  // Declared before the frame, which gets a pointer to it, so the hub is destroyed last.
  TNotifier hub;
  class TThemedFrame : public TFrameBase {
   public:
    using TFrameBase::TFrameBase;
    void ApplyTheme() override {
      ++Applied;
      // The override itself does nothing but count; the theme reaches the controls through the
      // base.
      TFrameBase::ApplyTheme();
    }
    int Applied = 0;
  };
  auto frame = std::make_unique<TThemedFrame>(&hub);
  hub.Notify(niThemeChanged, 0, 0);
  EXPECT_EQ(frame->Applied, 0);  // queued
  hub.Pump();
  EXPECT_EQ(frame->Applied, 1);
  EXPECT_EQ(frame->Controls().Font.Name, u"Tahoma");
  // The frame goes before the second notification. A registration left behind would make Pump call
  // into a destroyed object.
  frame.reset();
  hub.Notify(niThemeChanged, 0, 0);
  hub.Pump();  // unregistered with the frame
}

// ----- Saved selections -------------------------------------------------------------------------

TEST(ItemListSelections, EmptinessAndTheLookupFollowTheIDs) {
  TQZItemListSelections s;
  // A new object has the focused ID 0, which counts as a focus, so it is not empty until Clear has
  // run.
  EXPECT_FALSE(s.IsEmpty());  // focus 0 and 0
  EXPECT_EQ(s.FocusedID(), 0);
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  s.Add(7);
  s.Add(9);
  EXPECT_TRUE(s.HasID(9));
  EXPECT_FALSE(s.IsEmpty());

  TQZItemListSelections other;
  other.Add(3);
  other.SetFocusedID(3);
  other.SetFocusedIndex(2);
  s.Assign(other);
  EXPECT_TRUE(s.HasID(3));   // the lookup follows the copied IDs ...
  EXPECT_FALSE(s.HasID(7));  // ... and forgets the old ones
  EXPECT_EQ(s.FocusedIndex(), 2);
  s.SetCount(2);
  s.SetIDs(1, 11);
  // SetIDs writes the slot but not the lookup, so 11 stays unknown until Rehash rebuilds it. The
  // list now has slots 0 and 1, hence the error for index 2.
  EXPECT_FALSE(s.HasID(11));
  s.Rehash();
  EXPECT_TRUE(s.HasID(11));
  EXPECT_THROW(s.IDs(2), EListError);
}

// ----- Shortcut routing
// ---------------------------------------------------------------------------

class TActions : public IActionList {
 public:
  explicit TActions(std::vector<uint16_t> keys) : FKeys(std::move(keys)) {}
  // Asking and running are one step: a claimed key is recorded in Ran and answered with true,
  // which ends the search, so Ran shows which list took the key.
  bool IsShortCut(uint16_t key) override {
    if (std::find(FKeys.begin(), FKeys.end(), key) == FKeys.end()) return false;
    Ran.push_back(key);
    return true;
  }
  std::vector<uint16_t> Ran;

 private:
  std::vector<uint16_t> FKeys;
};

TEST(ShortcutRouting, TheFirstListThatClaimsAKeyTakesIt) {
  TActions first({scCtrl | 'C'});
  TActions second({scCtrl | 'C', scCtrl | 'V'});
  TActionContainer container{{&first, &second, &first}};
  std::vector<uint32_t> reached;
  // The control's own handler. While bound, the router stands before it, so it notes just the
  // messages the router let through.
  TRoutedControl control{[&](TControlMessage& m) { reached.push_back(m.Msg); }};
  {
    TShortcutKeyHacker hacker(container);
    // The container names the first list twice, but the router keeps it once: three entries, two
    // lists.
    EXPECT_EQ(hacker.ActionLists().size(), 2u);
    hacker.BindControl(control);
    hacker.BindControl(control);
    EXPECT_EQ(hacker.BoundCount(), 1);

    TControlMessage copy{CN_KEYDOWN, scCtrl | 'C'};
    control.WindowProc(copy);
    EXPECT_EQ(copy.Result, 1);
    EXPECT_EQ(first.Ran.size(), 1u);
    EXPECT_TRUE(second.Ran.empty());
    TControlMessage paste{CN_SYSKEYDOWN, scCtrl | 'V'};
    control.WindowProc(paste);
    EXPECT_EQ(second.Ran.size(), 1u);
    TControlMessage other{CN_KEYDOWN, 'X'};
    control.WindowProc(other);
    EXPECT_EQ(other.Result, 0);
    TControlMessage notAKey{0x000F, scCtrl | 'C'};
    control.WindowProc(notAKey);
    // Copy and paste are missing because a list claimed them. X was claimed by none, and the last
    // message is no key message, so it passes although it carries a claimed shortcut.
    EXPECT_EQ(reached, (std::vector<uint32_t>{CN_KEYDOWN, 0x000F}));

    hacker.UnbindControl(control);
    TControlMessage after{CN_KEYDOWN, scCtrl | 'C'};
    control.WindowProc(after);  // the control's own handling again
    EXPECT_EQ(first.Ran.size(), 1u);
    // Bound again so that the end of the block tests the destructor, which must give the control
    // its own handler back.
    hacker.BindControl(control);
  }
  TControlMessage gone{CN_KEYDOWN, scCtrl | 'C'};
  control.WindowProc(gone);  // the router went with its owner
  EXPECT_EQ(first.Ran.size(), 1u);
  // The two messages from above, the one after UnbindControl and the one after the router's end.
  EXPECT_EQ(reached.size(), 4u);
}

}  // namespace
}  // namespace qz::addin
