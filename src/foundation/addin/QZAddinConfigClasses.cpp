/*
 * Reads and writes the settings objects: the system settings, the add-in user's settings with
 * their hot keys, and the authors for paper templates. Most values travel as published properties;
 * the system settings also unpack three packed texts into lists after loading and pack them before
 * saving, and the user settings handle their hot keys by hand. Saving user settings is a merge:
 * under a lock the file is read again, the changes made here since the last snapshot, FOnDisk, are
 * laid over it, and the result is written. So a snapshot must follow each load and save, or the
 * next merge would mistake which side changed a setting.
 */
#include "foundation/addin/QZAddinConfigClasses.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/QZProcessObject.h"
#include "base/QZScopeGuard.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

namespace {

// The platform's window-text colour.
constexpr int32_t kWindowTextColor = -16777208;

// ----- list texts -------------------------------------------------------------------------------

// Lines of a text split at CR LF, CR or LF; a final line break starts no further line.
std::vector<WideString> TextToLines(WideStringView text) {
  // An empty text gives no lines, while an empty line between two breaks is kept: a CR LF CR LF b
  // gives a, an empty line and b.
  std::vector<WideString> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t start = p;
    while (p < text.size() && text[p] != u'\r' && text[p] != u'\n') ++p;
    lines.emplace_back(text.substr(start, p - start));
    // CR and LF are skipped one after the other, so the pair counts as a single break.
    if (p < text.size() && text[p] == u'\r') ++p;
    if (p < text.size() && text[p] == u'\n') ++p;
  }
  return lines;
}

// Every line followed by CR LF.
WideString LinesToText(const std::vector<WideString>& lines) {
  WideString text;
  for (const WideString& line : lines) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

// NUL is left out, since for CommaTextToList it ends the text and does not separate entries.
bool IsBlankOrControl(WideChar c) noexcept { return c >= 1 && c <= u' '; }

// The comma text of a list: entries joined by ","; an entry holding a blank, a control
// character, a double quote or a comma is put in double quotes with its quotes doubled.
WideString ListToCommaText(const std::vector<WideString>& list) {
  // One empty entry needs the pair of quotes: written as nothing, it would read back as a list
  // without entries.
  if (list.size() == 1 && list[0].empty()) return u"\"\"";
  WideString text;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += u',';
    const WideString& s = list[i];
    // Blanks need quoting as well as commas, because CommaTextToList also separates entries at
    // blanks.
    const bool quote = std::any_of(s.begin(), s.end(),
                                   [](WideChar c) { return c <= u' ' || c == u'"' || c == u','; });
    if (!quote) {
      text += s;
      continue;
    }
    text += u'"';
    for (WideChar c : s) {
      text += c;
      // A quote inside an entry is written twice, so a"b becomes "a""b" and the reader can tell it
      // from the closing one.
      if (c == u'"') text += u'"';
    }
    text += u'"';
  }
  return text;
}

// Reads a comma text back: entries separated by "," or blanks, an entry in double quotes may
// hold both (a doubled quote stands for one), and a "," at the very end adds an empty entry.
// The text ends at its end or at a NUL.
std::vector<WideString> CommaTextToList(WideStringView text) {
  if (const size_t nul = text.find(u'\0'); nul != WideStringView::npos) text = text.substr(0, nul);
  std::vector<WideString> list;
  size_t p = 0;
  const auto skipBlanks = [&] {
    while (p < text.size() && IsBlankOrControl(text[p])) ++p;
  };
  skipBlanks();
  while (p < text.size()) {
    WideString s;
    if (text[p] == u'"') {
      ++p;
      // Runs to the closing quote, or to the end of the text if none comes.
      while (p < text.size()) {
        if (text[p] == u'"') {
          ++p;
          // A second quote right after the first is part of the entry: it falls through and is
          // added once. Anything else means the entry has ended.
          if (p >= text.size() || text[p] != u'"') break;
        }
        s += text[p++];
      }
    } else {
      // Standing on a comma, this takes no characters, so a,,b yields an empty entry in the
      // middle.
      const size_t start = p;
      while (p < text.size() && text[p] > u' ' && text[p] != u',') ++p;
      s.assign(text.substr(start, p - start));
    }
    list.push_back(std::move(s));
    skipBlanks();
    if (p < text.size() && text[p] == u',') {
      // The loop ends with the text, so the empty entry after a last comma must be added here:
      // "a," gives a and an empty one.
      if (p + 1 >= text.size()) list.emplace_back();
      do {
        ++p;
      } while (p < text.size() && IsBlankOrControl(text[p]));
    }
  }
  return list;
}

