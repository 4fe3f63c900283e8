#include "foundation/config/QZXObservers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "base/QZProcessObject.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

// A recorder of calls: each handler appends its tag; a handler may answer false or run an action.
struct TRecorder {
  std::vector<std::string> Calls;
};

struct THandler {
  THandler(TRecorder* recorder, std::string tag, bool result = true)
      : Recorder(recorder), Tag(std::move(tag)), Result(result) {}

  TRecorder* Recorder = nullptr;
  std::string Tag;
  bool Result = true;
  std::function<void()> Action;

  bool Handle(void*, void*) {
    Recorder->Calls.push_back(Tag);
    if (Action) Action();
    return Result;
  }
  TQZEvent Event() { return TQZEvent::Of<&THandler::Handle>(this); }
};

TEST(QZEventTest, EqualByCodeAndObject) {
  TRecorder rec;
  THandler a{&rec, "a"}, b{&rec, "b"};
  EXPECT_EQ(a.Event(), a.Event());
  EXPECT_NE(a.Event(), b.Event());
  EXPECT_TRUE(a.Event()(nullptr, nullptr));
  EXPECT_EQ(rec.Calls, std::vector<std::string>{"a"});
}

TEST(QZObserverTest, RegistrationAndNotificationOrder) {
  TRecorder rec;
  THandler a{&rec, "a"}, b{&rec, "b"}, c{&rec, "c"};
  TQZObserver observer(u"x");
  observer.AddEvent(a.Event());
  observer.AddEvent(a.Event());  // a second registration of the same event is no new one
  observer.AddEvent(b.Event());
  observer.AddEvent(c.Event());
  EXPECT_EQ(observer.RegisteredCount(), 3);
  EXPECT_EQ(observer.EventCount(), 0);  // no snapshot before the first notification

  // Nothing is due: nothing is called and the answer is true.
  EXPECT_TRUE(observer.Notify(nullptr, nullptr));
  EXPECT_TRUE(rec.Calls.empty());
  EXPECT_EQ(observer.EventCount(), 3);

  observer.RemoveEvent(a.Event());
  EXPECT_TRUE(observer.NotifyAll(nullptr, nullptr));
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"c", "b"}));  // the latest registration first
  EXPECT_FALSE(observer.IsChanged());

  rec.Calls.clear();
  observer.RemoveEvent(a.Event());  // not registered: nothing happens
  EXPECT_TRUE(observer.NotifyAll(nullptr, nullptr));
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"c", "b"}));
}

TEST(QZObserverTest, FalseStopsThisObserverOnly) {
  TRecorder rec;
  THandler a{&rec, "a"}, b{&rec, "b", false}, c{&rec, "c"};
  TQZObservers list;
  list.Add(u"first", a.Event());
  list.Add(u"second", c.Event());
  list.Add(u"second", b.Event());
  EXPECT_FALSE(list.NotifyAll(u"second", nullptr, nullptr));
  EXPECT_EQ(rec.Calls, std::vector<std::string>{"b"});

  rec.Calls.clear();
  list.NotifyAll(nullptr, nullptr);  // from the last observer to the first
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(list.NotifyAll(u"none", nullptr, nullptr));
}

TEST(QZObserverTest, ChangesDuringANotification) {
  TRecorder rec;
  TQZObserver observer(u"x");
  THandler late{&rec, "late"}, victim{&rec, "victim"};
  THandler first{&rec, "first"}, remover{&rec, "remover"};
  remover.Action = [&] {
    observer.RemoveEvent(victim.Event());
    observer.AddEvent(late.Event());
  };
  observer.AddEvent(first.Event());
  observer.AddEvent(victim.Event());
  observer.AddEvent(remover.Event());

  // The removed event is not called although it is in the snapshot; the added one waits.
  observer.NotifyAll(nullptr, nullptr);
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"remover", "first"}));

  rec.Calls.clear();
  remover.Action = nullptr;
  observer.NotifyAll(nullptr, nullptr);
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"late", "remover", "first"}));
}

TEST(QZObserversTest, ObserverLivesWhileAnEventIsRegistered) {
  TRecorder rec;
  THandler a{&rec, "a"}, b{&rec, "b"};
  TQZObservers list;
  list.Add(u"f", a.Event());
  list.Add(u"f", b.Event());
  list.Add(u"F", a.Event());  // names count case
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.IndexOf(u"F"), 1);

  // Removing one of two events before any notification keeps the other one watching.
  list.Remove(u"f", a.Event());
  EXPECT_EQ(list.Count(), 2);
  list.NotifyAll(nullptr, nullptr);
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"a", "b"}));

  list.Remove(u"f", b.Event());
  list.Remove(u"F", a.Event());
  EXPECT_EQ(list.Count(), 0);
  list.Remove(u"gone", a.Event());  // unknown name: nothing
}

