// The web host's command vocabulary and the kind words of the add-in's fields. A command
// identifier is "QZW.", a command name and optionally "." and a parameter; the names, captions
// and supertips are tables indexed by the command's code. The kind words are the suite's one
// table, so both add-ins write and read the same codes.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/addin/QZAddinConsts.h"

namespace qz {
class TQZAShortcut;
struct TShortcutCommandNaming;
}  // namespace qz

namespace qzw::wa::pub {

using ::qz::TOleFieldPos;
using ::qz::TOleFieldStory;
using ::qz::TOleFieldType;
using ::qz::WideString;
using ::qz::WideStringView;

inline const auto& FieldKinds() noexcept { return ::qz::FieldKinds; }

enum TAddinCommandCode : uint8_t {
  nacRunQZ,
  nacSearch,
  nacInsert,
  nacInsertComment,
  nacInsertNote,
  nacFormat,
  nacEdit,
  nacLocateBib,
  nacLocate,
  nacUnformat,
  nacRemoveFields,
  nacUpdate,
  nacPref,
  nacWindows,
  nacHelp,
  nacStyleMenu,
  nacSelStyle,
  nacQuickFormat,
  nacFindDuplicate,
  nacUnknown
};
inline constexpr int kAddinCommandCount = nacUnknown;

inline constexpr WideStringView kCommandIdPrefix = u"QZW.";

// Indexed by the codes nacRunQZ to nacFindDuplicate; nacUnknown has no entry.
extern const std::array<WideStringView, kAddinCommandCount> AddinCommandNames;
// Ribbon captions: a doubled "&&" is a literal ampersand.
extern const std::array<WideStringView, kAddinCommandCount> AddinCommandCaptions;
// Supertips, translated before use.
extern const std::array<WideStringView, kAddinCommandCount> AddinCommandHints;

// A parsed command identifier.
struct TAddinCommand {
  TAddinCommandCode Code = nacUnknown;
  // The text after the first point that follows the name, further points included.
  WideString Param;
  // The identifier as received.
  WideString Id;

  // The first four characters are dropped unseen; the rest splits at its first point into the
  // name (matched exactly, letter case included) and the parameter.
  void Parse(WideStringView identifier);
  static TAddinCommand Of(WideStringView identifier) {
    TAddinCommand command;
    command.Parse(identifier);
    return command;
  }
};

// The value's name without its lower-case prefix: nacWindows gives "Windows".
WideString CommandCodeToName(TAddinCommandCode code);
// The inverse, without regard to letter case; leading lower-case letters of the name are
// dropped first. An empty or unknown name gives nacUnknown.
TAddinCommandCode CommandNameToCode(WideStringView name);

// The user settings of the web host name the hot keys' commands by these value names
// (CommandCodeToName when saving, CommandNameToCode when loading), and hold each hot key's
// command as its code here.
const ::qz::TShortcutCommandNaming& ShortcutCommandNaming() noexcept;
// A hot key's command in settings named so; nacUnknown for an ordinal that is no command.
TAddinCommandCode ShortcutCommand(const ::qz::TQZAShortcut& shortcut) noexcept;
void SetShortcutCommand(::qz::TQZAShortcut& shortcut, TAddinCommandCode code) noexcept;

}  // namespace qzw::wa::pub
