/*
 * Runs THostManager against an in-memory main application whose library holds two references in
 * the database DB1. The fixture installs that application in the COM runtime of the test
 * environment; each test connects with EnsureHost, sets selections or answers on Main and checks
 * what Manager makes of them.
 */
#include "webhost/host/QZW.WA.Host.Win.Manager.h"

#include <gtest/gtest.h>

#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXUtils.h"
#include "hosts/mainapp/MainApplication.h"
#include "testsupport/ExpectRaises.h"
#include "webhost/pub/QZW.WA.Pub.EWarning.h"

namespace qzw::wa::host {
namespace {

using namespace ::qz::hosts;
using ::qz::WideString;

constexpr const char16_t* kUID1 = u"{11111111-1111-4111-8111-111111111111}";
constexpr const char16_t* kUID2 = u"{22222222-2222-4222-8222-222222222222}";

// The details go in as they are, so markup given there becomes child elements of Details.
WideString Item(int id, const char16_t* uid, const char16_t* title, const char16_t* author,
                int year, const char16_t* details = u"") {
  return u"<Item><ID>" + ::qz::IntToStr(id) + u"</ID><UID>" + uid + u"</UID><Title>" + title +
         u"</Title><Template>Generic</Template><Star>0</Star><Tag>0</Tag><Author>" + author +
         u"</Author><Year>" + ::qz::IntToStr(year) + u"</Year><Details>" + details +
         u"</Details><Extra/></Item>";
}

class WebHostManager : public testing::Test {
 protected:
  WebHostManager() {
    // Only the first reference has an abstract, which lets a test see that large values are
    // dropped from a selection.
    Main->Library().AddDatabase(u"DB1").LoadFromXML(
        u"<References>" +
        Item(1, kUID1, u"Citation practice", u"Smith, John", 2019, u"<_abstract>Long</_abstract>") +
        Item(2, kUID2, u"Reference managers", u"Dupont, Marie", 2021) + u"</References>");
    // Has to happen before a test connects, because Manager creates its object through this
    // runtime.
    Main->Install(Env.Com);
  }
  ~WebHostManager() override { Main->Uninstall(); }

