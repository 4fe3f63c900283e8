// Command identifiers come from the ribbon front end, outside the web host, and the style menu's
// labels from style names users exchange. The input is read as UTF-16LE code units (a last odd
// byte is dropped): it parses to a command whose identifier is the input and whose parameter is
// what follows the name's point; a style-menu label made of it holds no quote or angle bracket
// that would end its XML attribute or element.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "webhost/main/QZW.WA.ToolbarProvider.h"
#include "webhost/pub/QZW.WA.Pub.Consts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qzw::wa;
  const qz::WideString text = qz::fuzz::Utf16LEText(data, size);

  const pub::TAddinCommand command = pub::TAddinCommand::Of(text);
  if (command.Id != text) std::abort();
  if (command.Code != pub::nacUnknown) {
    const qz::WideString expected =
        text.substr(0, 4) + qz::WideString(pub::AddinCommandNames[command.Code]);
    if (text.compare(0, expected.size(), expected) != 0) std::abort();
    if (!command.Param.empty() && text.substr(text.size() - command.Param.size()) != command.Param) {
      std::abort();
    }
  }
  if (command.Code != pub::nacUnknown &&
      pub::CommandNameToCode(pub::CommandCodeToName(command.Code)) != command.Code) {
    std::abort();
  }
  (void)pub::CommandNameToCode(text);

  const qz::WideString label = TToolbarProvider::EscapeLabel(text);
  for (const qz::WideChar c : label) {
    if (c == u'"' || c == u'<' || c == u'>') std::abort();
  }
  return 0;
}