// ----- process-wide objects ---------------------------------------------------------------------

// Only a loaded object is kept: after a failure the next call reads the file again instead of
// handing out settings that were never read.
constinit TProcessObject<TQZConfigSys> gSysConfig([] {
  auto config = std::make_unique<TQZConfigSys>();
  config->Load();
  // Throwing here keeps the half-made object from being returned and stored.
  if (!config->LoadSuccess()) RaiseConfigFileBroken<Exception>(config->DefaultFileName());
  return config;
});

// No loading function is passed for these two, unlike gSysConfig.
constinit TProcessObject<TQZConfigAddinUser> gAddinUserConfig;
constinit TProcessObject<TQZConfigTemplateInfo> gTemplateInfoConfig;

// The value with its first CR LF turned into one blank.
WideString FirstLineBreakToBlank(WideStringView value) {
  WideString s(value);
  // Later line breaks stay: A CR LF B CR LF C becomes "A B" CR LF C.
  if (const size_t p = s.find(u"\r\n"); p != WideString::npos) s.replace(p, 2, u" ");
  return s;
}

}  // namespace

// ----- TQZConfigSys ---------------------------------------------------------------------------

QZ_PUBLISH(
    TQZConfigSys, QZ_PROP(CfgFilesRevision, FCfgFilesRevision, 0), QZ_PROP(ExRptCGI, FExRptCGI),
    QZ_PROP(ExRptReciever, FExRptReciever), QZ_PROP(ExRptSenderAddr, FExRptSenderAddr),
    QZ_PROP(ExRptSenderUser, FExRptSenderUser),
    QZ_PROP(ExRptSenderPass, FExRptSenderPass).StoredIf<&TQZConfigSys::IsExRptSenderPassStored>(),
    QZ_PROP(ExRptSenderSmtp, FExRptSenderSmtp), QZ_PROP(HelpFile, FHelpFile),
    QZ_PROP(LangCode, FLangCode), QZ_PROP(LocaleID, FLocaleID),
    QZ_PROP(URLCfgFileUpdate, FURLCfgFileUpdate),
    QZ_PROP(URLCfgFileUpdateCGI, FURLCfgFileUpdateCGI), QZ_PROP(URLForum, FURLForum),
    QZ_PROP(URLLatestVerInfo, FURLLatestVerInfo), QZ_PROP(URLOnlineHelp, FURLOnlineHelp),
    QZ_PROP(URLUXErrorReportConn, FURLUXErrorReportConn), QZ_PROP(URLWebsite, FURLWebsite),
    QZ_PROP(URLGetTimestamp, FURLGetTimestamp), QZ_PROP(URLDownloadupdate, FURLDownloadupdate),
    QZ_PROP(URLPaperReview, FURLPaperReview), QZ_PROP(URLParticiple, FURLParticiple),
    Published<&TQZConfigSys::FFrequentlyRefTypeText>(u"_FrequentlyRefType"),
    Published<&TQZConfigSys::FFileExtAndFilterNameMapsText>(u"_FileExtAndFilterNameMaps"),
    Published<&TQZConfigSys::FServersAvailableText>(u"_ServersAvailable"),
    QZ_PROP(NaviUrl, FNaviUrl), QZ_PROP(URLUpgrade, FURLUpgrade),
    QZ_PROP(URLUpgrade2, FURLUpgrade2), QZ_PROP(URLWordAddinHelp, FURLWordAddinHelp),
    QZ_PROP(URLWordAddinFindDup, FURLWordAddinFindDup));

