#include "addin/QZOleUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "addin/MainAppLinkTestEnv_test.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/mainapp/MainApplication.h"
#include "testsupport/ExpectRaises.h"

namespace qz::addin {
namespace {

using namespace std::chrono_literals;
using qz::hosts::mainapp::TMainApplication;
using Mode = qz::hosts::mainapp::TInstancePortListener::TReplyMode;

constexpr WideStringView kOtherLevelWarning =
    u"Please shutdown the running Bibrix main program and try this operation again.";

// The main application as a case arranges it.
enum class TAppState { asNotRunning, asRunning, asRunningUnseen, asCreationFails };

// What binding gave.
enum class TOutcome {
  oRunningObject,  // the object of the running-object table
  oCreated,        // the automation object was created
  oNone,           // nothing
  oWarned,         // the warning, the running instance asked to come forward, a silent end
  oRaised,         // the creation's failure passed on
};

class MainAppLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    FApp = TMainApplication::Create();
    FApp->Library().AddDatabase(u"DB1");
    FApp->Install(FEnv.Com);
  }

  // Arranges the application, binds it with a link over the given port and wait, and answers
  // the outcome (and the message of a failure).
  TOutcome Bind(TAppState state, std::optional<uint16_t> port, bool launch,
                platform::ISocketWait& wait, WideString& failure) {
    switch (state) {
      case TAppState::asNotRunning:
        break;
      case TAppState::asRunning:
        FApp->Start(true);
        break;
      case TAppState::asRunningUnseen:
        FApp->Start(false);
        break;
      case TAppState::asCreationFails:
        FApp->FailCreation(u"Server execution failed");
        break;
    }
    const uint16_t linkPort = port ? *port : test::DeadPort();
    TMainAppLink link(FEnv.Env(), FIntegrity, linkPort, wait);
    try {
      const auto host = BindMainApplication(link, launch);
      if (!host) return TOutcome::oNone;
      EXPECT_EQ(std::dynamic_pointer_cast<qz::hosts::IComObject>(host), FApp->HostObject());
      const auto log = FApp->CallLog();
      const bool created = std::find(log.begin(), log.end(), u"CreateObject()") != log.end();
      return created ? TOutcome::oCreated : TOutcome::oRunningObject;
    } catch (const EAbort&) {
      return TOutcome::oWarned;
    } catch (const qz::hosts::EOleSysError& e) {
      failure = e.Message();
      return TOutcome::oRaised;
    }
  }

  platform::TScopedMemoryServices FServices;
  qz::hosts::TMemoryAddinEnvironment FEnv;
  TFixedIntegrityLevel FIntegrity{kMediumIntegrityLevel};
  std::shared_ptr<TMainApplication> FApp;
};

TEST_F(MainAppLinkTest, BindsTheRunningInstanceStartsOneOrWarnsAsThePortAnswers) {
  struct Case {
    const char* Name;
    TAppState State;
    bool Port;  // the application listens on its instance port
    Mode Reply;
    uint32_t Level;  // the level the application answers
    bool RealWait;   // the 250 ms wait of the system; else the test's wait
    bool ReplyNeverComes;
    bool Launch;
    TOutcome Outcome;
    std::vector<uint16_t> Requests;  // what reached the port
    bool Created;                    // the automation object was asked for
  };
  const Case cases[] = {
      {"not running: no port answers, the object is created and starts the application",
       TAppState::asNotRunning,
       false,
       Mode::rmAnswer,
       0,
       false,
       false,
       true,
       TOutcome::oCreated,
       {},
       true},
      {"running at another level: the warning, the instance comes forward, no second one",
       TAppState::asRunningUnseen,
       true,
       Mode::rmAnswer,
       kHighIntegrityLevel,
       false,
       false,
       true,
       TOutcome::oWarned,
       {aicIntegrityLevel, aicActivate},
       false},
      {"a listener that accepts but never answers",
       TAppState::asRunningUnseen,
       true,
       Mode::rmSilent,
       kMediumIntegrityLevel,
       false,
       true,
       true,
       TOutcome::oWarned,
       {aicIntegrityLevel, aicActivate},
       false},
      {"an answer that comes a few seconds late, with the real wait",
       TAppState::asRunningUnseen,
       true,
       Mode::rmLate,
       kMediumIntegrityLevel,
       true,
       false,
       true,
       TOutcome::oWarned,
       {aicIntegrityLevel, aicActivate},
       false},
      {"the same level, not yet a running object: the object is created",
       TAppState::asRunningUnseen,
       true,
       Mode::rmAnswer,
       kMediumIntegrityLevel,
       false,
       false,
       true,
       TOutcome::oCreated,
       {aicIntegrityLevel},
       true},
      {"a running object is found first: the port is not asked",
       TAppState::asRunning,
       true,
       Mode::rmAnswer,
       kHighIntegrityLevel,
       false,
       false,
       true,
       TOutcome::oRunningObject,
       {},
       false},
      {"not asked to launch, nothing running",
       TAppState::asNotRunning,
       true,
       Mode::rmAnswer,
       kHighIntegrityLevel,
       false,
       false,
       false,
       TOutcome::oNone,
       {},
       false},
      {"not asked to launch, running",
       TAppState::asRunning,
       false,
       Mode::rmAnswer,
       0,
       false,
       false,
       false,
       TOutcome::oRunningObject,
       {},
       false},
      {"the creation fails: its error passes on",
       TAppState::asCreationFails,
       false,
       Mode::rmAnswer,
       0,
       false,
       false,
       true,
       TOutcome::oRaised,
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    FServices.MessageBoxes.Calls.clear();
    std::optional<uint16_t> port;
    if (c.Port) {
      FApp->SetIntegrityLevel(c.Level);
      FApp->InstancePort().SetReplyMode(c.Reply, 3000ms);
      port = FApp->OpenInstancePort();
    }
    test::TTestSocketWait testWait;
    testWait.ReplyNeverComes = c.ReplyNeverComes;
    platform::TPollSocketWait realWait;
    WideString failure;
    const TOutcome outcome =
        Bind(c.State, port, c.Launch,
             c.RealWait ? static_cast<platform::ISocketWait&>(realWait) : testWait, failure);
    EXPECT_EQ(outcome, c.Outcome);

    const auto& boxes = FServices.MessageBoxes.Calls;
    if (c.Outcome == TOutcome::oWarned) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text, kOtherLevelWarning);
      EXPECT_EQ(boxes[0].Caption, u"Warning");
      EXPECT_EQ(boxes[0].Flags & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    if (c.Outcome == TOutcome::oRaised) {
      EXPECT_EQ(failure, u"Server execution failed");
    }
    if (c.Port) {
      ASSERT_TRUE(FApp->InstancePort().WaitForRequests(c.Requests.size(), 10s));
      std::vector<uint16_t> commands;
      for (const auto& request : FApp->InstancePort().Requests()) {
        EXPECT_EQ(request.Bytes, BuildInstanceRequest(request.Command));
        commands.push_back(request.Command);
      }
      EXPECT_EQ(commands, c.Requests);
      EXPECT_EQ(FApp->MainWindow().Activations, c.Outcome == TOutcome::oWarned ? 1 : 0);
      if (c.Requests.empty()) {
        EXPECT_EQ(FApp->InstancePort().ConnectionCount(), 0);
      }
    }
    const auto log = FApp->CallLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), u"CreateObject()"), c.Created ? 1 : 0);
    FApp.reset();
  }
}

