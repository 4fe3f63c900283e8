/*
 * Runs the script lines that stand for the user's actions in the main application. Run picks the
 * handler by the line's command; refs, note and answer leave their result in the TMainApplication
 * held by reference, while mainapp takes a window handle from a file and sends that window a
 * message. IDs and style names are checked before they are stored, and a mistake leaves as an
 * exception, so a refused line keeps the earlier selection and answers.
 */
#include "apps/qzword/QZWordMainApp.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "base/QZXSysPath.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIconv.h"
#include "webhost/main/QZW.WA.MainForm.h"

namespace qz::apps::qzword {

using namespace qz::hosts::mainapp;

namespace {

constexpr const char* kHelp =
    "  refs                 the library's references: ID, first author, year, title\n"
    "  refs all | refs ID...  the references selected in the main application\n"
    "  styles               the installed styles by name\n"
    "  note RTF             the note selected in the main application\n"
    "  answer style NAME    the main application's style chooser's next answer\n"
    "  mainapp insert       the main application's insert command to the web host's window\n"
    "                       named in plugin.pid (\"mainapp ping\": is it there?)\n";

// The style list and the check of an answered name both go through this one matrix, so they look
// for the same kind of file.
const TCfgFileInfoMatrix& StyleFiles() { return TCfgFileInfoMatrixStyle::Class(); }

// The first of the names an author field lists.
WideString FirstAuthor(const WideString& authors) {
  // Without a semicolon find gives npos and substr keeps the whole field; "Smith, John A.; Dupont,
  // Marie-Claire" gives "Smith, John A.".
  return Trim(WideStringView(authors).substr(0, authors.find(u';')));
}

}  // namespace

// The three arguments are kept as references, so they must outlive this object.
TQZWordMainApp::TQZWordMainApp(TMainApplication& application, ::platform::IWindowMessages& windows,
                               std::ostream& out)
    : FApplication(application), FWindows(windows), FOut(out) {}

const char* TQZWordMainApp::Help() { return kHelp; }

std::vector<WideString> TQZWordMainApp::InstalledStyles() {
  namespace fs = std::filesystem;
  const TCfgFileInfoMatrix& styles = StyleFiles();
  // Compared below with path().extension(), which keeps its dot, so this text must begin with the
  // dot too.
  const std::string ext = WideToSysPath(styles.FileExt());
  std::vector<WideString> names;
  for (const WideString& folder : {styles.PathSys(), styles.PathUser()}) {
    // With an error code, a folder that is absent or cannot be opened yields an empty loop instead
    // of an exception, and the other folder is still listed.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(WideToSysPath(folder), error)) {
      if (!entry.is_regular_file(error) || entry.path().extension() != ext) continue;
      names.push_back(SysPathToWide(entry.path().stem().string()));
    }
  }
  std::sort(names.begin(), names.end());
  // A style present in both folders is named once. unique drops only neighbouring duplicates, so
  // it depends on the sort before it.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void TQZWordMainApp::ListReferences() {
  const TMainAppDatabase* database = FApplication.Library().Current();
  if (database == nullptr) throw EWarning(u"No library is open");
  const TReferences& references = database->References();
  for (int32_t i = 0; i < references.Count(); ++i) {
    const TReference* reference = references.GetItems(i);
    FOut << reference->ID() << "  " << U8(FirstAuthor(reference->Author())) << "  "
         << (reference->Year() != 0 ? std::to_string(reference->Year()) : std::string("-")) << "  "
         << U8(reference->Title()) << "\n";
  }
}

// Replaces the whole selection, in the order the IDs were typed; an ID typed twice is kept twice.
void TQZWordMainApp::SelectReferences(const TQZWordLine& line) {
  TMainAppLibrary& library = FApplication.Library();
  // "all" has to be taken out first, since the loop below reads each word as a number.
  if (line.Rest == "all") {
    library.SelectAll();
    return;
  }
  const TMainAppDatabase* database = library.Current();
  if (database == nullptr) throw EWarning(u"No library is open");
  // The IDs gather in a local list and reach the library after the last one has passed: for "refs
  // 101 999" with 999 missing, the exception comes before the assignment and the old selection
  // stays.
  std::vector<int32_t> ids;
  for (const std::string& word : line.Words()) {
    const int32_t id = NumberOf(word, u"refs takes reference IDs (\"refs\" lists them)");
    if (database->FindByID(id) == nullptr) {
      throw EArgumentError(u"The library holds no reference " + IntToStr(id) +
                           u" (\"refs\" lists them)");
    }
    ids.push_back(id);
  }
  library.SelectedReferenceIDs = std::move(ids);
}