TQZConfigSys::TQZConfigSys() = default;

WideString TQZConfigSys::GetRootName() const { return u"QZSys"; }

WideString TQZConfigSys::DefaultFileName() const { return GetConfigFileName(u"SysConfig.dat"); }

void TQZConfigSys::LoadFromFile(const WideString& fileName) {
  TQZCustomConfig::LoadFromFile(fileName);
  // Remembered only after a successful load, since SaveToFile uses this name to decide whether the
  // password may be written.
  if (LoadSuccess()) FPassSourceFile = fileName;
}

void TQZConfigSys::SaveToFile(const WideString& fileName) {
  // The password goes back only where it came from: the file it was read from, or the
  // settings' own file when the main application's side writes it.
  FWritePass =
      fileName == DefaultFileName() || (!FPassSourceFile.empty() && fileName == FPassSourceFile);
  // The permission holds for this one save and is withdrawn even when writing throws.
  auto saved = OnScopeExit([this] { FWritePass = false; });
  TQZCustomConfig::SaveToFile(fileName);
}

// The base class goes first; then the packed texts are split, each in its own format: lines, comma
// text, and plain commas. Callers see changes to the texts in the lists only after this has run.
void TQZConfigSys::AfterLoad() {
  TQZCustomConfig::AfterLoad();
  FFileExtAndFilterNameMaps = TextToLines(Trim(FFileExtAndFilterNameMapsText));
  FServersAvailable = CommaTextToList(Trim(FServersAvailableText));
  // Commas become line breaks so that the same splitter serves. There is no quoting in this
  // format, so an entry cannot contain a comma.
  FFrequentlyRefType = TextToLines(StringReplaceAll(Trim(FFrequentlyRefTypeText), u",", u"\r\n"));
  // The whole address stands as the root unless a slash is found below.
  FURLWebsiteRoot = FURLWebsite;
  if (const size_t dot = FURLWebsite.find(u'.'); dot != WideString::npos) {
    // Searching from the first dot passes over the two slashes after the scheme. The root then
    // reaches up to and including the first slash after the host name.
    if (const size_t slash = FURLWebsite.find(u'/', dot + 1); slash != WideString::npos) {
      FURLWebsiteRoot = FURLWebsite.substr(0, slash + 1);
    }
  }
}

// The reverse of AfterLoad: the lists are the truth and overwrite the texts, so a text changed
// directly is lost here.
void TQZConfigSys::BeforeSave() {
  FFileExtAndFilterNameMapsText = LinesToText(FFileExtAndFilterNameMaps);
  FServersAvailableText = ListToCommaText(FServersAvailable);
  // Leaves a comma at the end, as in "A,B,". That adds no entry on loading, because TextToLines
  // starts no line after a final break.
  FFrequentlyRefTypeText = StringReplaceAll(LinesToText(FFrequentlyRefType), u"\r\n", u",");
  TQZCustomConfig::BeforeSave();
}

// Throws if the system settings cannot be loaded; see gSysConfig.
TQZConfigSys& SysConfig() { return gSysConfig.Get(); }

// ----- hot keys -------------------------------------------------------------------------------

QZ_PUBLISH(TQZAShortcut, QZ_PROP(Cmd, FCmd), QZ_PROP(Hotkey, FHotkey));

void TQZAShortcut::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TQZAShortcut*>(&source)) {
    FCmd = other->FCmd;
    FHotkey = other->FHotkey;
    return;
  }
  // An object of another class is left to the base class to deal with.
  TCollectionItem::Assign(source);
}

// The collection publishes nothing itself; TQZConfigAddinUser reads and writes its items under
// ShortCutKeys.
QZ_PUBLISH(TQZAShortcuts);

// Copies into the item already at that place; the item is not replaced, so references to it stay
// valid.
void TQZAShortcuts::SetItems(int index, const TQZAShortcut& value) { Items(index).Assign(value); }

