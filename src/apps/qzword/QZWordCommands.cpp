/*
 * Splits a script line into its command and two views of what follows, then checks the words for
 * the commands that need them. Parse fills Text, which keeps typed blanks, and Rest, trimmed at
 * both ends; Words and NoWords read Rest alone, and NumberOf turns a single word into a number.
 * Words that do not fit end in an EArgumentError that quotes them.
 */
#include "apps/qzword/QZWordCommands.h"

#include <sstream>

#include "foundation/encoding/QZXIconv.h"

namespace qz::apps::qzword {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

TQZWordLine TQZWordLine::Parse(const std::string& line) {
  TQZWordLine parsed;
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  parsed.Command = line.substr(start, end - start);
  // What is typed keeps its blanks, up to the end of the line.
  parsed.Text = line.substr(end);
  // One blank goes and the others stay: "type  too." with two blanks leaves " too." as the text.
  if (!parsed.Text.empty() && (parsed.Text[0] == ' ' || parsed.Text[0] == '\t')) {
    parsed.Text.erase(0, 1);
  }
  while (!parsed.Text.empty() && (parsed.Text.back() == '\r' || parsed.Text.back() == '\n')) {
    parsed.Text.pop_back();
  }
  size_t first = end;
  while (first < line.size() && IsBlank(line[first])) ++first;
  size_t last = line.size();
  while (last > first && IsBlank(line[last - 1])) --last;
  parsed.Rest = line.substr(first, last - first);
  return parsed;
}

std::vector<std::string> TQZWordLine::Words() const {
  std::istringstream in(Rest);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

void TQZWordLine::NoWords() const {
  if (Rest.empty()) return;
  throw EArgumentError(u"\"" + UTF8ToWide(Command) + u"\" takes nothing after it: " +
                       UTF8ToWide(Rest));
}

int32_t NumberOf(const std::string& word, WideStringView need) {
  try {
    size_t used = 0;
    // stol stops at the first character it cannot use, so "12x" gives 12 with used at 2 of 3 and
    // is refused. An empty word, or one too big for a long, throws and ends in the same message.
    const long value = std::stol(word, &used);
    if (used == word.size() && value >= INT32_MIN && value <= INT32_MAX) {
      return static_cast<int32_t>(value);
    }
  } catch (const std::exception&) {
  }
  throw EArgumentError(WideString(need) + u", not \"" + UTF8ToWide(word) + u"\"");
}

std::string U8(WideStringView text) { return WideToUTF8(text); }

}  // namespace qz::apps::qzword