void TQZWordMainApp::SendToWebHost(const TQZWordLine& line) {
  // The main application's commands to the word processor's add-in, from this process as from
  // any other: "insert" (wParam 1) and "ping" (wParam 0, answered 1 by a live host).
  const std::string& rest = line.Rest;
  // Checked before the file is read, so a mistyped word is answered with the usage whatever the
  // file holds.
  if (rest != "insert" && rest != "ping") throw EArgumentError(u"mainapp insert | mainapp ping");
  // The main application finds the host's window through the file the host wrote.
  // The file is the user's to change: whatever it holds, the command answers with a message.
  std::ifstream file(WideToSysPath(qzw::wa::PluginPidFileName()));
  // Read as text so that the message can quote it. The extraction skips leading white space and
  // stops at the next, so the first word of the file is what counts.
  std::string digits;
  uint64_t handle = 0;
  const bool read = static_cast<bool>(file >> digits);
  // from_chars stops at the first character that is no digit, hence the test of end below: "12ab"
  // parses as 12 but leaves end short. A number too long for 64 bits sets error, and 4294967296
  // parses but fails the range test.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), handle);
  // Window handles are 31-bit values, never 0.
  if (!read || error != std::errc() || end != digits.data() + digits.size() || handle == 0 ||
      handle > 0x7FFFFFFFu) {
    // The quoted part is cut to 40 bytes, and is left out when the file gave no word at all.
    throw EInOutError(u"No host window is named in " + qzw::wa::PluginPidFileName() +
                      (read ? u": \"" + UTF8ToWide(digits.substr(0, 40)) + u"\" is no window handle"
                            : WideString()));
  }
  const auto window = static_cast<::platform::HWND>(handle);
  if (rest == "ping") {
    FOut << (FWindows.SendMessage(window, qzw::wa::WM_QZ_COMMAND, 0, 0) == 1
                 ? "The word processor's add-in answers\n"
                 : "No word processor's add-in answers\n");
  } else {
    // The reply is not used: the line printed next says that the request was sent, not what came
    // of it.
    FWindows.SendMessage(window, qzw::wa::WM_QZ_COMMAND, 1, 0);
    FOut << "The main application asked the word processor's add-in to insert its references\n";
  }
}

// False means that the command is not one of these; a known command with wrong arguments throws
// instead, so the two cases stay apart for the caller.
bool TQZWordMainApp::Run(const TQZWordLine& line) {
  const std::string& command = line.Command;
  if (command == "refs") {
    if (line.Rest.empty()) {
      ListReferences();
    } else {
      SelectReferences(line);
    }
  } else if (command == "styles") {
    line.NoWords();
    for (const WideString& name : InstalledStyles()) FOut << U8(name) << "\n";
  } else if (command == "note") {
    FApplication.Library().SelectedNotes = {UTF8ToWide(line.Rest)};
  } else if (command == "answer") {
    // The rest is parsed as a line of its own: "answer style Numbered" arrives as "style Numbered"
    // and splits into the command "style" and the rest "Numbered".
    const TQZWordLine answer = TQZWordLine::Parse(line.Rest);
    if (answer.Command != "style") throw EArgumentError(u"answer style NAME");
    const WideString name = UTF8ToWide(answer.Rest);
    // No name: the chooser is cancelled.
    if (!name.empty() && !StyleFiles().FileExists(name)) {
      throw EArgumentError(u"No style " + name + u" is installed (\"styles\" lists them)");
    }
    // Appended, so several answer lines queue up in the order they were given.
    FApplication.StyleAnswers.push_back(name);
  } else if (command == "mainapp") {
    SendToWebHost(line);
  } else {
    return false;
  }
  return true;
}

}  // namespace qz::apps::qzword