bool TQZAShortcuts::CommandExists(TQZAddinCommand cmd) const noexcept {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i).Cmd() == cmd) return true;
  }
  return false;
}

bool TQZAShortcuts::KeyExists(uint16_t hotkey) const noexcept {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i).Hotkey() == hotkey) return true;
  }
  return false;
}

// ----- TQZConfigAddinUser ---------------------------------------------------------------------

QZ_PUBLISH(TQZConfigAddinUser, QZ_PROP(AutoClose, FAutoClose, false),
           QZ_PROP(AutoStart, FAutoStart, false), QZ_PROP(IncTextFrames, FIncTextFrames, false),
           QZ_PROP_RW(KeyBinding, FKeyBinding, SetKeyBinding, true),
           QZ_PROP_RW(LiveFormat, FLiveFormat, SetLiveFormat, true),
           QZ_PROP(RecentStyles, FRecentStyles), QZ_PROP(StyleName, FStyleName),
           QZ_PROP(SynchronizedFormat, FSynchronizedFormat, false),
           QZ_PROP(UpgradeWhenOpen, FUpgradeWhenOpen, false),
           QZ_PROP(StartingNumber, FStartingNumber, 1),
           QZ_PROP(TemplateColor, FTemplateColor, kWindowTextColor),
           QZ_PROP(SecondTemplateColor, FSecondTemplateColor, kWindowTextColor),
           QZ_PROP(GenerateReport, FGenerateReport, true));

namespace {

WideString ClassicCommandName(uint8_t ordinal) {
  return CommandName(static_cast<TQZAddinCommand>(ordinal));
}

// Returns false for an unknown name and leaves ordinal alone, which makes loading drop that hot
// key.
bool ClassicCommandOrdinal(WideStringView name, uint8_t& ordinal) {
  TQZAddinCommand cmd = NoAddinCommand();
  if (!CommandFromName(name, cmd)) return false;
  ordinal = cmd;
  return true;
}

}  // namespace

// The table is static, so the returned reference holds for the life of the process.
const TShortcutCommandNaming& ClassicShortcutCommandNaming() noexcept {
  static constexpr TShortcutCommandNaming naming{&ClassicCommandName, &ClassicCommandOrdinal};
  return naming;
}

// Both colours start at the same value that is published as their default above; the two places
// must change together.
TQZConfigAddinUser::TQZConfigAddinUser()
    : FTemplateColor(kWindowTextColor),
      FSecondTemplateColor(kWindowTextColor),
      FShortcutNaming(ClassicShortcutCommandNaming()) {}

// Both functions are required, because loading calls one and saving the other without a test for
// null. The naming must be set before loading, since it decides which commands are recognized.
void TQZConfigAddinUser::SetShortcutNaming(const TShortcutCommandNaming& naming) {
  QZ_CHECK(naming.Name != nullptr && naming.Ordinal != nullptr);
  FShortcutNaming = naming;
}

WideString TQZConfigAddinUser::GetRootName() const { return u"QZAddinUser"; }

// The file last loaded or saved; empty until then, a case that Change handles.
WideString TQZConfigAddinUser::DefaultFileName() const { return FConfigFileName; }

void TQZConfigAddinUser::LoadFromFile(const WideString& fileName) {
  TQZCustomConfig::LoadFromFile(fileName);
  FConfigFileName = fileName;
  // The snapshot is what this object would write, not the text of the file. Later comparisons thus
  // see only changed values, not differences in layout.
  FOnDisk = XmlSaveToWideString(*SettingsXml());
}

void TQZConfigAddinUser::SaveToFile(const WideString& fileName) { ChangeFile(fileName, nullptr); }

