// What the tests of the web host's add-in share: an add-in on the stand-in word processor with a
// scripted main application and dialog service that record what they are asked, a style folder
// with an author-year style, and recently used styles in the user settings.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/UserInterface.h"
#include "model/ModelTestEnv_test.h"
#include "webhost/addin/WebModelHelpers_test.h"
#include "webhost/main/QZW.WA.BaseAddin.h"
#include "webhost/pub/QZW.WA.Pub.EWarning.h"

namespace qzw::wa::test {

using ::qz::WideString;

class TScriptedHostManager : public host::IHostManager {
 public:
  int32_t GetNoteSelectionCount() override { return Log(u"GetNoteSelectionCount"), NoteCount; }
  int32_t GetReferenceSelectionCount() override {
    return Log(u"GetReferenceSelectionCount"), static_cast<int32_t>(Selected.Count());
  }
  ::qz::RawByteString GetSelectedNoteRTF(int32_t) override { return Log(u"GetSelectedNoteRTF"), NoteRTF; }
  ::qz::TFmtReferences& GetSelectedReferences() override {
    Log(u"GetSelectedReferences");
    Copy = std::make_unique<::qz::TFmtReferences>(true, false);
    Copy->LoadFromXML(SelectedXml, false);
    return *Copy;
  }
  void Activate() override { Log(u"Activate"); }
  void CloseHost() override { Log(u"CloseHost"); }
  bool EditReference(::qz::TFmtReference&) override { return false; }
  void EnsureHost() override {
    Log(u"EnsureHost");
    if (!Reachable) throw pub::EWarning(WideString(host::kHostNotRunning));
  }
  ::qz::TItemPtr<::qz::TFmtReference> FindSpecReference(const WideString& author,
                                                        const WideString& title,
                                                        int32_t year) override {
    Log(u"FindSpecReference " + title);
    return Find ? Find(author, title, year) : nullptr;
  }
  WideString GetReferenceField(const ::qz::TFmtReference& ref, const WideString& name) override {
    return FieldValue ? FieldValue(ref, name) : WideString();
  }
  WideString SelectStyle() override { return Log(u"SelectStyle"), StyleToSelect; }
  void ShowSearchWindow(const WideString& editorName) override { Log(u"ShowSearchWindow " + editorName); }
  void StartHost() override { Log(u"StartHost"); }
  bool UpdateReference(::qz::TFmtReference&) override { return Log(u"UpdateReference"), false; }

  // The references the user selected in the main application.
  void Select(std::initializer_list<int> numbers) {
    WideString xml = u"<References>";
    for (int n : numbers) xml += addin::test::Item(n, u"Author" + ::qz::IntToStr(n), 2000 + n);
    SelectedXml = xml + u"</References>";
    Selected.LoadFromXML(SelectedXml, false);
  }

  bool Reachable = true;
  // The library's reference of that author, title and year; none without.
  std::function<::qz::TItemPtr<::qz::TFmtReference>(const WideString&, const WideString&, int32_t)>
      Find;
  // The library's value of a reference's field; none without.
  std::function<WideString(const ::qz::TFmtReference&, const WideString&)> FieldValue;
  int32_t NoteCount = 0;
  ::qz::RawByteString NoteRTF;
  WideString StyleToSelect;
  ::qz::TFmtReferences Selected{true, false};
  WideString SelectedXml;
  std::unique_ptr<::qz::TFmtReferences> Copy;
  std::vector<WideString> Calls;

 private:
  void Log(const WideString& call) { Calls.push_back(call); }
};

class TScriptedAddinUI : public ui::IAddinUI {
 public:
  void CloseProgress() override { Log(u"CloseProgress"); }
  bool ShowEditCommentForm(addin::TCitation*) override { return Log(u"EditComment"), false; }
  bool ShowEditGroupForm(addin::TCitation*, bool) override { return Log(u"EditGroup"), Answer; }
  bool ShowEditReferenceForm(addin::TCitation*, bool) override {
    Log(u"EditReference");
    if (OnDialog) OnDialog();
    return Answer;
  }
  bool ShowFormatForm(addin::TQZDocument*) override {
    Log(u"Format");
    if (OnDialog) OnDialog();
    return Answer;
  }
  bool ShowPreferenceForm(addin::TQZDocument*) override { return Log(u"Preference"), Answer; }
  bool ShowSelectReferenceForm(::qz::TFmtRefGroups&, ::qz::TGUID& uid) override {
    Log(u"SelectReference");
    uid = Picked;
    return Answer;
  }
  void UpdateProgress(int32_t, int32_t) override {}

