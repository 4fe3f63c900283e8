/*
 * Runs the Format dialog against style lists held in memory, a scripted user interface and a main
 * application created in the process. A case usually seeds the recent styles and the current
 * style, queues what the user does in DialogScript, calls Show and then reads the settings back.
 * Where only the state right after construction matters, the form is built directly. Settings, UI,
 * Context and Doc are shared through the fixture, so a case that opens the dialog several times
 * goes on from the settings the previous opening left.
 */
#include "addin/ui/QZAddinFrmFormat.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "addin/ui/DialogTestEnv_test.h"
#include "hosts/mainapp/MainApplication.h"

namespace qz::addin {
namespace {

using namespace qz::hosts;
using namespace qz::hosts::mainapp;

// Style lists in memory: the styles the lists know with their titles, and the files that exist.
class TMemoryStyleLists : public IFormatStyleLists {
 public:
  void ReloadStyles() override { ++Reloads; }
  // Mirrors the interface's contract: unknown names leave the caller's list, and the titles
  // returned stay parallel to the names that remain. For the names A and Gone with only A known,
  // names ends as A and the result is the single title of A.
  std::vector<WideString> FillRecentTitles(TWideStringList& names) override {
    std::vector<WideString> titles;
    // Walks from the end because Delete moves the later entries down; going backwards, those have
    // already been visited.
    for (int32_t i = names.Count() - 1; i >= 0; --i) {
      const auto it = Known.find(names.Strings(i));
      if (it == Known.end()) {
        names.Delete(i);
      } else {
        // Inserting at the front undoes the backward walk, so the titles come out in the order of
        // the names.
        titles.insert(titles.begin(), it->second);
      }
    }
    return titles;
  }
  bool StyleFileExists(WideStringView name) override {
    // A known style counts as having a file unless it is listed in Missing, so a style can keep
    // its title and still have no file.
    return Known.count(WideString(name)) > 0 && !Missing.count(WideString(name));
  }

