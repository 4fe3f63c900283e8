// The stand-in word processor's side of a COM add-in: it connects the add-in through the Office
// add-in contract (IDTExtensibility2) at load and disconnects it at unload, asks it for its ribbon
// description (IRibbonExtensibility), and serves the ribbon that description names: the ribbon
// object handed to the description's onLoad callback (Invalidate, InvalidateControl), controls
// whose callbacks it calls by name through the add-in's dispatch interface, a dynamic menu whose
// content it asks for, and button pictures through the loadImage callback.
//
// Callbacks are called as the ribbon calls them: positional arguments in call order, the
// control first (an object with IRibbonControl and the property "Id"), an out value last as a
// by-reference slot. The callback may also answer the value as its result; the slot wins when
// both are given.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "hosts/word/WordObjectModel.h"

namespace qz::hosts::word {

inline constexpr TIID IID_IDTExtensibility2 = GUIDOf(u"{B65AD801-ABAF-11D0-BB8B-00A0C90F2744}");
inline constexpr TIID IID_IRibbonExtensibility =
    GUIDOf(u"{000C0396-0000-0000-C000-000000000046}");
inline constexpr TIID IID_IRibbonUI = GUIDOf(u"{000C03A7-0000-0000-C000-000000000046}");
inline constexpr TIID IID_IRibbonControl = GUIDOf(u"{000C0395-0000-0000-C000-000000000046}");

// How the host connects an add-in and why it disconnects it.
enum ext_ConnectMode : int32_t {
  ext_cm_AfterStartup = 0,
  ext_cm_Startup = 1,
  ext_cm_External = 2,
  ext_cm_CommandLine = 3,
};
enum ext_DisconnectMode : int32_t { ext_dm_HostShutdown = 0, ext_dm_UserClosed = 1 };

// The Office add-in contract; every method is a safe call.
class IDTExtensibility2 : public virtual IComObject {
 public:
  virtual TComResult OnConnection(const std::shared_ptr<IDispatchObject>& application,
                                  int32_t connectMode,
                                  const std::shared_ptr<IDispatchObject>& addInInst,
                                  std::vector<TVariant>& custom) noexcept = 0;
  virtual TComResult OnDisconnection(int32_t removeMode,
                                     std::vector<TVariant>& custom) noexcept = 0;
  virtual TComResult OnAddInsUpdate(std::vector<TVariant>& custom) noexcept = 0;
  virtual TComResult OnStartupComplete(std::vector<TVariant>& custom) noexcept = 0;
  virtual TComResult OnBeginShutdown(std::vector<TVariant>& custom) noexcept = 0;
};

// The ribbon description of an add-in for a ribbon id; a safe call.
class IRibbonExtensibility : public virtual IComObject {
 public:
  virtual TComResult GetCustomUI(qz::WideStringView ribbonID, qz::WideString& xml) noexcept = 0;
};

// The ribbon as the add-in drives it: every control asks its callbacks again, or one does.
class IRibbonUI : public virtual IComObject {
 public:
  virtual void Invalidate() = 0;
  virtual void InvalidateControl(qz::WideStringView controlID) = 0;
};

class IRibbonControl : public virtual IComObject {
 public:
  virtual qz::WideString Id() = 0;
};

// A control of the ribbon as an add-in receives it in a callback.
std::shared_ptr<IDispatchObject> CreateRibbonControl(qz::WideString id);

// The ribbon id the word processor asks a description for.
inline constexpr qz::WideStringView kWordRibbonID = u"Microsoft.Word.Document";

// One control of a loaded ribbon description: the element's name ("button", "dynamicMenu", ...)
// and its attributes.
struct TRibbonControlInfo {
  qz::WideString Kind;
  qz::WideString Id;
  std::map<qz::WideString, qz::WideString> Attributes;  // by name as written
  qz::WideString Attribute(qz::WideStringView name) const;
};

// The add-ins the word processor has loaded, and the ribbon of the one that gave a description.
class TWordRibbonHost {
 public:
  explicit TWordRibbonHost(std::shared_ptr<IWordApplication> application);
  TWordRibbonHost(const TWordRibbonHost&) = delete;
  TWordRibbonHost& operator=(const TWordRibbonHost&) = delete;
  ~TWordRibbonHost();