  bool Answer = false;
  ::qz::TGUID Picked;
  // Runs while a dialog is open: the nested message loop of a modal dialog.
  std::function<void()> OnDialog;
  std::vector<WideString> Calls;

 private:
  void Log(const WideString& call) { Calls.push_back(call); }
};

// An add-in whose services the test reaches. With a user-interface service it shows the host's
// own dialogs there; without, a recording dialog service answers.
class TTestAddin : public TBaseAddin {
 public:
  TTestAddin(std::shared_ptr<::qz::hosts::word::IWordApplication> word,
             std::shared_ptr<::qz::wordstore::TWordStorePolicy> policy,
             ::qz::hosts::IUserInterface* dialogs = nullptr)
      : FWord(std::move(word)), FPolicy(std::move(policy)), FDialogs(dialogs) {}
  std::unique_ptr<ui::IAddinUI> CreateUI() override {
    if (FDialogs) {
      return std::make_unique<ui::TAddinUI>(*FDialogs,
                                            [this]() -> host::IHostManager& { return *Host; });
    }
    auto made = std::make_unique<TScriptedAddinUI>();
    Dialogs = made.get();
    return made;
  }
  std::unique_ptr<host::IHostManager> CreateHostManager() override {
    auto made = std::make_unique<TScriptedHostManager>();
    Host = made.get();
    return made;
  }
  TQZOleApplicationFactory GetOleFactory() override {
    return [this](oleaddin::IQZOleEnvironment* env) {
      return std::make_unique<oleaddin::TWinWordApplication>(env, FWord, FPolicy);
    };
  }
  TScriptedAddinUI* Dialogs = nullptr;
  TScriptedHostManager* Host = nullptr;

 private:
  std::shared_ptr<::qz::hosts::word::IWordApplication> FWord;
  std::shared_ptr<::qz::wordstore::TWordStorePolicy> FPolicy;
  ::qz::hosts::IUserInterface* FDialogs;
};

class WebAddinFixture : public oleaddin::test::WebWordFixture {
 protected:
  // With realDialogs the add-in shows its own dialogs on DialogUI.
  explicit WebAddinFixture(bool realDialogs = false) {
    Model.WriteConfigXml("SysConfig.dat", u"<QZSys/>");  // also makes the settings' folder
    Addin = std::make_unique<TTestAddin>(App, Policy, realDialogs ? &DialogUI : nullptr);
    Addin->Initialize();
  }
  // The style file of that name in the system's style folder, adjusted as the test says.
  static void WriteSystemStyle(const WideString& name,
                               const std::function<void(::qz::TStyleConfigFile&)>& adjust = {}) {
    const ::qz::TCfgFileInfoMatrix& styles = ::qz::TCfgFileInfoMatrixStyle::Class();
    std::filesystem::create_directories(::qz::WideToUTF8(styles.PathSys()));
    ::qz::TStyleConfigFile style;
    addin::test::BuildStyle(style);
    style.DefaultLayer().Comments().SetEnabled(true);
    if (adjust) adjust(style);
    style.SaveToFile(styles.FileNameSys(name));
  }
  ::qz::hosts::word::TRef<::qz::hosts::word::IWordDocument> NewWordDoc(::qz::WideStringView markup) {
    auto word = App->Documents()->Add();
    ::qz::hosts::word::BuildWordDocument(*word, markup);
    return word;
  }
  std::vector<WideString> Boxes() const {
    std::vector<WideString> texts;
    for (const auto& call : Services.MessageBoxes.Calls) texts.push_back(call.Text);
    return texts;
  }
  WideString Describe(const ::qz::hosts::word::TRef<::qz::hosts::word::IWordDocument>& word) {
    return ::qz::hosts::word::DescribeWordDocument(*word);
  }

  ::qz::test::ModelEnv Model;
  ::qz::hosts::TScriptedUserInterface DialogUI;
  std::unique_ptr<TTestAddin> Addin;
};

}  // namespace qzw::wa::test
