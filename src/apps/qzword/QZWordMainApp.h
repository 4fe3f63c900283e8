// The stand-in main application's side of qzword: the references selected in its library, the
// note selected, the next answer of its style chooser, and its commands to the web host's
// window. It offers only what exists, as the main application's own lists do: a reference the
// library does not hold, or a style that is not installed, is refused.
//
//   refs | refs all | refs ID... | styles | note RTF | answer style NAME
//   mainapp insert | mainapp ping
#pragma once

#include <iosfwd>
#include <vector>

#include "apps/qzword/QZWordCommands.h"
#include "hosts/mainapp/MainApplication.h"
#include "platform/WindowMessages.h"

namespace qz::apps::qzword {

class TQZWordMainApp {
 public:
  TQZWordMainApp(qz::hosts::mainapp::TMainApplication& application,
                 ::platform::IWindowMessages& windows, std::ostream& out);

  // Runs the line when its command is one of the main application's; false for any other.
  bool Run(const TQZWordLine& line);
  static const char* Help();

  // The names of the installed styles (the system's and the user's style files), sorted.
  static std::vector<WideString> InstalledStyles();

 private:
  void ListReferences();
  void SelectReferences(const TQZWordLine& line);
  void SendToWebHost(const TQZWordLine& line);

  qz::hosts::mainapp::TMainApplication& FApplication;
  ::platform::IWindowMessages& FWindows;
  std::ostream& FOut;
};

}  // namespace qz::apps::qzword