  std::map<WideString, WideString> Known;
  std::set<WideString> Missing;
  int Reloads = 0;
};

class AddinFrmFormat : public ::testing::Test, public test::TDialogTest {
 protected:
  AddinFrmFormat() {
    // Twelve styles, two more than the dialog keeps, so that a case can fill the list with A to J
    // and still bring in a new one.
    for (const char16_t* name :
         {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L"}) {
      Styles.Known[name] = WideString(u"Title ") + name;
    }
    Main->Start();
    // Asks whether the application runs at each call, not once here, so a case can stop Main later
    // and the next binding gets no host.
    Context.BindHost = [this]() -> std::shared_ptr<IQZInternals> {
      if (!Main->Running()) return nullptr;
      std::shared_ptr<IQZInternals> internals;
      ComQuery<IQZHost>(Main->HostObject(), IID_IQZHost)->Internals(internals);
      return internals;
    };
  }

  // The last argument takes the place of the write to the settings file: a save is only counted,
  // while the values still go to Settings in memory.
  bool Show() {
    return TAddinFrmBase::ShowForm<TAddinFrmFormat>(Context, 0x20, &Doc, &Styles,
                                                    [this] { ++Saves; });
  }
  // The combo box as the user sees it: the titles, the selected one marked with "*".
  static std::vector<WideString> Entries(IDialogViewModel& m) {
    // The first control with the combo box's id decides; without one the result is empty, just as
    // for a combo box with no entries.
    for (const TDialogControl& c : m.Controls()) {
      if (c.Id != u"cbbStyles") continue;
      std::vector<WideString> out;
      for (size_t i = 0; i < c.Items.size(); ++i) {
        out.push_back((static_cast<int>(i) == c.ItemIndex ? u"*" : u"") + c.Items[i]);
      }
      return out;
    }
    return {};
  }

  TMemoryStyleLists Styles;
  std::shared_ptr<TMainApplication> Main = TMainApplication::Create();
  int Saves = 0;
};

TEST_F(AddinFrmFormat, TheCurrentStyleJoinsTheRecentOnesAndOkPutsTheChosenOneOnTop) {
  // C is not among the recent styles, so the dialog has to add it: the entries are A, B, C with C
  // selected. Row 1 is then B, and OK moves B to the front while A and C keep their order.
  Settings.RecentStyles() = {u"A", u"B"};
  Settings.SetStyleName(u"C");
  std::vector<WideString> entries;
  UI.DialogScript.push_back({u"TAddinFrmFormat", [&](IDialogViewModel& m) {
                               entries = Entries(m);
                               EXPECT_TRUE(m.SelectRow(u"cbbStyles", 1, false));
                             }});
  EXPECT_TRUE(Show());
  EXPECT_EQ(entries, (std::vector<WideString>{u"Title A", u"Title B", u"*Title C"}));
  EXPECT_EQ(Settings.StyleName(), u"B");
  EXPECT_EQ(Settings.RecentStyles(), (std::vector<WideString>{u"B", u"A", u"C"}));
  EXPECT_EQ(Saves, 1);
  EXPECT_EQ(Styles.Reloads, 2);  // at creation and when shown
}

TEST_F(AddinFrmFormat, OkNeedsASelectedStyleWhoseFileExists) {
  // Recent, Current and Missing set the scene; OkEnabled and Entries are what the form must show
  // for it.
  struct TCase {
    const char* Name;
    std::vector<WideString> Recent;
    WideString Current;
    std::vector<WideString> Missing;
    bool OkEnabled;
    std::vector<WideString> Entries;
  };
  // In the third case B keeps its title and stays selected, so only its absent file disables OK.
  // In the last, Gone is the current style but is dropped, which leaves A listed with nothing
  // selected.
  const TCase cases[] = {
      {"nothing at all", {}, u"", {}, false, {}},
      {"a current style", {}, u"A", {}, true, {u"*Title A"}},
      {"its file is gone", {u"A"}, u"B", {u"B"}, false, {u"Title A", u"*Title B"}},
      {"an unknown style drops out", {u"A", u"Gone"}, u"Gone", {}, false, {u"Title A"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Settings.RecentStyles() = c.Recent;
    Settings.SetStyleName(c.Current);
    Styles.Missing = {c.Missing.begin(), c.Missing.end()};
    // Built afresh in each round, because the constructor is what reads the settings just changed.
    TAddinFrmFormat form(Context, &Styles, [] {});
    EXPECT_EQ(form.OKEnabled(), c.OkEnabled);
    EXPECT_EQ(Entries(form), c.Entries);
    // Pressing the disabled button must be refused, so the result follows OkEnabled.
    EXPECT_EQ(form.Press(u"btnOK"), c.OkEnabled);
  }
  // A host that presses OK all the same is told to choose.
  Settings.RecentStyles().clear();
  Settings.SetStyleName(u"");
  // Two answers are needed: the first OK fails validation and the dialog goes on, so the second
  // entry has to end it with Cancel.
  UI.DialogScript = {{u"", {}, mrOk}, {u"", {}, mrCancel}};
  EXPECT_FALSE(Show());
  EXPECT_EQ(UI.Log.at(0), u"Invalid TAddinFrmFormat: Please select an output style.");
  EXPECT_EQ(Saves, 0);
}

TEST_F(AddinFrmFormat, BrowseMovesTheChosenStyleToTheTopAndKeepsTen) {
  Settings.RecentStyles() = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J"};
  Settings.SetStyleName(u"A");
  // One answer for each press of Browse below; the empty one stands for a chooser that was
  // cancelled.
  Main->StyleAnswers = {u"C", u"", u"K"};
  std::vector<std::vector<WideString>> seen;
  UI.DialogScript.push_back({u"", [&](IDialogViewModel& m) {
                               for (int i = 0; i < 3; ++i) {
                                 EXPECT_TRUE(m.Press(u"btnBrowse"));
                                 seen.push_back(Entries(m));
                               }
                             }});
  EXPECT_TRUE(Show());
  // C moves up; a cancelled chooser changes nothing; K comes in and J, the oldest, goes.
  EXPECT_EQ(seen[0].at(0), u"*Title C");
  EXPECT_EQ(seen[0].at(1), u"Title A");
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2].size(), 10u);
  EXPECT_EQ(seen[2].at(0), u"*Title K");
  EXPECT_EQ(seen[2].back(), u"Title I");
  EXPECT_EQ(Settings.StyleName(), u"K");
  EXPECT_EQ(Settings.RecentStyles().front(), u"K");

  // Without the main application Browse only beeps.
  Main->Stop();
  UI.DialogScript = {{u"", [](IDialogViewModel& m) { m.Press(u"btnBrowse"); }, mrCancel}};
  UI.Log.clear();
  EXPECT_FALSE(Show());
  EXPECT_EQ(UI.Log, (std::vector<WideString>{u"Beep", u"Dialog TAddinFrmFormat -> cancel"}));
}

TEST_F(AddinFrmFormat, ClearHistoryEmptiesTheRecentStylesAtOnceEvenOnCancel) {
  Settings.RecentStyles() = {u"A", u"B"};
  Settings.SetStyleName(u"A");
  bool okAfterClear = true;
  UI.DialogScript.push_back({u"",
                             [&](IDialogViewModel& m) {
                               m.Press(u"btnClear");
                               okAfterClear = static_cast<TAddinFrmFormat&>(m).OKEnabled();
                             },
                             mrCancel});
  EXPECT_FALSE(Show());
  EXPECT_FALSE(okAfterClear);
  EXPECT_TRUE(Settings.RecentStyles().empty());
  // Only the history is cleared at once; the current style changes through OK alone, so Cancel
  // keeps A.
  EXPECT_EQ(Settings.StyleName(), u"A");
  EXPECT_EQ(Saves, 0);
}

TEST_F(AddinFrmFormat, OptionsStartingNumberAndColoursReachTheSettingsOnOk) {
  struct TCase {
    const char16_t* Typed;
    int32_t Stored;
  };
  // Zero and negative numbers are stored as typed. Text that is not wholly a number, the empty
  // text included, gives 1.
  const TCase cases[] = {{u"7", 7}, {u"0", 0}, {u"-3", -3}, {u"abc", 1}, {u"", 1}, {u"2x", 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(qz::WideToUTF8(c.Typed));
    Settings.SetStyleName(u"A");
    // Starts at 5, so that a stored 1 can only come from the fallback and not from a value left
    // alone.
    Settings.SetStartingNumber(5);
    Settings.SetTemplateColor(-16777208);
    Settings.SetSecondTemplateColor(0);
    // Starts on while the other two options start off, so the toggles below are checked in both
    // directions.
    Settings.SetGenerateReport(true);
    Settings.SetSynchronizedFormat(false);
    Settings.SetIncTextFrames(false);
    // One answer for each colour press: the first picks a colour, the second has no value and so
    // cancels, leaving the second colour at 0.
    UI.ColorAnswers = {0x0000FFu, std::nullopt};
    UI.DialogScript = {{u"", [&](IDialogViewModel& m) {
                          EXPECT_TRUE(m.SetText(u"edtStartingNum", c.Typed));
                          EXPECT_TRUE(m.Press(u"pnlColor"));
                          EXPECT_TRUE(m.Press(u"pnlSecondColor"));  // cancelled
                          EXPECT_TRUE(m.Toggle(u"chkGenRpt"));
                          EXPECT_TRUE(m.Toggle(u"chkUpdateFields"));
                          EXPECT_TRUE(m.Toggle(u"chkTextFrameStory"));
                        }}};
    EXPECT_TRUE(Show());
    EXPECT_EQ(Settings.StartingNumber(), c.Stored);
    EXPECT_EQ(Settings.TemplateColor(), 0x0000FF);
    EXPECT_EQ(Settings.SecondTemplateColor(), 0);
    EXPECT_FALSE(Settings.GenerateReport());
    EXPECT_TRUE(Settings.SynchronizedFormat());
    EXPECT_TRUE(Settings.IncTextFrames());
  }
}

TEST_F(AddinFrmFormat, TheTerminalShowsTheStylesAndTakesAColourTypedInHexadecimal) {
  Settings.RecentStyles() = {u"A", u"B"};
  Settings.SetStyleName(u"A");
  // Rows typed in the terminal count from 1, so 2 selects B. The line after the press of pnlColor
  // is read as the answer to the colour question, not as a command.
  std::istringstream input("select cbbStyles 2\npress pnlColor\n00ff00\nok\n");
  std::ostringstream output;
  TTerminalUserInterface terminal;
  terminal.Input = &input;
  terminal.Output = &output;
  TAddinDialogContext context{terminal, Settings};
  EXPECT_TRUE(TAddinFrmBase::ShowForm<TAddinFrmFormat>(context, kNoWindow, &Doc, &Styles, [] {}));
  EXPECT_EQ(Settings.StyleName(), u"B");
  EXPECT_EQ(Settings.TemplateColor(), 0x00FF00);
  const std::string out = output.str();
  EXPECT_NE(out.find("== Format =="), std::string::npos) << out;
  // A is marked in the list as first printed; the next check finds B, which shows that the dialog
  // is printed again after the selection.
  EXPECT_NE(out.find("    > 1 Title A"), std::string::npos) << out;
  EXPECT_NE(out.find("* cbbStyles  [Title B]"), std::string::npos) << out;
  EXPECT_NE(out.find("* pnlColor  Primary Templates [#00FF00]"), std::string::npos) << out;
}

}  // namespace
}  // namespace qz::addin