// Brings the settings up to date with the file, applies change to them if there is one, and saves.
// Both a plain save and Change end up here, so the merge cannot be bypassed through either.
void TQZConfigAddinUser::ChangeFile(const WideString& fileName, const TChange& change) {
  // Held from reading to writing, so that another holder of the same lock cannot save in between
  // and have its changes overwritten.
  const TFileChangeLock lock(fileName);
  TQZConfigAddinUser onDisk;
  onDisk.SetShortcutNaming(FShortcutNaming);
  bool read = false;
  try {
    // The base version is called by name: this helper needs the values, not a snapshot or file
    // name of its own.
    onDisk.TQZCustomConfig::LoadFromFile(fileName);
    read = onDisk.LoadSuccess();
  } catch (const Exception&) {
    // Not readable: written over with this process's settings, as a save always wrote them.
  }
  // Without a snapshot there is no telling what was changed here, so nothing is merged and the
  // settings of this object are written whole.
  if (read && !FOnDisk.empty()) TakeChangesOver(onDisk);
  // Runs after the merge, so the change sees the newest values from the file and has the last
  // word.
  if (change) change(*this);
  // Must be the base version: this class's own SaveToFile would come straight back here.
  TQZCustomConfig::SaveToFile(fileName);
  FConfigFileName = fileName;
  // After a failed save the file still holds what was read: this process's changes stay
  // changes for the next save.
  if (SaveSuccess()) {
    FOnDisk = XmlSaveToWideString(*SettingsXml());
  } else if (read) {
    // The merge already took over the file's values, so the file as read becomes the new base and
    // only real differences from it count as changes next time.
    FOnDisk = XmlSaveToWideString(*onDisk.SettingsXml());
  }
}

// Prefers the name in FileName and falls back to DefaultFileName. With neither, the change is made
// in memory only and nothing is written.
void TQZConfigAddinUser::Change(const TChange& change) {
  const WideString name = !FileName().empty() ? FileName() : DefaultFileName();
  if (name.empty()) {
    if (change) change(*this);
    return;
  }
  ChangeFile(name, change);
}

// The class element is the first child of the root; the merge below relies on this layout.
std::unique_ptr<TNativeXml> TQZConfigAddinUser::SettingsXml() {
  std::unique_ptr<TNativeXml> doc = CreateXmlDocument(GetRootName());
  SaveToNode(doc->Root());
  return doc;
}

namespace {

// The elements of a settings object's class element as text, by name: equal texts are equal
// settings, since one writer wrote them all.
std::map<std::string, std::string, std::less<>> SettingTexts(TXmlNode classElement) {
  std::map<std::string, std::string, std::less<>> texts;
  for (TXmlNode child = classElement.FirstElement(); child; child = child.NextElement()) {
    std::ostringstream text;
    // Printed without indentation, so the text depends only on the content and not on the depth of
    // the element.
    child.Handle().print(text, "", pugi::format_raw);
    texts[std::string(child.Name())] = text.str();
  }
  return texts;
}

// The hot key of each command; of two for one command the later counts, as the dialog reads.
std::map<uint8_t, uint16_t> HotKeysByCommand(const TQZAShortcuts& shortcuts) {
  std::map<uint8_t, uint16_t> keys;
  for (int i = 0; i < shortcuts.Count(); ++i) {
    // Assigning, not inserting, is what lets the later of two entries win.
    keys[shortcuts.Items(i).CmdOrdinal()] = shortcuts.Items(i).Hotkey();
  }
  return keys;
}

// 0 stands for "no hot key", the same meaning it has when loading and saving.
uint16_t HotKeyOf(const std::map<uint8_t, uint16_t>& keys, uint8_t command) {
  const auto it = keys.find(command);
  return it == keys.end() ? 0 : it->second;
}

}  // namespace

