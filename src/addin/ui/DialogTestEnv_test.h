// What the dialogs' tests share: in-memory platform services (message boxes answer from a
// script), the scripted user interface, settings of their own, and a document that records
// what the dialogs ask of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "addin/QZOleAddinClasses.h"
#include "addin/ui/QZAddinFrmBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "platform/PlatformServices.h"

namespace qz::addin::test {

class TRecordingDocument : public IAddinDocument {
 public:
  class TEditorInfo : public TQZOleEditorInfo {
   public:
    WideString Name() const override { return u"MSWord"; }
    WideString Caption() const override { return u"MS Word"; }
    TQZOleDocClass DocClass() const override { return {}; }
    bool DocNeedUpgrade() const override { return NeedUpgrade; }
    bool FootnoteRequireDefaultFont() const override { return false; }
    bool NeedUpgrade = true;
  };

  void OleUnformat() override { Do(u"unformat"); }
  void OleRemoveFields() override { Do(u"remove fields"); }
  void OleExport() override { Do(u"export"); }
  const TQZOleEditorInfo& EditorInfo() const override { return Info; }

  std::vector<WideString> Calls;
  // Raised by the next operation instead of doing it, when set.
  std::function<void()> Failure;
  TEditorInfo Info;

 private:
  void Do(const WideString& what) {
    if (Failure) {
      auto failure = std::move(Failure);
      Failure = nullptr;
      failure();
    }
    Calls.push_back(what);
  }
};

class TDialogTest {
 public:
  platform::TScopedMemoryServices Services;
  qz::hosts::TScriptedUserInterface UI;
  TQZConfigAddinUser Settings;
  TAddinDialogContext Context{UI, Settings, {}, [] { return WideString(u"Bibrix.chm"); }};
  TRecordingDocument Doc;

  // The message boxes shown, "<caption>: <text>" each.
  std::vector<WideString> Boxes() const {
    std::vector<WideString> out;
    for (const auto& call : Services.MessageBoxes.Calls)
      out.push_back(call.Caption + u": " + call.Text);
    return out;
  }
};

}  // namespace qz::addin::test
