// What qzword's rooms share: a line of a script read as a command with its words, and the checks
// of those words. A room (the documents, the ribbon, the main application's side) runs the lines
// whose command is one of its own and raises, with a message that names the word at fault, for
// a line it cannot run; the session says the message with the line's number.
#pragma once

#include <string>
#include <vector>

#include "base/QZXBase.h"

namespace qz::apps::qzword {

// One line of a script: its first word, the words after it (trimmed), and everything after the
// first word and the one blank that ends it, for a command that takes text as it is typed.
struct TQZWordLine {
  std::string Command;
  std::string Rest;
  std::string Text;

  static TQZWordLine Parse(const std::string& line);
  // The words after the command.
  std::vector<std::string> Words() const;
  // Raises for words after a command that takes none ("quit now").
  void NoWords() const;
};

// The number a command takes; for any other word raises, saying what the command takes and the
// word: need "move takes a number of characters" and "end" give
// `move takes a number of characters, not "end"`.
int32_t NumberOf(const std::string& word, WideStringView need);

// The UTF-8 text of a wide one, for the terminal.
std::string U8(WideStringView text);

}  // namespace qz::apps::qzword
