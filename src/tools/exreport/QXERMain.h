// The error-report sender's command line and the report it makes.
//
// Command line: exactly three arguments, in this order, each a two-character switch directly
// followed by its value:
//   -f<full path of the exception log>  -n<version text>  -e<exception message>
// The switches are compared case-sensitively. Values are taken from the argument vector as they
// are, so a message arrives intact whatever it holds (quotes, line breaks, any script).
//
// Report text, sections in this order, each only when chosen (CR LF line ends):
//   "Hardware Infos:", "  " CPU line, "  " memory line, blank line      (flag 1)
//   "OS Infos:", "  " OS line, blank line                               (flag 2)
//   "Notes:", "  " + each line of the trimmed notes, blank line         (flag 4, see below)
//   "QZ Infos:", "  " version, blank line, then the log text unchanged  (always)
// The notes go in only when their trimmed text is not empty and differs from the trimmed
// default notes text.
#pragma once

#include <cstdint>
#include <vector>

#include "base/QZXBase.h"
#include "tools/exreport/QZSysInfo.h"

namespace qz::tools::exreport {

struct TReportParams {
  WideString Message;  // -e
  WideString Version;  // -n
  WideString LogFileName;
  WideString LogText;  // the log decoded in its detected encoding
  // The log's last-write time (the current time when it cannot be read): seconds since 1970
  // UTC, and the same moment as a local date-time.
  int64_t ExceptionUnixTime = 0;
  TDateTime ExceptionTime = 0;
};

enum class TParseResult {
  prOk,
  prBadCommandLine,  // another count, order or switch
  prUnreadableLog,
};

// Fills Params from the arguments (the program name not among them) and reads the log. For a log
// that cannot be read, Failure (when given) names the file and the operating system's reason.
TParseResult ParseReportParams(const std::vector<WideString>& args, TReportParams& params,
                               WideString* failure = nullptr);

// Content flags.
inline constexpr int kContentHardware = 1;
inline constexpr int kContentOS = 2;
inline constexpr int kContentNotes = 4;

// "For example:" and four indented lines, each ended by CR LF (translated).
WideString DefaultNotesText();
// Whether the notes go into the report: not empty and not the default, both trimmed.
bool NotesAreGiven(WideStringView notes);
WideString BuildReportText(const TReportParams& params, int flags, WideStringView notes,
                           ISysInfo& sysInfo);

// "QZ ExReport (<version>) <yyyyMMddHHmmss>" with the characters that file names cannot hold
// turned into "_" and trailing blanks and "_" removed, then ".exrpt".
WideString ReportFileName(const TReportParams& params);
// The date-time as "yyyyMMddHHmmss".
WideString FormatReportTime(TDateTime time);

}  // namespace qz::tools::exreport
