#include "tools/exreport/QXERMain.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXDateTimeUtils.h"

namespace qz::tools::exreport {

namespace {

// The value of Arg when it begins with Switch.
bool TakeSwitch(const WideString& arg, WideStringView switchText, WideString& value) {
  if (!arg.starts_with(switchText)) return false;
  value = arg.substr(switchText.size());
  return true;
}

// Lines split at CR LF, LF or CR; a last line without its end is a line too.
std::vector<WideString> SplitLines(WideStringView text) {
  std::vector<WideString> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Reads the log into Text: 0, or the error number that says why it cannot be read.
int ReadLog(const WideString& fileName, WideString& text) {
  struct stat st {};
  if (fileName.empty()) return ENOENT;
  if (::stat(WideToSysPath(fileName).c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  errno = 0;
  if (!LoadTextFile(fileName, text)) return errno != 0 ? errno : EIO;
  return 0;
}

WideString TwoDigits(int32_t value) {
  WideString text = IntToStr(value);
  return text.size() < 2 ? u"0" + text : text;
}

}  // namespace

TParseResult ParseReportParams(const std::vector<WideString>& args, TReportParams& params,
                               WideString* failure) {
  TReportParams parsed;
  if (args.size() != 3 || !TakeSwitch(args[0], u"-f", parsed.LogFileName) ||
      !TakeSwitch(args[1], u"-n", parsed.Version) || !TakeSwitch(args[2], u"-e", parsed.Message)) {
    return TParseResult::prBadCommandLine;
  }
  if (const int error = ReadLog(parsed.LogFileName, parsed.LogText); error != 0) {
    if (failure != nullptr) {
      *failure = Format(u"\"%s\": %s", {parsed.LogFileName, SysErrorMessage(error)});
    }
    return TParseResult::prUnreadableLog;
  }
  struct stat st {};
  if (::stat(WideToSysPath(parsed.LogFileName).c_str(), &st) == 0) {
    parsed.ExceptionUnixTime = st.st_mtim.tv_sec;
    parsed.ExceptionTime = UnixTimeToLocalDateTime(st.st_mtim.tv_sec);
  } else {
    parsed.ExceptionUnixTime = std::time(nullptr);
    parsed.ExceptionTime = Now();
  }
  params = std::move(parsed);
  return TParseResult::prOk;
}

WideString DefaultNotesText() {
  return Translate(
      u"For example:\r\n"
      u"  The detailed description of the exception;\r\n"
      u"  The steps to reproduce the exception;\r\n"
      u"  Your contact (If you would like to be contacted);\r\n"
      u"  Anything else you want to add to the report.\r\n");
}

bool NotesAreGiven(WideStringView notes) {
  const WideString trimmed = Trim(notes);
  return !trimmed.empty() && trimmed != Trim(DefaultNotesText());
}

WideString BuildReportText(const TReportParams& params, int flags, WideStringView notes,
                           ISysInfo& sysInfo) {
  WideString text;
  if (flags & kContentHardware) {
    text += u"Hardware Infos:\r\n  " + sysInfo.CpuLine() + u"\r\n  " + sysInfo.MemoryLine() +
            u"\r\n\r\n";
  }
  if (flags & kContentOS) text += u"OS Infos:\r\n  " + sysInfo.OsLine() + u"\r\n\r\n";
  if ((flags & kContentNotes) && NotesAreGiven(notes)) {
    text += u"Notes:\r\n";
    for (const WideString& line : SplitLines(Trim(notes))) text += u"  " + line + u"\r\n";
    text += u"\r\n";
  }
  text += u"QZ Infos:\r\n  " + params.Version + u"\r\n\r\n" + params.LogText;
  return text;
}

WideString FormatReportTime(TDateTime time) {
  const TDateTimeFields f = DecodeDateTime(time);
  return IntToStr(f.Year) + TwoDigits(f.Month) + TwoDigits(f.Day) + TwoDigits(f.Hour) +
         TwoDigits(f.Minute) + TwoDigits(f.Second);
}

WideString ReportFileName(const TReportParams& params) {
  const WideString name = Format(Translate(u"QZ ExReport (%s) %s"),
                                 {params.Version, FormatReportTime(params.ExceptionTime)});
  return SanitizeFileName(name, u'_') + u".exrpt";
}

}  // namespace qz::tools::exreport
