/*
 * Translates between command codes and their texts. Two vocabularies are kept apart:
 * AddinCommandNames serves incoming identifiers, matched exactly by Parse, while kValueNames
 * serves the settings, matched without regard to case by CommandNameToCode. The tables are
 * positional, so an entry's index is its TAddinCommandCode, and a new command needs an entry at
 * the same place in all of them. The shortcut functions at the end adapt the settings vocabulary
 * to the ordinals that hot keys store.
 */
#include "webhost/pub/QZW.WA.Pub.Consts.h"

#include "base/QZXBase.h"
#include "foundation/addin/QZAddinConfigClasses.h"

namespace qzw::wa::pub {

// An initialiser that is one entry short still compiles and leaves the last view empty. These
// names need not resemble the value names: index 16 is StyleMenuMore here but nacSelStyle in the
// enumeration.
const std::array<WideStringView, kAddinCommandCount> AddinCommandNames = {
    u"GoToBibrix",   u"FindCitation",         u"InsertCitation",
    u"InsertComment", u"InsertNote",          u"FormatBibliography",
    u"EditCitation", u"LocateBib",            u"Locate",
    u"UnformatBibliography", u"RemoveFields", u"Update",
    u"Preference",   u"ArrangeWindow",        u"Help",
    u"StyleMenu",    u"StyleMenuMore",        u"QuickFormat",
    u"FindDuplicate"};

// Captions are display text and no key to the command: "Find Citation" belongs to Locate, while
// the name FindCitation is shown as "Search && Cite".
const std::array<WideStringView, kAddinCommandCount> AddinCommandCaptions = {
    u"Go to QZ",          u"Search && Cite",          u"Select && Cite",
    u"Insert Comment",    u"Insert Note",             u"Format Bibliography",
    u"Edit Citation",     u"Locate Citation",         u"Find Citation",
    u"Unformat Bibliography", u"Remove Fields Codes", u"Update References",
    u"Preference",        u"Arrange Window Position", u"Help",
    u"Style",             u"Browse for More Styles...", u"Quick Format",
    u"Find Duplicates"};

// The hint for RemoveFields is two adjacent literals joined into one entry; a comma between them
// would shift the hints after it.
const std::array<WideStringView, kAddinCommandCount> AddinCommandHints = {
    u"Activate the Bibrix program.",
    u"Search citation(s) in the active Bibrix library.",
    u"Insert citation(s) from the active Bibrix library.",
    u"Insert reference from the active Bibrix library as comment.",
    u"Insert selected note from the active Bibrix library.",
    u"Format citations and generate reference list with a output style.",
    u"Edit selected citation(s) in current document.",
    u"Locate citation in Bibliography.",
    u"Find occurrences of current citation in this document.",
    u"Hide detail informations of citations, replace with \"{#}\", and remove the reference list.",
    u"Remove all Bibrix field codes from this document. This document can not be formatted again "
    u"after that, use with caution.",
    u"Update all references in this document from active Bibrix library.",
    u"Edit Bibrix Addin preference.",
    u"Arrange windows position for working with Bibrix.",
    u"Open Bibrix help.",
    u"Format document with selected style.",
    u"Browse and select a style to format document.",
    u"Format using current style.",
    u"Find duplicate papers."};

namespace {

// The enumeration's value names, as the settings store hot-key commands.
constexpr std::array<WideStringView, kAddinCommandCount + 1> kValueNames = {
    u"nacRunQZ",        u"nacSearch",     u"nacInsert",    u"nacInsertComment",
    u"nacInsertNote",   u"nacFormat",     u"nacEdit",      u"nacLocateBib",
    u"nacLocate",       u"nacUnformat",   u"nacRemoveFields", u"nacUpdate",
    u"nacPref",         u"nacWindows",    u"nacHelp",      u"nacStyleMenu",
    u"nacSelStyle",     u"nacQuickFormat", u"nacFindDuplicate", u"nacUnknown"};

bool IsLower(::qz::WideChar c) noexcept { return c >= u'a' && c <= u'z'; }

// Gives 3 for "nacRunQZ", 0 for "Windows" and the full length for text wholly in lower case.
size_t LowerRun(WideStringView text) noexcept {
  size_t n = 0;
  while (n < text.size() && IsLower(text[n])) ++n;
  return n;
}

// The lower-case run at the start of the first value name, worked out once.
WideStringView ValuePrefix() {
  // Only the first name is measured, so all value names must begin with the same prefix, here
  // "nac".
  static const WideStringView prefix = kValueNames[0].substr(0, LowerRun(kValueNames[0]));
  return prefix;
}

}  // namespace

void TAddinCommand::Parse(WideStringView identifier) {
  Id = WideString(identifier);
  // The length test keeps substr from throwing on identifiers shorter than four characters. For
  // "QZW.InsertCitation.x.y" the rest is "InsertCitation.x.y", the point is at 14, and the
  // parameter becomes "x.y".
  const WideStringView rest = identifier.size() > 4 ? identifier.substr(4) : WideStringView();
  const size_t point = rest.find(u'.');
  const WideStringView name = rest.substr(0, point);
  Param = point == WideStringView::npos ? WideString() : WideString(rest.substr(point + 1));
  // Reset first, so that an object parsed a second time does not keep its earlier code when no
  // name matches.
  Code = nacUnknown;
  for (int i = 0; i < kAddinCommandCount; ++i) {
    if (AddinCommandNames[i] == name) {
      Code = static_cast<TAddinCommandCode>(i);
      break;
    }
  }
}

WideString CommandCodeToName(TAddinCommandCode code) {
  // The table has one entry more than there are commands, so nacUnknown gives "Unknown"; a code
  // beyond it makes at() throw.
  const WideStringView value = kValueNames.at(code);
  return WideString(value.substr(ValuePrefix().size()));
}

TAddinCommandCode CommandNameToCode(WideStringView name) {
  // "nacWindows" and "Windows" both become "Windows" and are looked up as "nacWindows"; a bare
  // "nac" leaves nothing and is unknown.
  const WideStringView bare = name.substr(LowerRun(name));
  if (bare.empty()) return nacUnknown;
  const WideString full = WideString(ValuePrefix()) + WideString(bare);
  // The loop stops before the last entry, so the name "Unknown" is never matched as a command.
  for (int i = 0; i < kAddinCommandCount; ++i) {
    if (::qz::SameText(kValueNames[i], full)) return static_cast<TAddinCommandCode>(i);
  }
  return nacUnknown;
}

namespace {

WideString ShortcutName(uint8_t ordinal) {
  // The range check keeps at() from throwing inside the settings code and gives an empty name, not
  // "Unknown", for ordinal 19.
  return ordinal < kAddinCommandCount ? CommandCodeToName(static_cast<TAddinCommandCode>(ordinal))
                                      : WideString();
}

// On an unknown name the caller's ordinal is left untouched.
bool ShortcutOrdinal(WideStringView name, uint8_t& ordinal) {
  const TAddinCommandCode code = CommandNameToCode(name);
  if (code == nacUnknown) return false;
  ordinal = code;
  return true;
}

}  // namespace

const ::qz::TShortcutCommandNaming& ShortcutCommandNaming() noexcept {
  // Static storage lets the returned reference outlive the call.
  static constexpr ::qz::TShortcutCommandNaming naming{&ShortcutName, &ShortcutOrdinal};
  return naming;
}

TAddinCommandCode ShortcutCommand(const ::qz::TQZAShortcut& shortcut) noexcept {
  // The stored ordinal is a plain byte, so it is checked before the cast; 19 and above read as
  // nacUnknown.
  const uint8_t ordinal = shortcut.CmdOrdinal();
  return ordinal < kAddinCommandCount ? static_cast<TAddinCommandCode>(ordinal) : nacUnknown;
}

void SetShortcutCommand(::qz::TQZAShortcut& shortcut, TAddinCommandCode code) noexcept {
  shortcut.SetCmdOrdinal(code);
}

}  // namespace qzw::wa::pub
