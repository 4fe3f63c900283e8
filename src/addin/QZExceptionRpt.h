// The add-in's last line of failure handling: every exception that a command or a dialog lets
// escape is shown in a box; for the serious kinds the user is asked whether this is an error of
// the product, and Yes starts the error-report sender beside the add-in and waits for it. The
// start and end of the exception log (a left-over log, "Application Start") are the exception
// report's of the foundation; this unit gives it the handler.
//
// Serious kinds: assertion failures (EAssertionFailed) and a run that ended abnormally
// (ETerminatedUnexpected). A fault such as an access violation ends the process here; the next
// run of a library reports nothing of it. The x86 build counts nothing as serious.
#pragma once

#include <vector>

#include "base/QZBuildProfile.h"
#include "base/QZXBase.h"

namespace qz::addin {

// The version text handed to the report sender: the product's version and its edition word.
inline constexpr WideStringView kAddinVersionText = u"3.0 Professional";
// The report sender's program file, beside the add-in's module.
inline constexpr WideStringView kErrorReportProgram = u"qzreport";

bool IsSeriousException(const Exception& E, TBuildProfile Profile);

// The text the box shows: the message with a full stop added when it has none (an empty message
// stays empty), and for a serious exception three line breaks and the question whether this is
// an error of the product.
WideString ExceptionReportText(const Exception& E, bool Serious);

// The report sender's argument vector: the program beside the module, then "-f" + the log,
// "-n" + the version text and "-e" + the text, each one argument, so a text holding quotes or
// line breaks arrives as it is.
std::vector<WideString> ErrorReportCommandLine(WideStringView ModuleFileName,
                                               WideStringView LogFileName,
                                               WideStringView VersionText, WideStringView Text);

// What the hand-off needs of the module that runs it.
class TQZExceptionRpt {
 public:
  // ModuleFileName: the add-in's own module file (not the host program's).
  TQZExceptionRpt(WideString ModuleFileName, TBuildProfile Profile)
      : FModuleFileName(std::move(ModuleFileName)), FProfile(Profile) {}

  // Serious: the question box (caption "Bibrix", error icon, Yes and No), Yes starts the report
  // sender. Otherwise an EWarning in the warning box, anything else in the error box. Nothing
  // for nullptr.
  void HandleException(const Exception* E) const;
  // Starts the report sender with the exception log and waits for it without time limit; the
  // exit code is not used, and a sender that cannot be started changes nothing.
  void StartErrorReport(WideStringView Text) const;

  TBuildProfile Profile() const noexcept { return FProfile; }

 private:
  WideString FModuleFileName;
  TBuildProfile FProfile;
};

}  // namespace qz::addin