TEST(QZObserversTest, HandlerMayRemoveItsOwnObserver) {
  TRecorder rec;
  TQZObservers list;
  THandler self{&rec, "self"}, other{&rec, "other"};
  self.Action = [&] { list.Remove(u"s", self.Event()); };
  list.Add(u"o", other.Event());
  list.Add(u"s", self.Event());
  list.NotifyAll(nullptr, nullptr);
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"self", "other"}));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.ChangedCount(), 0);
  list.Changed();
  EXPECT_EQ(list.ChangedCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Watched files
// ---------------------------------------------------------------------------------------------

class CfgFileObserverTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetProcessObjects(); }

  WideString File(const std::string& name) {
    const std::string path = Dir.Dir() + name;
    return WideString(path.begin(), path.end());
  }
  std::string Path(const std::string& name) { return Dir.Dir() + name; }
  void Write(const std::string& name) { test::WriteFileBytes(Path(name), "x"); }
  // Sets the file's write time to a fixed second plus the given nanoseconds.
  void Touch(const std::string& name, long seconds, long nanos) {
    const struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
  }

  test::TempDir Dir;
};

// An owner of a watched file that counts its reloads.
struct TWatcher {
  explicit TWatcher(TQZConfigFileType kind = cftStyle)
      : Observer([this](void* sender) { Reload(sender); }, kind) {}
  void Reload(void* sender) {
    ++Reloads;
    LastSender = sender;
    // A copy: the action may free this watcher.
    if (const std::function<void()> action = OnReload) action();
  }
  TQZCfgFileObserver Observer;
  int Reloads = 0;
  void* LastSender = nullptr;
  std::function<void()> OnReload;
};

TEST_F(CfgFileObserverTest, ReloadsEveryWatcherOfAChangedFile) {
  Write("a.qzs");
  Touch("a.qzs", 1700000000, 0);
  TWatcher one, two;
  one.Observer.SetFileName(File("a.qzs"));
  two.Observer.SetFileName(File("a.qzs"));
  EXPECT_NE(one.Observer.WriteTime(), 0);
  EXPECT_EQ(CfgFileObservers().Observers(cftStyle).Count(), 1);

  int sender = 0;
  CfgFileObservers().NotifyAll(&sender);
  EXPECT_EQ(one.Reloads + two.Reloads, 0);

  // Less than a millisecond is no change; a full millisecond is.
  Touch("a.qzs", 1700000000, 900000);
  CfgFileObservers().NotifyAll(&sender);
  EXPECT_EQ(one.Reloads + two.Reloads, 0);
  Touch("a.qzs", 1700000000, 2000000);
  CfgFileObservers().NotifyAll(&sender);
  EXPECT_EQ(one.Reloads, 1);
  EXPECT_EQ(two.Reloads, 1);
  EXPECT_EQ(one.LastSender, &sender);

  // The new time was taken: no second reload.
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(one.Reloads, 1);

  // A file that disappeared counts as changed.
  std::filesystem::remove(Path("a.qzs"));
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(one.Reloads, 2);
  EXPECT_EQ(one.Observer.WriteTime(), 0);
}

TEST_F(CfgFileObserverTest, OwnSaveIsNotReloadedWhenRecorded) {
  Write("a.qzs");
  Touch("a.qzs", 1700000000, 0);
  TWatcher watcher;
  watcher.Observer.SetFileName(File("a.qzs"));
  const TDateTime first = watcher.Observer.WriteTime();

  // Setting the same name again takes no new time.
  Touch("a.qzs", 1700000100, 0);
  watcher.Observer.SetFileName(File("a.qzs"));
  EXPECT_EQ(watcher.Observer.WriteTime(), first);

  // After the owner's own save it records the time and does not reload what it wrote.
  watcher.Observer.UpdateWriteTime();
  EXPECT_NE(watcher.Observer.WriteTime(), first);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(watcher.Reloads, 0);
}

TEST_F(CfgFileObserverTest, WriteBackDuringReloadIsNotReloadedAgain) {
  Write("a.qzs");
  Touch("a.qzs", 1700000000, 0);
  TWatcher watcher;
  watcher.Observer.SetFileName(File("a.qzs"));
  // The reload upgrades the file and writes it back, as an older configuration file does.
  watcher.OnReload = [&] {
    Touch("a.qzs", 1700000300, 0);
    watcher.Observer.UpdateWriteTime();
  };
  Touch("a.qzs", 1700000200, 0);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(watcher.Reloads, 1);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(watcher.Reloads, 1);
}