// A three-way merge with FOnDisk as the common base. A setting that is the same here as in the
// base takes the file's value; one that differs was changed here and wins. If the style name was A
// in the base and is A here but B in the file, B is kept; had it been set to C here, C would be
// written.
void TQZConfigAddinUser::TakeChangesOver(TQZConfigAddinUser& onDisk) {
  TQZConfigAddinUser read;
  // The snapshot was written with this naming, so its commands can be read back only with the same
  // one.
  read.SetShortcutNaming(FShortcutNaming);
  {
    const std::unique_ptr<TNativeXml> doc = CreateXmlDocument(GetRootName());
    XmlLoadFromWideString(*doc, FOnDisk);
    read.LoadFromNode(doc->Root());
  }
  // All three sides go through the same writer, so equal settings have equal texts.
  const std::unique_ptr<TNativeXml> mineDoc = SettingsXml();
  const std::unique_ptr<TNativeXml> readDoc = read.SettingsXml();
  const std::unique_ptr<TNativeXml> mergedDoc = onDisk.SettingsXml();
  const TXmlNode mine = mineDoc->Root().FirstElement();
  TXmlNode merged = mergedDoc->Root().FirstElement();
  const auto mineTexts = SettingTexts(mine);
  const auto readTexts = SettingTexts(readDoc->Root().FirstElement());
  // The names of both sides are needed, since a setting may have an element on one side only and
  // that too is a change.
  std::set<std::string, std::less<>> names;
  for (const auto& [name, text] : mineTexts) names.insert(name);
  for (const auto& [name, text] : readTexts) names.insert(name);
  for (const std::string& name : names) {
    // Hot keys are merged command by command below; as one element, a single changed key would
    // override all those in the file.
    if (name == "ShortCutKeys") continue;
    const auto m = mineTexts.find(name);
    const auto r = readTexts.find(name);
    // A missing element compares as empty text, which differs from any real element.
    const std::string_view mineText = m == mineTexts.end() ? std::string_view() : m->second;
    const std::string_view readText = r == readTexts.end() ? std::string_view() : r->second;
    if (mineText == readText) continue;
    // Remove first, then add, so that the element does not appear twice. If this side has none,
    // the removal alone carries the change over.
    if (TXmlNode old = merged.NodeByName(name)) merged.NodeRemove(old);
    if (m != mineTexts.end()) merged.Handle().append_copy(mine.NodeByName(name).Handle());
  }
  // The hot keys in the file's order, those this process changed in its place, the ones it
  // added after them in its own order.
  std::vector<uint8_t> mineOrder;
  std::vector<std::pair<uint8_t, uint16_t>> diskOrder;
  for (int i = 0; i < FShortCutKeys.Count(); ++i) {
    mineOrder.push_back(FShortCutKeys.Items(i).CmdOrdinal());
  }
  for (int i = 0; i < onDisk.FShortCutKeys.Count(); ++i) {
    const TQZAShortcut& shortcut = onDisk.FShortCutKeys.Items(i);
    diskOrder.emplace_back(shortcut.CmdOrdinal(), shortcut.Hotkey());
  }
  // The orders and maps must be complete before LoadFromNode, which clears FShortCutKeys and
  // refills it from the merged document.
  const auto mineKeys = HotKeysByCommand(FShortCutKeys);
  const auto readKeys = HotKeysByCommand(read.FShortCutKeys);
  LoadFromNode(mergedDoc->Root());
  // The keys just loaded are those of the file; the list is built anew from the orders and maps
  // collected above.
  FShortCutKeys.Clear();
  // Commands already entered with this process's key, so that none of them is entered a second
  // time.
  std::set<uint8_t> placed;
  const auto place = [&](uint8_t command, uint16_t key) {
    TQZAShortcut& shortcut = FShortCutKeys.Add();
    shortcut.SetCmdOrdinal(command);
    shortcut.SetHotkey(key);
  };
  for (const auto& [command, key] : diskOrder) {
    const uint16_t mineKey = HotKeyOf(mineKeys, command);
    // Not changed here, so the file's key stands, whatever another process made of it.
    if (mineKey == HotKeyOf(readKeys, command)) {
      place(command, key);
    } else if (mineKey != 0 && placed.insert(command).second) {
      place(command, mineKey);
    }
  }
  for (const uint8_t command : mineOrder) {
    const uint16_t mineKey = HotKeyOf(mineKeys, command);
    // A key that is unchanged here but gone from the file was removed there and must not come
    // back. What remains are keys added here, or changed here while the file dropped them.
    if (mineKey == 0 || mineKey == HotKeyOf(readKeys, command)) continue;
    if (placed.insert(command).second) place(command, mineKey);
  }
}

