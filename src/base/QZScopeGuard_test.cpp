#include "base/QZScopeGuard.h"

#include <gtest/gtest.h>

#include <string>

#include "base/QZXBase.h"
#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

TEST(ScopeGuardTest, TheStepRunsHoweverTheScopeIsLeft) {
  std::string trace;
  {
    auto step = OnScopeExit([&] { trace += "normal;"; });
    trace += "body;";
  }
  EXPECT_RAISES_MESSAGE(
      {
        auto step = OnScopeExit([&] { trace += "unwound;"; });
        throw EWarning(u"failed");
      },
      EWarning, u"failed");
  EXPECT_EQ(trace, "body;normal;unwound;");
}

TEST(ScopeGuardTest, AReleasedStepDoesNotRun) {
  bool undone = false;
  {
    auto undo = OnScopeExit([&] { undone = true; });
    undo.Release();
  }
  EXPECT_FALSE(undone);
}

TEST(ScopeGuardTest, AStepThatRaisesReachesTheCallerUnlessAnotherFailureTravels) {
  EXPECT_RAISES_MESSAGE({ auto step = OnScopeExit([] { throw EWarning(u"in the step"); }); },
                        EWarning, u"in the step");
  // The first failure is the one the caller hears of.
  EXPECT_RAISES_MESSAGE(
      {
        auto step = OnScopeExit([] { throw EWarning(u"in the step"); });
        throw EConvertError(u"in the body");
      },
      EConvertError, u"in the body");
}

}  // namespace
}  // namespace qz
