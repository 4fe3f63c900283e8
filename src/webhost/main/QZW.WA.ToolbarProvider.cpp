/*
 * Turns ribbon control ids and the user's list of recent styles into the texts and the menu XML
 * that the ribbon displays. Captions come from a small table filled in the constructor or else
 * from the command tables, hints from the command tables alone, and both are translated on the way
 * out. The menu builder reuses the caption lookup and the label escaping.
 */
#include "webhost/main/QZW.WA.ToolbarProvider.h"

#include "base/QZXClasses.h"
#include "foundation/addin/QZAddinConfigClasses.h"

namespace qzw::wa {

using namespace pub;

TToolbarProvider::TToolbarProvider()
    : FOtherCaptions{{u"QZW.Tab", u"Bibrix"},          {u"QZW.OpenGroup", u"Open"},
                     {u"QZW.CitationGroup", u"Cite"},  {u"QZW.EditGroup", u"Edit"},
                     {u"QZW.ToolsGroup", u"Tools"},    {u"QZW.MiscGroup", u"Other"}} {}

WideString TToolbarProvider::GetCaption(WideStringView identifier) {
  WideString caption;
  // The lookup is exact and case-sensitive, so "QZW.tab" does not find "QZW.Tab".
  if (auto it = FOtherCaptions.find(identifier); it != FOtherCaptions.end()) {
    caption = it->second;
  } else if (const TAddinCommand command = TAddinCommand::Of(identifier);
             command.Code != nacUnknown) {
    caption = WideString(AddinCommandCaptions[command.Code]);
  }
  return caption.empty() ? caption : ::qz::Translate(caption);
}

WideString TToolbarProvider::GetHint(WideStringView identifier) {
  const TAddinCommand command = TAddinCommand::Of(identifier);
  if (command.Code == nacUnknown) return {};
  return ::qz::Translate(AddinCommandHints[command.Code]);
}

int32_t TToolbarProvider::GetItemCount(WideStringView) {
  return static_cast<int32_t>(::qz::AddinUserConfig().RecentStyles().size());
}

WideString TToolbarProvider::GetItemCaption(WideStringView, int32_t index) {
  const std::vector<WideString>& recent = ::qz::AddinUserConfig().RecentStyles();
  ::qz::CheckListIndex(index, static_cast<int64_t>(recent.size()));
  // The check has to precede the cast, which would turn -1 into a huge position. With three
  // styles, 0 to 2 pass.
  return recent[static_cast<size_t>(index)];
}

WideString TToolbarProvider::EscapeLabel(WideStringView text) {
  // The label sits between double quotes in the XML, so a double quote in the name would end the
  // attribute early.
  WideString quoted(text);
  for (auto& c : quoted) {
    if (c == u'"') c = u'\'';
  }
  WideString escaped;
  // One pass over the source text keeps the ampersands of inserted entities from being escaped
  // again: A&<B becomes A&amp;&amp;&lt;B.
  for (const ::qz::WideChar c : quoted) {
    switch (c) {
      case u'&':
        escaped += u"&amp;&amp;";
        break;
      case u'<':
        escaped += u"&lt;";
        break;
      case u'>':
        escaped += u"&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

WideString TToolbarProvider::GetMenuContent(WideStringView) {
  constexpr WideStringView kLineBreak = u"\r\n";
  auto button = [](const WideString& id, const WideString& label) {
    return u"<button id=\"" + id + u"\" label=\"" + label + u"\" onAction=\"QZW_OnButtonClicked\"/>";
  };
  WideString xml = u"<menu xmlns=\"" + WideString(kCustomUINamespace) + u"\">";
  xml += kLineBreak;
  const std::vector<WideString>& recent = ::qz::AddinUserConfig().RecentStyles();
  for (size_t i = 0; i < recent.size(); ++i) {
    // The number in the id is the style's position in the recent list at this moment; it also
    // keeps the button ids distinct.
    xml += button(u"QZW.StyleMenu." + ::qz::IntToStr(static_cast<int32_t>(i)), EscapeLabel(recent[i]));
    xml += kLineBreak;
  }
  xml += u"<menuSeparator id=\"QZW.StyleSep\"/>";
  xml += kLineBreak;
  xml += button(u"QZW.StyleMenuMore", EscapeLabel(GetCaption(u"QZW.StyleMenuMore")));
  xml += kLineBreak;
  xml += u"</menu>";
  xml += kLineBreak;
  return xml;
}

}  // namespace qzw::wa
