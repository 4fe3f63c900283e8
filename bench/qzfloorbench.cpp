// The floor of the main job: the least that any program formatting the same document must do,
// so that qzfmtbench's time can be read against it. It reads and parses the same items XML with
// pugixml (every node, attribute and text visited), then writes the same RTF volume in as many
// pieces as the document has groups (a piece runs from one brace to the next). Prints one JSON
// line:
//
//   {"parse_ms":..,"write_ms":..,"total_ms":..,"bytes":..,"pieces":..,"nodes":..,
//    "text_bytes":..}
//
//   qzfloorbench --data ITEMS.xml --rtf DOCUMENT.rtf [--out FILE]
//
// DOCUMENT.rtf is what qzfmtbench writes for the same items (its --out), read before the clock
// starts; --out writes the pieces again to FILE. It is measured beside qzfmtbench, the two
// whole processes timed in turn, one pair after the other (so that a drift of the machine's
// speed reaches both alike), and read as the ratio of each pair:
//
//   qzfmtbench --data ITEMS.xml --style STYLE.qzs --cluster 3
//   qzfloorbench --data ITEMS.xml --rtf DOCUMENT.rtf
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

int Usage() {
  std::fprintf(stderr, "usage: qzfloorbench --data ITEMS.xml --rtf DOCUMENT.rtf [--out FILE]\n");
  return 2;
}

// Touches every node, attribute and text as a reader of the items would; answers the number
// of nodes and folds the text sizes into Sum, so that nothing is left unread.
size_t Visit(const pugi::xml_node& Root, size_t& Sum) {
  size_t nodes = 0;
  std::vector<pugi::xml_node> stack{Root};
  while (!stack.empty()) {
    const pugi::xml_node node = stack.back();
    stack.pop_back();
    ++nodes;
    Sum += std::strlen(node.name()) + std::strlen(node.value());
    for (const pugi::xml_attribute& a : node.attributes()) Sum += std::strlen(a.value());
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling()) {
      stack.push_back(child);
    }
  }
  return nodes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data;
  std::string rtfFile;
  std::string out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--data") == 0) {
      data = argv[i + 1];
    } else if (std::strcmp(argv[i], "--rtf") == 0) {
      rtfFile = argv[i + 1];
    } else if (std::strcmp(argv[i], "--out") == 0) {
      out = argv[i + 1];
    } else {
      return Usage();
    }
  }
  if (data.empty() || rtfFile.empty() || argc % 2 == 0) return Usage();

  std::ifstream rtfIn(rtfFile, std::ios::binary);
  if (!rtfIn) {
    std::fprintf(stderr, "qzfloorbench: cannot read %s\n", rtfFile.c_str());
    return 1;
  }
  const std::string document{std::istreambuf_iterator<char>(rtfIn),
                             std::istreambuf_iterator<char>()};
  // The pieces: from each brace to the next one.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 1; i <= document.size(); ++i) {
    if (i == document.size() || document[i] == '{' || document[i] == '}') {
      pieces.emplace_back(document.data() + start, i - start);
      start = i;
    }
  }

  const TClock::time_point begin = TClock::now();
  pugi::xml_document items;
  const pugi::xml_parse_result parsed = items.load_file(data.c_str());
  if (!parsed) {
    std::fprintf(stderr, "qzfloorbench: cannot read %s: %s\n", data.c_str(),
                 parsed.description());
    return 1;
  }
  size_t sum = 0;
  const size_t nodes = Visit(items, sum);
  const double parseMs = MsSince(begin);

  const TClock::time_point writeStart = TClock::now();
  std::string rtf;
  for (const std::string_view piece : pieces) rtf.append(piece);
  if (!out.empty()) std::ofstream(out, std::ios::binary | std::ios::trunc) << rtf;
  const double writeMs = MsSince(writeStart);

  std::printf(
      "{\"parse_ms\":%.1f,\"write_ms\":%.1f,\"total_ms\":%.1f,\"bytes\":%zu,\"pieces\":%zu,"
      "\"nodes\":%zu,\"text_bytes\":%zu}\n",
      parseMs, writeMs, MsSince(begin), rtf.size(), pieces.size(), nodes, sum);
  return rtf == document ? 0 : 1;
}
