// Shows one of the add-in's dialogs on the terminal and lets the user, or a script, act on it:
// the dialog is printed as a titled form and every line of the input is one action (see the
// terminal user interface). When the input ends the dialog is cancelled. Afterwards the settings
// the dialog left are printed.
//
//   qzdialogdemo KIND [--script FILE]
//
// KIND is "TAddinFrmFormat", "TAddinFrmPreference" or "TAddinFrmUnFormat". The Format dialog
// offers three styles of its own, so the run touches no style folder; nothing is saved.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "addin/QZOleAddinClasses.h"
#include "addin/ui/QZAddinDialogs.h"
#include "addin/ui/QZAddinFrmFormat.h"
#include "addin/ui/QZAddinFrmPreference.h"
#include "addin/ui/QZAddinFrmUnFormat.h"
#include "foundation/encoding/QZXIconv.h"

using namespace qz;
using namespace qz::addin;
using namespace qz::hosts;

namespace {

void Print(const WideString& text) {
  const std::string line = WideToUTF8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

class TDemoEditorInfo : public TQZOleEditorInfo {
 public:
  WideString Name() const override { return u"MSWord"; }
  WideString Caption() const override { return u"MS Word"; }
  TQZOleDocClass DocClass() const override { return {}; }
  bool DocNeedUpgrade() const override { return true; }
  bool FootnoteRequireDefaultFont() const override { return false; }
};

// A document that says what is asked of it.
class TDemoDocument : public IAddinDocument {
 public:
  void OleUnformat() override { Print(u"(the document is unformatted)"); }
  void OleRemoveFields() override { Print(u"(the document's field codes are removed)"); }
  void OleExport() override { Print(u"(the document's references are exported)"); }
  const TQZOleEditorInfo& EditorInfo() const override { return FInfo; }

 private:
  TDemoEditorInfo FInfo;
};

class TDemoStyles : public IFormatStyleLists {
 public:
  void ReloadStyles() override {}
  std::vector<WideString> FillRecentTitles(TWideStringList& names) override {
    std::vector<WideString> titles;
    for (int32_t i = names.Count() - 1; i >= 0; --i) {
      const auto it = FStyles.find(names.Strings(i));
      if (it == FStyles.end()) {
        names.Delete(i);
      } else {
        titles.insert(titles.begin(), it->second);
      }
    }
    return titles;
  }
  bool StyleFileExists(WideStringView name) override { return FStyles.count(WideString(name)) > 0; }

 private:
  std::map<WideString, WideString> FStyles{
      {u"Author-Date", u"Author-Date"}, {u"Numbered", u"Numbered"}, {u"Footnote", u"Footnote"}};
};

void PrintSettings(const TQZConfigAddinUser& s) {
  WideString recent;
  for (const WideString& name : s.RecentStyles()) recent += (recent.empty() ? u"" : u", ") + name;
  Print(u"StyleName=" + s.StyleName() + u"; RecentStyles=" + recent + u"; StartingNumber=" +
        IntToStr(s.StartingNumber()) + u"; TemplateColor=" + ColorSettingText(s.TemplateColor()) +
        u"; KeyBinding=" + IntToStr(s.KeyBinding()) + u"; LiveFormat=" + IntToStr(s.LiveFormat()) +
        u"; AutoStart=" + IntToStr(s.AutoStart()));
  WideString keys;
  for (int i = 0; i < s.ShortCutKeys().Count(); ++i) {
    const TQZAShortcut& k = s.ShortCutKeys().Items(i);
    keys += (keys.empty() ? u"" : u", ") + IntToStr(k.Cmd()) + u"=" + HotKeyToText(k.Hotkey());
  }
  Print(u"ShortCutKeys=" + keys);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qzdialogdemo KIND [--script FILE]\n");
    return 2;
  }
  const WideString kind = UTF8ToWide(argv[1]);
  std::ifstream script;
  if (argc >= 4 && std::string(argv[2]) == "--script") {
    script.open(argv[3]);
    if (!script) {
      std::fprintf(stderr, "cannot read %s\n", argv[3]);
      return 2;
    }
  }
  TTerminalUserInterface ui;
  ui.Input = script.is_open() ? static_cast<std::istream*>(&script) : &std::cin;
  ui.Output = &std::cout;
  TQZConfigAddinUser settings;
  settings.RecentStyles() = {u"Numbered"};
  settings.SetStyleName(u"Author-Date");
  TAddinDialogContext context{ui, settings};
  TDemoDocument document;
  TDemoStyles styles;
  bool ok = false;
  try {
    if (kind == TAddinFrmFormat::kKind) {
      ok = TAddinFrmBase::ShowForm<TAddinFrmFormat>(context, platform::kNoWindow, &document,
                                                    &styles, [] {});
    } else if (kind == TAddinFrmPreference::kKind) {
      ok = TAddinFrmBase::ShowForm<TAddinFrmPreference>(context, platform::kNoWindow, &document,
                                                        [] {});
    } else if (IsAddinDialogKind(kind)) {
      ok = ShowAddinDialog(kind, context, platform::kNoWindow, &document);
    } else {
      std::fprintf(stderr, "unknown dialog %s\n", argv[1]);
      return 2;
    }
  } catch (const Exception& e) {
    Print(u"failed: " + e.Message());
    return 1;
  }
  Print(WideString(ok ? u"OK" : u"Cancelled"));
  PrintSettings(settings);
  return 0;
}
