/*
 * Turns script lines into clicks, menus and listings on the add-ins' ribbons, by one of two paths.
 * With a web host set, RunWeb calls its ribbon callbacks by name and addresses menu entries by
 * index; otherwise Run finds the TWordRibbonHost that has the control and addresses entries by ID.
 * On the second path menu must come before pick, because it records the host that pick then uses.
 * Unknown controls and entries out of range are reported as exceptions.
 */
#include "apps/qzword/QZWordRibbon.h"

#include <ostream>

#include "foundation/encoding/QZXIconv.h"
#include "hosts/UserInterface.h"
#include "webhost/pub/QZW.WA.Pub.Consts.h"

namespace qz::apps::qzword {

using namespace qz::hosts;
using namespace qz::hosts::word;

namespace {

constexpr const char* kHelp =
    "  controls             the add-ins' ribbon controls with their labels\n"
    "  click ID             a click on a ribbon control\n"
    "  menu ID | pick ID    a dynamic menu opened (its entries listed), an entry picked\n";

constexpr const char* kWebHelp =
    "  ribbon ID...         each control's label and whether it is enabled\n"
    "  menu ID | pick ID N  the style menu's entries by index, entry N clicked\n";

// A label as a menu shows it.
std::string MenuLabel(WideStringView label) { return U8(PlainCaption(label)); }

WideString UnknownControl(const WideString& id) {
  return u"Unknown ribbon control " + id + u" (\"controls\" lists them)";
}

// The style menu lists the recently used styles, none before a first style was chosen.
WideString NoEntries(const WideString& id) {
  return id + u" has no entries: no style has been used yet (\"click " +
         WideString(qzw::wa::pub::kCommandIdPrefix) + u"StyleMenuMore\" chooses one)";
}

}  // namespace

TQZWordRibbon::TQZWordRibbon(std::ostream& out) : FOut(out) {}

const char* TQZWordRibbon::Help() { return kHelp; }
const char* TQZWordRibbon::WebHelp() { return kWebHelp; }

// Takes ownership of the host. The order of adding is also the order in which RibbonOf searches.
void TQZWordRibbon::AddAddin(std::unique_ptr<TWordRibbonHost> host) {
  FHosts.push_back(std::move(host));
}

// Once a host is set here, the commands go to it before the ribbons in FHosts.
void TQZWordRibbon::SetWebHost(std::shared_ptr<IDispatchObject> host) {
  FWebHost = std::move(host);
}

void TQZWordRibbon::DocumentsChanged() {
  // The word processor tells its ribbon front end when the active document changes (made,
  // opened, closed): the web host drops the models of the documents that are gone.
  if (FWebHost) OleInvoke(*FWebHost, u"OnDocumentChanged");
}

void TQZWordRibbon::Disconnect() {
  // The hosts are told of the shutdown while they all still exist. FMenuHost points at a host that
  // FHosts owns, so it is cleared before the list destroys them.
  for (auto& host : FHosts) host->Disconnect(ext_dm_HostShutdown);
  FMenuHost = nullptr;
  FWebHost.reset();
  FHosts.clear();
}

// The first host that knows the ID wins, and an unknown ID throws, so callers need no null check.
// The reference holds until Disconnect clears the list.
TWordRibbonHost& TQZWordRibbon::RibbonOf(const WideString& id) {
  for (auto& host : FHosts) {
    if (host->FindControl(id)) return *host;
  }
  throw EArgumentError(UnknownControl(id));
}

std::vector<WideString> TQZWordRibbon::WebControls() {
  std::vector<WideString> ids;
  for (const WideStringView name : qzw::wa::pub::AddinCommandNames) {
    ids.push_back(WideString(qzw::wa::pub::kCommandIdPrefix) + WideString(name));
  }
  return ids;
}

// Accepts an ID when the command table knows it or, failing that, when the host has a label for
// it. The host is asked just in the second case, so a known command passes even if its label is
// empty. FWebHost must be set.
void TQZWordRibbon::RequireWebControl(const WideString& id) {
  if (qzw::wa::pub::TAddinCommand::Of(id).Code == qzw::wa::pub::nacUnknown &&
      OleInvoke(*FWebHost, u"OnGetLabel", {TVariant(id)}).AsString().empty()) {
    throw EArgumentError(UnknownControl(id));
  }
}

// Needs FWebHost, which Run checks before the call. False means that the command is not handled
// here.
bool TQZWordRibbon::RunWeb(const TQZWordLine& line) {
  const std::string& command = line.Command;
  const WideString arg = UTF8ToWide(line.Rest);
  if (command == "click") {
    RequireWebControl(arg);
    OleInvoke(*FWebHost, u"OnButtonClicked", {TVariant(arg)});
  } else if (command == "controls") {
    line.NoWords();
    for (const WideString& id : WebControls()) {
      FOut << U8(id) << "  "
           << MenuLabel(OleInvoke(*FWebHost, u"OnGetLabel", {TVariant(id)}).AsString()) << "\n";
    }
  } else if (command == "ribbon") {
    // Each ID is checked as its turn comes: if the second of three is unknown, the first one's
    // line is already printed when the exception leaves.
    for (const std::string& id : line.Words()) {
      RequireWebControl(UTF8ToWide(id));
      const TVariant wid(UTF8ToWide(id));
      FOut << id << ": " << MenuLabel(OleInvoke(*FWebHost, u"OnGetLabel", {wid}).AsString())
           << (OleInvoke(*FWebHost, u"OnGetEnabled", {wid}).AsBoolean() ? "" : " (disabled)")
           << "\n";
    }
  } else if (command == "menu") {
    RequireWebControl(arg);
    const TVariant id(arg);
    const int32_t count = OleInvoke(*FWebHost, u"OnGetItemCount", {id}).AsInteger();
    const int32_t current = OleInvoke(*FWebHost, u"OnGetItemIndex", {id}).AsInteger();
    // An empty menu is a normal answer here and the loop prints nothing, whereas pick treats the
    // same state as an error.
    if (count <= 0) FOut << U8(NoEntries(arg)) << "\n";
    for (int32_t i = 0; i < count; ++i) {
      // The star marks the host's current index: with three entries and index 1, the second line
      // starts with it. An index outside the range marks none. The numbers start at 0 and are the
      // ones pick expects.
      FOut << (i == current ? "* " : "  ") << i << "  "
           << U8(OleInvoke(*FWebHost, u"OnGetItemLabel", {id, TVariant(i)}).AsString()) << "\n";
    }
  } else if (command == "pick") {
    const auto w = line.Words();
    if (w.size() != 2) throw EArgumentError(u"pick takes a menu's ID and an entry's number N");
    const WideString id = UTF8ToWide(w[0]);
    RequireWebControl(id);
    const int32_t entry = NumberOf(w[1], u"pick takes the number of a menu's entry");
    // A gallery offers only its entries to click.
    const int32_t count = OleInvoke(*FWebHost, u"OnGetItemCount", {TVariant(id)}).AsInteger();
    // Must precede the range check, whose message would otherwise read "0 to -1" for an empty
    // menu.
    if (count <= 0) throw EArgumentError(NoEntries(id));
    // With three entries, 0 to 2 pass and 3 is refused, before the host sees the number.
    if (entry < 0 || entry >= count) {
      throw EArgumentError(id + u" has no entry " + IntToStr(entry) + u": its entries are 0 to " +
                           IntToStr(count - 1) + u" (\"menu " + id + u"\" lists them)");
    }
    OleInvoke(*FWebHost, u"OnItemClicked", {TVariant(id), TVariant(entry)});
  } else {
    return false;
  }
  return true;
}

bool TQZWordRibbon::Run(const TQZWordLine& line) {
  // RunWeb handles click, controls, menu and pick itself, so the branches below serve sessions
  // without a web host. There "ribbon" is no command and ends in false.
  if (FWebHost && RunWeb(line)) return true;
  const std::string& command = line.Command;
  const WideString arg = UTF8ToWide(line.Rest);
  if (command == "click") {
    RibbonOf(arg).Click(arg);
  } else if (command == "controls") {
    line.NoWords();
    for (auto& host : FHosts) {
      for (const TRibbonControlInfo& control : host->Controls()) {
        WideString label = control.Attribute(u"label");
        const WideString getLabel = control.Attribute(u"getLabel");
        // A fixed label takes precedence; the add-in's getLabel callback is called, with an object
        // made for this control, when the fixed one is empty. If both are missing, the line shows
        // just ID and kind.
        if (label.empty() && !getLabel.empty()) {
          label = host->CallBack(getLabel, {TVariant(CreateRibbonControl(control.Id))}, true)
                      .AsString();
        }
        FOut << U8(control.Id) << "  " << U8(control.Kind)
             << (label.empty() ? "" : "  " + MenuLabel(label)) << "\n";
      }
    }
  } else if (command == "menu") {
    TWordRibbonHost& host = RibbonOf(arg);
    // Remembered for pick, which names an entry but not its menu. Opening another menu replaces
    // it.
    FMenuHost = &host;
    for (const auto& entry : host.OpenMenu(arg)) {
      // Entries of another kind are left out of the listing.
      if (entry.Kind == u"button") {
        FOut << "  " << U8(entry.Id) << "  " << MenuLabel(entry.Label) << "\n";
      }
    }
  } else if (command == "pick") {
    if (!FMenuHost) throw EArgumentError(u"No menu is open: \"menu ID\" opens one");
    // FMenuHost stays set afterwards, so a further pick goes to the same host without a new menu
    // line.
    FMenuHost->ClickMenuItem(arg);
  } else {
    return false;
  }
  return true;
}

}  // namespace qz::apps::qzword
