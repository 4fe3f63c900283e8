// Shared by the tests of the add-in object, its front ends and its executer: a stand-in word
// processor and main application in a memory environment, scratch folders with the ribbon
// description, the module loaded with recording document sessions, and the add-in connected
// through the word processor's add-in host.
#pragma once

#include <filesystem>
#include <map>

#include "addin/QZAddInMainWordMSRibbon.h"
#include "addin/QZAddinFactoryWord.h"
#include "addin/word/WDOleAddinClasses.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "hosts/mainapp/MainApplication.h"
#include "hosts/word/WordApplication.h"
#include "hosts/word/WordRibbon.h"
#include "model/ModelTestEnv_test.h"
#include "model/QZMetaData.h"
#include "platform/PlatformServices.h"

namespace qz::addin::test {

using namespace qz::hosts;
using namespace qz::hosts::word;

// A session that records what the commands ask of it, one line each, into a shared log.
class TRecordingSession : public IQZDocSession {
 public:
  TRecordingSession(const TRef<IWordDocument>& doc, std::vector<WideString>& log,
                    const std::shared_ptr<const TQZOleEditorInfo>& info)
      : FLog(log), FOle(info->DocClass()(doc, info)) {}

  TQZOleDoc* OleDoc() override { return FOle.get(); }
  std::shared_ptr<mainapp::IQZInternals>& HostSlot() override { return FHost; }
  void NewSession() override { FOle->NewSession(); }
  void LoadStyle(const WideString& styleName, bool force) override {
    FLog.push_back(u"LoadStyle " + styleName + (force ? u" forced" : u""));
    FStyle = styleName;
  }
  WideString StyleName() override { return FStyle; }
  void OleInsertCitation(const WideString& xml, const WideString& dbID) override {
    FLog.push_back(u"InsertCitation " + dbID + u" " + IntToStr(Count(xml, u"<Item")));
  }
  void OleInsertComment(const WideString& xml, const WideString& dbID,
                        const WideString& text) override {
    FLog.push_back(u"InsertComment " + dbID + u" " + IntToStr(Count(xml, u"<Item")) + u" \"" +
                   text + u"\"");
  }
  void OleFormat() override { FLog.push_back(u"Format"); }
  void OleSwitchStyle(const WideString& styleName) override {
    FLog.push_back(u"SwitchStyle " + styleName);
  }
  void OleUpdate() override { FLog.push_back(u"Update"); }
  void OleLocateCitation() override { FLog.push_back(u"LocateCitation"); }
  bool OleLocateNext(const WideString& uid, bool fromTop) override {
    FLog.push_back(u"LocateNext " + uid + (fromTop ? u" from top" : u""));
    return fromTop ? FoundFromTop : FoundNext;
  }
  void OleDeleteFields(const std::vector<WideString>& ids) override {
    WideString line = u"DeleteFields";
    for (const WideString& id : ids) line += u" " + id;
    FLog.push_back(line);
  }
  bool CommentsEnabled() override { return CommentsOn; }
  bool CommentsGenerateFootnotes() override { return Footnotes; }
  WideString ChooseReference(TQZOleField&, TAddinDialogContext&) override {
    FLog.push_back(u"ChooseReference");
    return Chosen;
  }
  void EditCitation(std::unique_ptr<TQZOleField>& field, TAddinDialogContext&) override {
    FLog.push_back(u"EditCitation " + IntToStr(field->FieldType()));
  }
  IAddinDocument* DialogDocument() override { return &FDialogDoc; }

  bool CommentsOn = true;
  bool Footnotes = true;
  bool FoundNext = true;
  bool FoundFromTop = false;
  WideString Chosen;