  // Connects the add-in object (OnConnection with the application, then OnStartupComplete when
  // connecting at start-up); then, when it has IRibbonExtensibility, reads its description for
  // kWordRibbonID and calls the description's onLoad callback with the ribbon. A failed
  // connection raises EOleException with the add-in's message and keeps nothing; a description
  // that is empty or not XML leaves the ribbon without controls.
  void Connect(const std::shared_ptr<IComObject>& addin, int32_t connectMode = ext_cm_Startup);
  // OnBeginShutdown for a host shutdown, then OnDisconnection; the add-in and its ribbon are let
  // go whatever it answers. Nothing without a connected add-in. Answers the add-in's result.
  TComResult Disconnect(int32_t removeMode = ext_dm_HostShutdown);
  bool Connected() const noexcept { return FAddin != nullptr; }

  // The description as the add-in gave it, and its controls (elements with an id) in order.
  const qz::WideString& CustomUI() const noexcept { return FCustomUI; }
  const std::vector<TRibbonControlInfo>& Controls() const noexcept { return FControls; }
  // The control of that id (exact, as the ribbon matches ids); nullptr when none.
  const TRibbonControlInfo* FindControl(qz::WideStringView id) const;

  // A click: the control's onAction callback. Raises EArgumentError for an unknown control or
  // one without onAction, EOleException when the callback fails.
  void Click(qz::WideStringView id);
  // The control's getEnabled answer; true when it names none.
  bool Enabled(qz::WideStringView id);
  // The picture of the control: getImage, else its image through the description's loadImage;
  // nullptr when it has none or the add-in answers none.
  std::shared_ptr<IPictureDisp> Image(qz::WideStringView id);
  // Opens a dynamic menu: its getContent answer, read as a menu; the entries are kept for
  // ClickMenuItem.
  struct TMenuEntry {
    qz::WideString Kind;  // "button", "menuSeparator"
    qz::WideString Id;
    qz::WideString Label;
    qz::WideString OnAction;
  };
  std::vector<TMenuEntry> OpenMenu(qz::WideStringView menuID);
  const qz::WideString& MenuXml() const noexcept { return FMenuXml; }
  // A click on an entry of the menu opened last (its onAction with a control of its id).
  void ClickMenuItem(qz::WideStringView itemID);

  // What the add-in asked of its ribbon: Invalidate calls and the controls it invalidated, in
  // order.
  int InvalidateCount() const noexcept { return FInvalidateCount; }
  const std::vector<qz::WideString>& InvalidatedControls() const noexcept {
    return FInvalidatedControls;
  }

  // Calls a callback of the add-in by name: the arguments in call order, and an out slot last
  // when outValue is given. Raises EOleException when the callback fails.
  TVariant CallBack(qz::WideStringView name, std::vector<TVariant> args,
                    bool outValue = false);

 private:
  class TRibbonUIObj;
  void LoadCustomUI(qz::WideString xml);

  std::shared_ptr<IWordApplication> FApplication;
  std::shared_ptr<IComObject> FAddin;
  std::shared_ptr<IDispatchObject> FAddinDispatch;
  std::shared_ptr<TRibbonUIObj> FRibbonUI;
  qz::WideString FCustomUI;
  qz::WideString FLoadImage;
  std::vector<TRibbonControlInfo> FControls;
  qz::WideString FMenuXml;
  std::vector<TMenuEntry> FMenu;
  int FInvalidateCount = 0;
  std::vector<qz::WideString> FInvalidatedControls;
};

}  // namespace qz::hosts::word