void TQZConfigAddinUser::SetKeyBinding(bool value) {
  // Only the step from off to on raises the flag; setting true again does nothing, and switching
  // off does not clear it.
  if (value && !FKeyBinding) FKeyBindingPending = true;
  FKeyBinding = value;
}

void TQZConfigAddinUser::SetLiveFormat(bool value) {
  if (value && !FLiveFormat) FLiveFormatPending = true;
  FLiveFormat = value;
}

// The hot keys hang under the class element, so both LoadFromNode and SaveToNode check that it is
// there before they use it.
void TQZConfigAddinUser::CheckClassElement(TXmlNode node) const {
  QZ_CHECK(node.NodeCount() > 0 && XmlNodeIsElement(node.FirstElement(), ClassName()));
}

void TQZConfigAddinUser::LoadFromNode(TXmlNode node) {
  TQZCustomConfig::LoadFromNode(node);
  CheckClassElement(node);
  // Cleared before the search, so a file without ShortCutKeys leaves an empty list and not the old
  // keys.
  FShortCutKeys.Clear();
  const TXmlNode keys = XmlNodeFindChild(node.FirstElement(), u"ShortCutKeys");
  if (!keys) return;
  for (TXmlNode child = keys.FirstElement(); child; child = child.NextElement()) {
    // Added before its content is known and deleted again below if an entry is unusable; the other
    // entries still load.
    TQZAShortcut& item = FShortCutKeys.Add();
    int32_t hotkey = 0;
    uint8_t cmd = 0;
    const TXmlNode hotkeyNode = XmlNodeFindChild(child, u"Hotkey");
    const TXmlNode cmdNode = XmlNodeFindChild(child, u"Cmd");
    // The hot key is tested after the cut to 16 bits, so 65536 counts as 0 and is dropped, as is
    // an unknown command name. The order matters: each node is tested before its value is read.
    const bool keep = child.NodeCount() > 0 && hotkeyNode &&
                      TryStrToInt(XmlNodeGetValue(hotkeyNode), hotkey) &&
                      static_cast<uint16_t>(hotkey) != 0 && cmdNode &&
                      FShortcutNaming.Ordinal(XmlNodeGetValue(cmdNode), cmd);
    if (!keep) {
      FShortCutKeys.Delete(item.Index());
      continue;
    }
    item.SetHotkey(static_cast<uint16_t>(hotkey));
    item.SetCmdOrdinal(cmd);
  }
}

// The base class must write first, because it creates the class element to which the keys are
// added.
void TQZConfigAddinUser::SaveToNode(TXmlNode node) {
  TQZCustomConfig::SaveToNode(node);
  CheckClassElement(node);
  if (FShortCutKeys.Count() == 0) return;
  TXmlNode keys = XmlNodeAddChild(node.FirstElement(), u"ShortCutKeys");
  for (int i = 0; i < FShortCutKeys.Count(); ++i) {
    const TQZAShortcut& item = FShortCutKeys.Items(i);
    // An entry without a key would be dropped on loading anyway.
    if (item.Hotkey() == 0) continue;
    TXmlNode o = XmlNodeAddChild(keys, u"o");
    XmlNodeSetValue(XmlNodeAddChild(o, u"Hotkey"), IntToStr(item.Hotkey()));
    // The command is stored by name through the naming in use, so the file does not depend on the
    // numbers behind the commands.
    XmlNodeSetValue(XmlNodeAddChild(o, u"Cmd"), FShortcutNaming.Name(item.CmdOrdinal()));
  }
}

TQZConfigAddinUser& AddinUserConfig() { return gAddinUserConfig.Get(); }

