// The eighteen commands of the add-in on one document session: each checks its preconditions at
// the cursor, talks to the main application through its internal interface (bound again by
// every command that needs it), opens dialogs through the user-interface service by their kind
// and calls the session's operations. Every user message is a balloon at the mouse cursor
// titled "Bibrix"; exceptions go to the crash hand-off, an abort ends a command silently.
#pragma once

#include <memory>

#include "addin/QZAddinSession.h"
#include "addin/ui/QZAddinFrmBase.h"
#include "foundation/addin/QZAddinConsts.h"
#include "hosts/AddinEnvironment.h"
#include "hosts/UserInterface.h"

namespace qz::addin {

class TQZAddInMainWord;

// The dialogs the commands open, by the kind (form class) the user-interface service shows.
inline constexpr WideStringView kFormatDialogKind = u"TAddinFrmFormat";
inline constexpr WideStringView kPreferenceDialogKind = u"TAddinFrmPreference";
inline constexpr WideStringView kUnformatDialogKind = u"TAddinFrmUnFormat";

// The scale of the main application's window coordinates for the value "AppliedDPI" (1 for a
// value the table does not hold).
double WindowScaleOfDPI(int32_t appliedDPI) noexcept;

// Where arranging the windows puts them: Word at the left seven tenths of the monitor, the main
// application's window in the rest, its coordinates divided by the scale and truncated.
struct TArrangement {
  qz::hosts::TRect Word;
  int32_t MainLeft = 0;
  int32_t MainWidth = 0;
  int32_t MainHeight = 0;
};
TArrangement ArrangeWindows(const qz::hosts::TRect& monitor, double scale) noexcept;

class TQZAddInCommandExecuter {
 public:
  explicit TQZAddInCommandExecuter(TQZAddInMainWord& owner);

  // Runs one command (QZDoc: the active document's session, or nullptr without documents).
  void ExecuteCommand(IQZDocSession* QZDoc, TQZAddinCommand ACmd, const WideString& Param);
  // The x86 build starts the main application (AutoStart) and asks it to close (AutoClose); the
  // x64 build does nothing.
  void ApplicationStart();
  void ApplicationClose();
  // The style's use counted in the style list's per-user data (user list first, then system).
  static void IncStyleUsedCount(const WideString& styleName);

 private:
  void Run(IQZDocSession* doc, TQZAddinCommand cmd, const WideString& param);
  bool Bind(IQZDocSession* doc);
  void Balloon(WideStringView text);
  IQZDocSession& Need(IQZDocSession* doc);
  // What the command's dialogs stand on: the add-in's user interface and settings, and the main
  // application bound for the document (doc may be nullptr).
  TAddinDialogContext DialogContext(IQZDocSession* doc);
  // The document ready for the references selected in the main application (their number in
  // count), the cursor moved out of a comment; null after telling the user why not. A citation
  // at the cursor takes the references when intoCitation.
  TQZOleDoc* ReadyToInsert(IQZDocSession& doc, bool intoCitation, int32_t& count);

  void RunQZ();
  void Search();
  void Insert(IQZDocSession& doc);
  void InsertComment(IQZDocSession& doc);
  void InsertNote(IQZDocSession& doc);
  void Format(IQZDocSession& doc, bool withDialog);
  void SelStyle(IQZDocSession& doc, const WideString& style);
  void Update(IQZDocSession& doc, bool format);
  void Edit(IQZDocSession& doc);
  void Locate(IQZDocSession& doc, bool inBibliography);
  void SessionDialog(IQZDocSession& doc, WideStringView kind);
  void Help();
  void FindDuplicate();
  void Windows();

  TQZAddInMainWord& FOwner;
  std::shared_ptr<qz::hosts::mainapp::IQZInternals> FQZHost;
};

}  // namespace qz::addin