TEST_F(CfgFileObserverTest, FileNameMovesTheRegistration) {
  Write("a.qzs");
  Write("b.qzs");
  {
    TWatcher watcher;
    watcher.Observer.SetFileName(File("a.qzs"));
    watcher.Observer.SetFileName(File("b.qzs"));
    const auto& list = CfgFileObservers().Observers(cftStyle);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Observers(0).Name(), File("b.qzs"));
    watcher.Observer.SetFileName(u"");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(watcher.Observer.WriteTime(), 0);
    watcher.Observer.SetFileName(File("a.qzs"));
  }
  // The destroyed watcher unregistered itself.
  EXPECT_EQ(CfgFileObservers().Observers(cftStyle).Count(), 0);
  EXPECT_THROW(TQZCfgFileObserver(nullptr, cftStyle), EAssertionFailed);
}

TEST_F(CfgFileObserverTest, ReloadErrorKeepsTheTimeAndStopsTheRun) {
  Write("a.qzs");
  Write("b.qzs");
  TWatcher first(cftConn), failing(cftStyle);
  first.Observer.SetFileName(File("a.qzs"));
  failing.Observer.SetFileName(File("b.qzs"));
  failing.OnReload = [] { throw EWarning(u"load failed"); };
  const TDateTime kept = failing.Observer.WriteTime();
  Touch("a.qzs", 1700000000, 0);
  Touch("b.qzs", 1700000000, 0);

  // Kinds run from the first to the last: the connection file reloads, then the style fails.
  TWatcher later(cftTheme);
  Write("c.qzm");
  later.Observer.SetFileName(File("c.qzm"));
  Touch("c.qzm", 1700000000, 0);
  EXPECT_THROW(CfgFileObservers().NotifyAll(nullptr), EWarning);
  EXPECT_EQ(first.Reloads, 1);
  EXPECT_EQ(failing.Observer.WriteTime(), kept);
  EXPECT_EQ(later.Reloads, 0);

  failing.OnReload = nullptr;
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(failing.Reloads, 2);
  EXPECT_EQ(later.Reloads, 1);
}

TEST_F(CfgFileObserverTest, WatcherFreedByAnotherReloadIsNeverCalled) {
  Write("a.qzs");
  Write("b.qzs");
  auto doomed = std::make_unique<TWatcher>();
  int doomedReloads = 0;
  doomed->OnReload = [&] { ++doomedReloads; };
  doomed->Observer.SetFileName(File("a.qzs"));
  TWatcher killer;  // registered later under another name, so asked first
  killer.Observer.SetFileName(File("b.qzs"));
  killer.OnReload = [&] { doomed.reset(); };
  Touch("a.qzs", 1700000000, 0);
  Touch("b.qzs", 1700000000, 0);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(killer.Reloads, 1);
  EXPECT_EQ(doomedReloads, 0);

  // A watcher whose own reload frees it.
  auto self = std::make_unique<TWatcher>();
  self->Observer.SetFileName(File("a.qzs"));
  self->OnReload = [&] { self.reset(); };
  Touch("a.qzs", 1700000500, 0);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(self, nullptr);
}

TEST_F(CfgFileObserverTest, BeforeAndAfterObserversFrameEveryNotification) {
  TRecorder rec;
  THandler before{&rec, "before"}, after{&rec, "after"};
  TQZCfgFileObservers registry;
  registry.UnregisterAfterNotify(after.Event());  // nothing to unregister yet
  registry.RegisterBeforeNotify(before.Event());
  registry.RegisterAfterNotify(after.Event());
  THandler style{&rec, "style"}, conn{&rec, "conn"};
  registry.Register(u"s", style.Event(), cftStyle);
  registry.Register(u"c", conn.Event(), cftConn);

  registry.Notify(nullptr);  // nothing due among the files
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"before", "after"}));

  rec.Calls.clear();
  registry.NotifyAll(nullptr);
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"before", "conn", "style", "after"}));

  rec.Calls.clear();
  registry.Changed();
  registry.Unchanged();
  registry.UnregisterBeforeNotify(before.Event());
  registry.Unregister(u"s", style.Event(), cftStyle);
  registry.Notify(nullptr);
  EXPECT_EQ(rec.Calls, std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace qz
