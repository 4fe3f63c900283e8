// The ribbon of qzword: the word processor's ribbon of each loaded add-in, and with the web
// add-in host (--web) the ribbon front end that lies outside the word processor and calls the
// host's callbacks. A menu offers only its entries: a pick of anything else is refused, as a
// real gallery offers nothing else to click.
//
//   controls | click ID | menu ID | pick ID
//   with the web host: ribbon ID... | menu ID | pick ID N
#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "apps/qzword/QZWordCommands.h"
#include "hosts/ComObjects.h"
#include "hosts/word/WordRibbon.h"

namespace qz::apps::qzword {

class TQZWordRibbon {
 public:
  explicit TQZWordRibbon(std::ostream& out);

  // The ribbon of a connected add-in.
  void AddAddin(std::unique_ptr<qz::hosts::word::TWordRibbonHost> host);
  // The web host whose front end this ribbon plays.
  void SetWebHost(std::shared_ptr<qz::hosts::IDispatchObject> host);
  bool HasWebHost() const noexcept { return FWebHost != nullptr; }

  // Runs the line when its command is a ribbon command; false for any other command.
  bool Run(const TQZWordLine& line);
  static const char* Help();
  static const char* WebHelp();

  // Tells the web host that documents were made, opened or closed.
  void DocumentsChanged();
  // Disconnects the add-ins (the host's shutdown) and lets the web host go.
  void Disconnect();

 private:
  // The ribbon that has the control; raises for an unknown control.
  qz::hosts::word::TWordRibbonHost& RibbonOf(const WideString& id);
  bool RunWeb(const TQZWordLine& line);
  // The web host's ribbon controls, and the check that a control is one of them.
  static std::vector<WideString> WebControls();
  void RequireWebControl(const WideString& id);

  std::ostream& FOut;
  std::vector<std::unique_ptr<qz::hosts::word::TWordRibbonHost>> FHosts;
  // The ribbon whose dynamic menu was opened last, for "pick".
  qz::hosts::word::TWordRibbonHost* FMenuHost = nullptr;
  std::shared_ptr<qz::hosts::IDispatchObject> FWebHost;
};

}  // namespace qz::apps::qzword
