// The lines a user or a script types at a dialog on the terminal. The input is the script: its
// first byte chooses the dialog (Format or Preference) and the rest are the lines. Whatever they
// hold, the dialog ends (cancelled at the end of the input at the latest) and what OK applies
// keeps the settings' rules: a starting number, hot keys that all carry Alt and belong to the
// first fourteen commands, and recent styles that the lists know.
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "addin/QZOleAddinClasses.h"
#include "addin/ui/QZAddinFrmFormat.h"
#include "addin/ui/QZAddinFrmPreference.h"
#include "platform/PlatformServices.h"

namespace {

using namespace qz;
using namespace qz::addin;

class TFuzzEditorInfo : public TQZOleEditorInfo {
 public:
  WideString Name() const override { return u"MSWord"; }
  WideString Caption() const override { return u"MS Word"; }
  TQZOleDocClass DocClass() const override { return {}; }
  bool DocNeedUpgrade() const override { return true; }
  bool FootnoteRequireDefaultFont() const override { return false; }
};

class TFuzzDocument : public IAddinDocument {
 public:
  void OleUnformat() override {}
  void OleRemoveFields() override {}
  void OleExport() override {}
  const TQZOleEditorInfo& EditorInfo() const override { return FInfo; }

 private:
  TFuzzEditorInfo FInfo;
};

class TFuzzStyles : public IFormatStyleLists {
 public:
  void ReloadStyles() override {}
  std::vector<WideString> FillRecentTitles(TWideStringList& names) override {
    std::vector<WideString> titles;
    for (int32_t i = names.Count() - 1; i >= 0; --i) {
      if (names.Strings(i) == u"A" || names.Strings(i) == u"B") {
        titles.insert(titles.begin(), u"Title " + names.Strings(i));
      } else {
        names.Delete(i);
      }
    }
    return titles;
  }
  bool StyleFileExists(WideStringView name) override { return name == u"A" || name == u"B"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  platform::TScopedMemoryServices services;
  std::istringstream input(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::ostringstream output;
  qz::hosts::TTerminalUserInterface ui;
  ui.Input = &input;
  ui.Output = &output;
  TQZConfigAddinUser settings;
  settings.RecentStyles() = {u"A", u"Gone"};
  settings.SetStyleName(u"B");
  TAddinDialogContext context{ui, settings, {}, [] { return WideString(u"Help.chm"); }};
  TFuzzDocument document;
  TFuzzStyles styles;
  const bool format = (data[0] & 1) == 0;
  bool ok = false;
  try {
    if (!format) {
      ok = TAddinFrmBase::ShowForm<TAddinFrmPreference>(context, platform::kNoWindow, &document,
                                                        [] {});
    } else {
      ok = TAddinFrmBase::ShowForm<TAddinFrmFormat>(context, platform::kNoWindow, &document,
                                                    &styles, [] {});
    }
  } catch (const Exception&) {
    // Help with a broken help file name and the like: told to the user, nothing else.
  }
  // The styles OK keeps are known ones; Clear History empties the list even without OK.
  if (format && ok) {
    fuzz::Check(settings.RecentStyles().size() <= 2);
    for (const WideString& name : settings.RecentStyles()) {
      fuzz::Check(name == u"A" || name == u"B");
    }
    fuzz::Check(settings.StyleName() == u"A" || settings.StyleName() == u"B");
  } else {
    fuzz::Check(settings.RecentStyles().empty() ||
                settings.RecentStyles() == std::vector<WideString>{u"A", u"Gone"});
  }
  const TQZAShortcuts& keys = settings.ShortCutKeys();
  fuzz::Check(keys.Count() <= TAddinFrmPreference::kHotKeyCount);
  for (int i = 0; i < keys.Count(); ++i) {
    fuzz::Check((keys.Items(i).Hotkey() & kHotKeyAlt) != 0);
    fuzz::Check(keys.Items(i).Cmd() < TAddinFrmPreference::kHotKeyCount);
  }
  return 0;
}
