// What the ribbon front end shows: captions and supertips of the controls, the style gallery and
// the dynamic style menu of the recently used output styles. Every answer reads the user
// settings afresh.
#pragma once

#include <map>

#include "webhost/pub/QZW.WA.Pub.Consts.h"

namespace qzw::wa {

using ::qz::WideString;
using ::qz::WideStringView;

inline constexpr WideStringView kCustomUINamespace =
    u"http://schemas.microsoft.com/office/2006/01/customui";

class TToolbarProvider {
 public:
  TToolbarProvider();

  // Tab and group captions first, then the command's; translated; empty for unknown ids.
  WideString GetCaption(WideStringView identifier);
  WideString GetHint(WideStringView identifier);
  int32_t GetItemCount(WideStringView identifier);
  // The recently used style at the index; outside the list the list's index error.
  WideString GetItemCaption(WideStringView identifier, int32_t index);
  int32_t GetItemIndex(WideStringView identifier) { return 0; }
  // The dynamic style menu as ribbon XML, every line ending with CR LF.
  WideString GetMenuContent(WideStringView identifier);

  // The label text of a style name in the menu: double quotes become apostrophes, ampersands
  // "&amp;&amp;" (one ampersand on the ribbon), and angle brackets their entities, so any name
  // leaves the menu readable and shows as it is.
  static WideString EscapeLabel(WideStringView text);

 private:
  std::map<WideString, WideString, std::less<>> FOtherCaptions;
};

}  // namespace qzw::wa