  TMemoryAddinEnvironment Env;
  std::shared_ptr<mainapp::TMainApplication> Main = mainapp::TMainApplication::Create();
  // Declared last and so destroyed first, while the environment it holds a reference to still
  // exists.
  THostManager Manager{Env.Env()};
};

TEST_F(WebHostManager, EnsureHostWarnsWhenTheMainApplicationCannotRun) {
  Main->FailCreation(u"Access denied");
  // The creation raises here, so this is the warning from Connect's handler, not the one for an
  // object that came back null.
  EXPECT_RAISES_MESSAGE(Manager.EnsureHost(), pub::EWarning,
                        u"服务器运行失败，请确保QZ 和Word 权限一致");
  EXPECT_FALSE(Manager.IsConnected());
  Main->FailCreation(u"");
  // The same manager recovers, because Connect makes the object anew on each call and keeps
  // nothing of the failed attempt.
  Manager.EnsureHost();
  EXPECT_TRUE(Manager.IsConnected());
}

TEST_F(WebHostManager, SelectedReferencesReplaceTheLastOnesAndCarryTheDatabase) {
  Manager.EnsureHost();
  Main->Library().SelectedReferenceIDs = {1, 2};
  EXPECT_EQ(Manager.GetReferenceSelectionCount(), 2);
  TFmtReferences& first = Manager.GetSelectedReferences();
  ASSERT_EQ(first.Count(), 2);
  EXPECT_EQ(first.Items(0)->DBUID(), u"DB1");
  EXPECT_EQ(first.Items(0)->GetValues(u"_abstract"), u"");  // large values dropped
  Main->Library().SelectedReferenceIDs = {2};
  TFmtReferences& second = Manager.GetSelectedReferences();
  // Both calls answer the same list object, so what was read through first now shows the second
  // selection.
  EXPECT_EQ(&first, &second);
  ASSERT_EQ(second.Count(), 1);
  EXPECT_EQ(second.Items(0)->Title(), u"Reference managers");
  // The field is looked up by database ID and record ID, so this also relies on the database ID
  // stamped on the selection.
  EXPECT_EQ(Manager.GetReferenceField(*second.Items(0), u"title"), u"Reference managers");
}

TEST_F(WebHostManager, UpdateReferenceKeepsTheCitationSettingsAndTheDatabaseID) {
  Manager.EnsureHost();
  Main->Library().SelectedReferenceIDs = {1};
  auto ref = ::qz::MakeItem<TFmtReference>();
  // Copied out, because the manager's list is replaced by the next selection call.
  ref->Assign(*Manager.GetSelectedReferences().Items(0));
  // Differs from the library's title, so the refresh has something visible to replace, while the
  // citation settings below must survive it.
  ref->SetTitle(u"Old title");
  ref->SetCitPages(u"12-14");
  ref->SetCitPrefix(u"see ");
  ref->SetCitSuffix(u", ch. 2");
  ref->SetCitOmitAuthors(true);
  ref->SetCitOmitYear(true);
  EXPECT_TRUE(Manager.UpdateReference(*ref));
  EXPECT_EQ(ref->Title(), u"Citation practice");
  EXPECT_EQ(ref->CitPages(), u"12-14");
  EXPECT_EQ(ref->CitPrefix(), u"see ");
  EXPECT_EQ(ref->CitSuffix(), u", ch. 2");
  EXPECT_TRUE(ref->CitOmitAuthors());
  EXPECT_TRUE(ref->CitOmitYear());
  EXPECT_EQ(ref->DBUID(), u"DB1");

  // A reference the library does not hold: an empty answer changes nothing.
  auto stranger = ::qz::MakeItem<TFmtReference>();
  stranger->Assign(*ref);
  // The record ID and database ID stay those of a known reference; only the UID differs, and the
  // UID is what UpdateReference sends.
  stranger->SetUID(::qz::WideStringToGUID(u"{99999999-9999-4999-8999-999999999999}"));
  stranger->SetTitle(u"Kept");
  EXPECT_FALSE(Manager.UpdateReference(*stranger));
  EXPECT_EQ(stranger->Title(), u"Kept");
}

TEST_F(WebHostManager, AnEditReportedChangedWhoseRefreshAnswersNothingKeepsTheOldData) {
  Manager.EnsureHost();
  Main->Library().SelectedReferenceIDs = {1};
  auto ref = ::qz::MakeItem<TFmtReference>();
  ref->Assign(*Manager.GetSelectedReferences().Items(0));
  ref->SetTitle(u"Before");
  // The user changes the record; then the library no longer answers for it.
  Main->EditAnswers.push_back([&](::qz::TReference& record) {
    record.SetTitle(u"Edited");
    // With another UID on record 1, the refresh by the old UID gets an empty answer:
    // UpdateReference returns false, yet EditReference still returns true for the reported change.
    Main->Library().Databases()[0]->FindByID(1)->SetUID(
        ::qz::WideStringToGUID(u"{99999999-9999-4999-8999-999999999999}"));
  });
  EXPECT_TRUE(Manager.EditReference(*ref));
  EXPECT_EQ(ref->Title(), u"Before");
}

TEST_F(WebHostManager, FindStyleSearchAndMainWindow) {
  Manager.EnsureHost();
  // The answers are used up in order, one for each SelectStyle call.
  Main->StyleAnswers = {u"APA", u""};
  EXPECT_EQ(Manager.SelectStyle(), u"APA");
  EXPECT_EQ(Manager.SelectStyle(), u"");  // cancelled

  auto found = Manager.FindSpecReference(u"Dupont, Marie", u"Reference managers", 2021);
  ASSERT_TRUE(found);
  EXPECT_EQ(::qz::GUIDToWideString(found->UID()), kUID2);
  EXPECT_FALSE(Manager.FindSpecReference(u"Nobody", u"Nothing", 1900));

  ::platform::TScopedMemoryServices services;
  // Close to the top of the 31-bit range, this value still fits a signed 32-bit integer, so it
  // must come through the call unchanged. It is set on the scoped services, which have to be in
  // place before ShowSearchWindow reads the foreground window.
  services.Windows.Foreground = 0x7FFFFFF0;
  Manager.ShowSearchWindow(u"MSWord");
  ASSERT_TRUE(Main->SearchWindow());
  EXPECT_EQ(Main->SearchWindow()->first, 0x7FFFFFF0u);
  EXPECT_EQ(Main->SearchWindow()->second, u"MSWord");

  Manager.Activate();
  EXPECT_TRUE(Main->MainWindow().Visible);
  Manager.CloseHost();
  EXPECT_FALSE(Main->Running());
}

}  // namespace
}  // namespace qzw::wa::host