 private:
  static int Count(const WideString& text, WideStringView what) {
    int n = 0;
    for (size_t at = text.find(what); at != WideString::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // What the settings dialogs do to the document, in the session's log.
  class TRecordingDialogDocument : public IAddinDocument {
   public:
    TRecordingDialogDocument(std::vector<WideString>& log, TQZOleDoc& ole) : FLog(log), FOle(ole) {}
    void OleUnformat() override { FLog.push_back(u"Unformat"); }
    void OleRemoveFields() override { FLog.push_back(u"RemoveFields"); }
    void OleExport() override { FLog.push_back(u"Export"); }
    const TQZOleEditorInfo& EditorInfo() const override { return FOle.EditorInfo(); }

   private:
    std::vector<WideString>& FLog;
    TQZOleDoc& FOle;
  };
  std::vector<WideString>& FLog;
  std::shared_ptr<mainapp::IQZInternals> FHost;
  std::unique_ptr<TQZOleDoc> FOle;
  WideString FStyle;
  TRecordingDialogDocument FDialogDoc{FLog, *FOle};
};

class TRecordingSessions : public IQZDocSessions {
 public:
  TRecordingSessions(std::vector<WideString>& log, std::shared_ptr<const TQZOleEditorInfo> info)
      : FLog(log), FInfo(std::move(info)) {}
  IQZDocSession* GetItems(const TRef<IWordDocument>& doc) override {
    for (auto& [d, s] : Sessions) {
      if (d == doc) return s.get();
    }
    Sessions.emplace_back(doc, std::make_unique<TRecordingSession>(doc, FLog, FInfo));
    if (OnMade) OnMade(*Sessions.back().second);
    return Sessions.back().second.get();
  }
  void Purge() override {
    std::erase_if(Sessions, [](auto& entry) { return !entry.second->OleDoc()->GetIsValid(); });
  }
  void Clear() override { Sessions.clear(); }
  int Count() override { return static_cast<int>(Sessions.size()); }
  void SetLiveFormat(bool value) override { FLive = value; }
  bool LiveFormat() override { return FLive; }

  std::vector<std::pair<TRef<IWordDocument>, std::unique_ptr<TRecordingSession>>> Sessions;
  std::function<void(TRecordingSession&)> OnMade;

 private:
  std::vector<WideString>& FLog;
  std::shared_ptr<const TQZOleEditorInfo> FInfo;
  bool FLive = false;
};

// The ribbon description as the build encrypted it, in the configuration folder.
inline void InstallRibbonDescription(const qz::test::ModelEnv& model) {
  std::filesystem::copy_file(std::filesystem::path(QZ_DATA_DIR) / "WORDCustomUI.dat",
                             model.ConfigFile("WORDCustomUI.dat"),
                             std::filesystem::copy_options::overwrite_existing);
}

class AddinFixture {
 public:
  explicit AddinFixture(TBuildProfile profile = TBuildProfile::bpWordAddinX64,
                        bool withDescription = true)
      : Host(profile) {
    qz::test::FillStandardMetaData(*GetItemMetaDataManager());
    if (withDescription) InstallRibbonDescription(Model);
    Host.Env().ModuleFileName = u"/opt/qz/QZWordAddin2Win64.so";
    Module.SetParts({[this](TAddinEnvironment&) -> std::unique_ptr<IQZDocSessions> {
      auto made = std::make_unique<TRecordingSessions>(Log, EditorInfo);
      Sessions = made.get();
      return made;
    }});
  }
  ~AddinFixture() {
    if (Ribbon.Connected()) Ribbon.Disconnect();
    MainApp->Stop();
    MainApp->Uninstall();
    Module.OnUnload();
  }

  // The add-in object of the module's class for a word processor of that version.
  std::shared_ptr<TQZAddInMainWord> Make(int version = 16) {
    Host.Registry.CreateKey(HKEY_CLASSES_ROOT, u"Word.Application\\CurVer");
    Host.Registry.WriteValue(HKEY_CLASSES_ROOT, u"Word.Application\\CurVer", {},
                             TRegValue::String(u"Word.Application." + IntToStr(version)));
    if (!Module.Loaded()) {
      if (Module.OnLoad(Host.Env()).Failed()) throw EWarning(u"module load failed");
    }
    std::shared_ptr<IClassFactory> factory;
    OleCheck(Module.GetClassObject(CLASS_WordAddIn2, factory));
    std::shared_ptr<IComObject> object;
    OleCheck(factory->CreateInstance(object));
    return std::dynamic_pointer_cast<TQZAddInMainWord>(object);
  }
  // Made and connected through the word processor's host.
  std::shared_ptr<TQZAddInMainWord> Connect(int version = 16) {
    auto addin = Make(version);
    Ribbon.Connect(addin);
    Addin = addin;
    return addin;
  }
  TRef<IWordDocument> NewDoc(WideStringView markup) {
    auto doc = App->Documents()->Add();
    BuildWordDocument(*doc, markup);
    return doc;
  }
  // The balloons shown, their messages only.
  std::vector<WideString> Balloons() const {
    std::vector<WideString> out;
    for (const WideString& line : Host.UI.Log) {
      if (line.rfind(u"Balloon Bibrix: ", 0) == 0) {
        const WideString rest = line.substr(16);
        out.push_back(rest.substr(0, rest.rfind(u" at ")));
      }
    }
    return out;
  }

  qz::test::ModelEnv Model;
  platform::TScopedMemoryServices Services;
  TMemoryAddinEnvironment Host;
  // The word processor pastes from the clipboard the add-in writes to.
  std::shared_ptr<IWordApplication> App = CreateWordApplication({.Clipboard = Services.Clipboard});
  std::shared_ptr<TQZWordEditorInfo> EditorInfo =
      std::make_shared<TQZWordEditorInfo>(WordAddinPolicy(nullptr, false));
  std::shared_ptr<mainapp::TMainApplication> MainApp = [this] {
    auto app = mainapp::TMainApplication::Create();
    app->Install(Host.Com);
    return app;
  }();
  TQZAddinModule Module;
  TWordRibbonHost Ribbon{App};
  std::vector<WideString> Log;
  TRecordingSessions* Sessions = nullptr;
  std::shared_ptr<TQZAddInMainWord> Addin;
};

}  // namespace qz::addin::test