class HostInternalsTest : public MainAppLinkTest {
 protected:
  std::shared_ptr<qz::hosts::mainapp::IQZInternals> Get(std::shared_ptr<qz::hosts::mainapp::IQZInternals>* slot) {
    TMainAppLink link(FEnv.Env(), FIntegrity, test::DeadPort(), FWait);
    return GetHostInternals(link, slot);
  }

  test::TTestSocketWait FWait;
};

TEST_F(HostInternalsTest, StartsTheApplicationAndGivesTheForegroundBack) {
  FServices.Windows.Foreground = 7;  // the word processor
  FApp->OnStarted = [&] { FServices.Windows.Foreground = 55; };
  std::shared_ptr<qz::hosts::mainapp::IQZInternals> documentHost;
  const auto internals = Get(&documentHost);
  ASSERT_NE(internals, nullptr);
  EXPECT_EQ(documentHost, internals);
  EXPECT_EQ(FServices.Windows.Foreground, 7u);
  EXPECT_TRUE(FServices.MessageBoxes.Calls.empty());
  WideString dbID;
  ASSERT_TRUE(internals->CurrentDBID(dbID).Succeeded());
  EXPECT_EQ(dbID, u"DB1");

  // Already running: bound again, the foreground untouched.
  FServices.Windows.Log.clear();
  EXPECT_NE(Get(nullptr), nullptr);
  EXPECT_TRUE(FServices.Windows.Log.empty());
}

TEST_F(HostInternalsTest, ReportsAnApplicationWithoutItsInterface) {
  // Something of the class is registered as running but is no main application.
  auto stranger = std::make_shared<qz::hosts::TAutoObject>(u"Stranger");
  FEnv.Com.RegisterActiveObject(stranger, qz::hosts::mainapp::CLASS_QZHost2);
  // The document still holds the interface of an earlier binding.
  const auto earlier = TMainApplication::Create();
  earlier->Start();
  std::shared_ptr<qz::hosts::mainapp::IQZInternals> documentHost;
  ASSERT_TRUE(qz::hosts::ComQuery<qz::hosts::mainapp::IQZHost>(earlier->HostObject(), qz::hosts::mainapp::IID_IQZHost)
                  ->Internals(documentHost)
                  .Succeeded());
  EXPECT_EQ(Get(&documentHost), nullptr);
  EXPECT_EQ(documentHost, nullptr);
  ASSERT_EQ(FServices.MessageBoxes.Calls.size(), 1u);
  EXPECT_EQ(FServices.MessageBoxes.Calls[0].Text, u"Failed to launch Bibrix");
  EXPECT_EQ(FServices.MessageBoxes.Calls[0].Caption, u"Information");
}

TEST_F(HostInternalsTest, AFailedCallOfTheApplicationRaisesItsMessage) {
  FApp->FailCall(u"Internals", u"The main application is busy");
  EXPECT_RAISES_MESSAGE(Get(nullptr), qz::hosts::EOleException, u"The main application is busy");
}

}  // namespace
}  // namespace qz::addin
