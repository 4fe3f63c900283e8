#include "base/QZProcessObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/QZXBase.h"
#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

// What the objects below saw: each made and each freed object's name, in order.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

struct TNamed {
  explicit TNamed(std::string name) : Name(std::move(name)) { Journal().push_back("made " + Name); }
  ~TNamed() { Journal().push_back("freed " + Name); }
  std::string Name;
  int Steps = 0;
};

constinit TProcessObject<TNamed> gInner([] { return std::make_unique<TNamed>("inner"); });
// Asks for the inner object while it is made, so the inner one is made first.
constinit TProcessObject<TNamed> gOuter([] {
  gInner.Get();
  return std::make_unique<TNamed>("outer");
});
constinit TProcessObject<TNamed> gLater([] { return std::make_unique<TNamed>("later"); });

int gFailingMakes = 0;
constinit TProcessObject<TNamed> gFailing([]() -> std::unique_ptr<TNamed> {
  ++gFailingMakes;
  throw EWarning(u"cannot make");
});

// Loads after it is kept, as a manager that reads its files: a failed load leaves it kept, and
// what the load asks of the object itself finds it.
constinit TProcessObject<TNamed> gLoading([] { return std::make_unique<TNamed>("loading"); },
                                          [](TNamed& object) {
                                            ++object.Steps;
                                            ++gLoading.Get().Steps;
                                            throw EWarning(u"cannot load");
                                          });

constinit TProcessObject<TNamed> gSelfish([] {
  gSelfish.Get();
  return std::make_unique<TNamed>("selfish");
});

class ProcessObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetProcessObjects();
    Journal().clear();
  }
  void TearDown() override { ResetProcessObjects(); }
};

TEST_F(ProcessObjectTest, MadeOnFirstUseOnceAndAgainAfterTheReset) {
  EXPECT_EQ(gLater.Find(), nullptr);
  TNamed* first = &gLater.Get();
  EXPECT_EQ(&gLater.Get(), first);
  EXPECT_EQ(gLater.Find(), first);
  ResetProcessObjects();
  EXPECT_EQ(gLater.Find(), nullptr);
  gLater.Get();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"made later", "freed later", "made later"}));
}

TEST_F(ProcessObjectTest, ResetFreesTheNewestFirst) {
  gOuter.Get();
  gLater.Get();
  ResetProcessObjects();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"made inner", "made outer", "made later",
                                                 "freed later", "freed outer", "freed inner"}));
}

TEST_F(ProcessObjectTest, ResetOfOneObjectLeavesTheOthers) {
  gInner.Get();
  gLater.Get();
  gInner.Reset();
  EXPECT_EQ(gInner.Find(), nullptr);
  EXPECT_NE(gLater.Find(), nullptr);
  ResetProcessObjects();
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"made inner", "made later", "freed inner", "freed later"}));
}

TEST_F(ProcessObjectTest, TwoThreadsAskingAtOnceShareOneObject) {
  static int makes = 0;
  static constinit TProcessObject<TNamed> slow([] {
    ++makes;
    // Long enough for the other threads to ask while it is made.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::make_unique<TNamed>("slow");
  });
  makes = 0;
  std::vector<TNamed*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &slow.Get(); });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(makes, 1);
  EXPECT_EQ(std::set<TNamed*>(seen.begin(), seen.end()).size(), 1u);
}

TEST_F(ProcessObjectTest, AFailedMakeKeepsNothingAndTheNextUseTriesAgain) {
  gFailingMakes = 0;
  EXPECT_RAISES_MESSAGE(gFailing.Get(), EWarning, u"cannot make");
  EXPECT_EQ(gFailing.Find(), nullptr);
  EXPECT_THROW(gFailing.Get(), EWarning);
  EXPECT_EQ(gFailingMakes, 2);
}

TEST_F(ProcessObjectTest, AFailedStepAfterMakingKeepsTheObjectThatItsStepsFound) {
  EXPECT_RAISES_MESSAGE(gLoading.Get(), EWarning, u"cannot load");
  TNamed* kept = gLoading.Find();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Steps, 2);
  EXPECT_EQ(&gLoading.Get(), kept);  // not loaded again
  EXPECT_EQ(kept->Steps, 2);
}

TEST_F(ProcessObjectTest, AMakeThatAsksForItsOwnObjectIsAnInternalError) {
  EXPECT_RAISES_MESSAGE(gSelfish.Get(), EAssertionFailed,
                        u"Internal error: a process object was asked for while it was made");
  EXPECT_EQ(gSelfish.Find(), nullptr);
}

TEST_F(ProcessObjectTest, SetReplacesAndFreesTheKeptObject) {
  gLater.Get();
  gLater.Set(std::make_unique<TNamed>("set"));
  EXPECT_EQ(gLater.Get().Name, "set");
  ResetProcessObjects();
  EXPECT_EQ(gLater.Find(), nullptr);
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"made later", "made set", "freed later", "freed set"}));
}

TEST_F(ProcessObjectTest, ALentObjectIsAnsweredForTheScopeAndOutlivesTheReset) {
  gLater.Get();
  {
    TScopedProcessObject<TNamed> lent(gLater, std::make_unique<TNamed>("lent"));
    EXPECT_EQ(gLater.Get().Name, "lent");
    {
      TScopedProcessObject<TNamed> inner(gLater, std::make_unique<TNamed>("nested"));
      EXPECT_EQ(gLater.Get().Name, "nested");
    }
    EXPECT_EQ(&gLater.Get(), &lent.Object());
    ResetProcessObjects();  // frees the made object, not the lent one
    EXPECT_EQ(gLater.Get().Name, "lent");
  }
  EXPECT_EQ(gLater.Find(), nullptr);
  gLater.Get();
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"made later", "made lent", "made nested", "freed nested",
                                      "freed later", "freed lent", "made later"}));
}

}  // namespace
}  // namespace qz