void MoveStyleToTop(std::vector<WideString>& styles, const WideString& style) {
  const auto it = std::find(styles.begin(), styles.end(), style);
  if (it != styles.end()) {
    // Shifts the styles in front of it back by one and keeps their order: A, B, C with C chosen
    // becomes C, A, B.
    std::rotate(styles.begin(), it, it + 1);
  } else {
    // A style not yet listed is put in front; nothing is cut off at the end, so the list grows by
    // one.
    styles.insert(styles.begin(), style);
  }
}

// ----- authors of paper templates -------------------------------------------------------------

// The file is read into the fields as it stands: the setters' line-break rule is for what the
// user types, and applying it again at every load would eat one more line break each time.
QZ_PUBLISH(TQZTemplateAuthor, QZ_PROP(Address, FAddress), QZ_PROP(Affiliation, FAffiliation),
           QZ_PROP(Degree, FDegree), QZ_PROP(EMail, FEMail), QZ_PROP(Fax, FFax),
           QZ_PROP(FirstName, FFirstName), QZ_PROP(LastName, FLastName),
           QZ_PROP(MidName, FMidName), QZ_PROP(TeleNumber, FTeleNumber), QZ_PROP(Title, FTitle));

// Defines one setter for each text field; each turns the first line break of the value into a
// blank.
#define QZ_AUTHOR_SETTER(Name) \
  void TQZTemplateAuthor::Set##Name(WideStringView value) { F##Name = FirstLineBreakToBlank(value); }
QZ_AUTHOR_SETTER(Address)
QZ_AUTHOR_SETTER(Affiliation)
QZ_AUTHOR_SETTER(Degree)
QZ_AUTHOR_SETTER(EMail)
QZ_AUTHOR_SETTER(Fax)
QZ_AUTHOR_SETTER(FirstName)
QZ_AUTHOR_SETTER(LastName)
QZ_AUTHOR_SETTER(MidName)
QZ_AUTHOR_SETTER(TeleNumber)
QZ_AUTHOR_SETTER(Title)
#undef QZ_AUTHOR_SETTER

void TQZTemplateAuthor::Assign(const TPersistent& source) {
  // Copies the fields directly, not through the setters, which would replace one more line break
  // in every copy.
  if (const auto* other = dynamic_cast<const TQZTemplateAuthor*>(&source)) {
    FAddress = other->FAddress;
    FAffiliation = other->FAffiliation;
    FDegree = other->FDegree;
    FEMail = other->FEMail;
    FFax = other->FFax;
    FFirstName = other->FFirstName;
    FLastName = other->FLastName;
    FMidName = other->FMidName;
    FTeleNumber = other->FTeleNumber;
    FTitle = other->FTitle;
    return;
  }
  TCollectionItem::Assign(source);
}

// The comma is part of the pattern and stays when names are missing: a last name Li alone gives
// "Li,". Trim removes only the blanks at the ends.
WideString TQZTemplateAuthor::DisplayName() const {
  return Trim(Format(u"%s,%s %s", {FLastName, FFirstName, FMidName}));
}

// Without a title the pattern starts with a blank, which Trim takes away.
WideString TQZTemplateAuthor::TitledName() const {
  return Trim(Format(u"%s %s,%s %s", {FTitle, FLastName, FFirstName, FMidName}));
}

QZ_PUBLISH(TQZTemplateAuthors);

QZ_PUBLISH(TQZConfigTemplateInfo, QZ_PROP(TemplateAuthors, FTemplateAuthors));

// The collection exists from the start and belongs to this object, so the published property has a
// target when a file is loaded.
TQZConfigTemplateInfo::TQZConfigTemplateInfo()
    : FTemplateAuthors(std::make_unique<TQZTemplateAuthors>()) {}

WideString TQZConfigTemplateInfo::DefaultFileName() const {
  return GetConfigFileName(u"WDTemplate.dat");
}

TQZConfigTemplateInfo& TemplateInfoConfig() { return gTemplateInfoConfig.Get(); }

}  // namespace qz
