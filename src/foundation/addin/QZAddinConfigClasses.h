// The two settings files that several deliverables share: the system settings that the main
// application writes into "SysConfig.dat" (the add-ins and the report sender only read them),
// and the word-processor add-in's user settings in "WordAddinConfig.dat". Each class has one
// process-wide instance behind its accessor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/addin/QZAddinConsts.h"
#include "foundation/config/QZCustomConfig.h"
#include "foundation/xml/QZXPublished.h"

namespace qz {

// ---------------------------------------------------------------------------------------------
// System settings
// ---------------------------------------------------------------------------------------------

// The addresses and report transport of the installation; none is built in.
class TQZConfigSys : public TQZCustomConfig {
  QZ_PUBLISHED(TQZConfigSys, TQZCustomConfig);

 public:
  TQZConfigSys();

  WideString GetRootName() const override;
  // The configuration folder + "SysConfig.dat".
  WideString DefaultFileName() const override;
  void LoadFromFile(const WideString& fileName) override;
  void SaveToFile(const WideString& fileName) override;

#define QZ_SYS_SETTING(Name)                                  \
  const WideString& Name() const noexcept { return F##Name; } \
  void Set##Name(WideString value) { F##Name = std::move(value); }
  QZ_SYS_SETTING(ExRptCGI)
  QZ_SYS_SETTING(ExRptReciever)
  QZ_SYS_SETTING(ExRptSenderAddr)
  QZ_SYS_SETTING(ExRptSenderUser)
  QZ_SYS_SETTING(ExRptSenderSmtp)
  QZ_SYS_SETTING(HelpFile)
  QZ_SYS_SETTING(LangCode)
  QZ_SYS_SETTING(URLCfgFileUpdate)
  QZ_SYS_SETTING(URLCfgFileUpdateCGI)
  QZ_SYS_SETTING(URLForum)
  QZ_SYS_SETTING(URLLatestVerInfo)
  QZ_SYS_SETTING(URLOnlineHelp)
  QZ_SYS_SETTING(URLUXErrorReportConn)
  QZ_SYS_SETTING(URLWebsite)
  QZ_SYS_SETTING(URLGetTimestamp)
  QZ_SYS_SETTING(URLDownloadupdate)
  QZ_SYS_SETTING(URLPaperReview)
  QZ_SYS_SETTING(URLParticiple)
  QZ_SYS_SETTING(NaviUrl)
  QZ_SYS_SETTING(URLUpgrade)
  QZ_SYS_SETTING(URLUpgrade2)
  QZ_SYS_SETTING(URLWordAddinHelp)
  QZ_SYS_SETTING(URLWordAddinFindDup)
#undef QZ_SYS_SETTING

  // The report sender's mail password. It is the main application's setting: it is written back
  // only into the file it was read from (or the settings' own file), and never into a message.
  const WideString& ExRptSenderPass() const noexcept { return FExRptSenderPass; }
  void SetExRptSenderPass(WideString value) { FExRptSenderPass = std::move(value); }

  int32_t CfgFilesRevision() const noexcept { return FCfgFilesRevision; }
  void SetCfgFilesRevision(int32_t value) noexcept { FCfgFilesRevision = value; }
  int32_t LocaleID() const noexcept { return FLocaleID; }
  void SetLocaleID(int32_t value) noexcept { FLocaleID = value; }

  // Filled from their stored texts after every load, and stored back before every save.
  std::vector<WideString>& FileExtAndFilterNameMaps() noexcept { return FFileExtAndFilterNameMaps; }
  std::vector<WideString>& ServersAvailable() noexcept { return FServersAvailable; }
  std::vector<WideString>& FrequentlyRefType() noexcept { return FFrequentlyRefType; }
  // URLWebsite up to and including the first "/" after its first "."; derived after every load.
  const WideString& URLWebsiteRoot() const noexcept { return FURLWebsiteRoot; }

 protected:
  void AfterLoad() override;
  void BeforeSave() override;

 private:
  bool IsExRptSenderPassStored() const { return FWritePass; }

  int32_t FCfgFilesRevision = 0;
  WideString FExRptCGI;
  WideString FExRptReciever;
  WideString FExRptSenderAddr;
  WideString FExRptSenderUser;
  WideString FExRptSenderPass;
  WideString FExRptSenderSmtp;
  WideString FHelpFile;
  WideString FLangCode;
  int32_t FLocaleID = 1033;
  WideString FURLCfgFileUpdate;
  WideString FURLCfgFileUpdateCGI;
  WideString FURLForum;
  WideString FURLLatestVerInfo;
  WideString FURLOnlineHelp;
  WideString FURLUXErrorReportConn;
  WideString FURLWebsite;
  WideString FURLGetTimestamp;
  WideString FURLDownloadupdate;
  WideString FURLPaperReview;
  WideString FURLParticiple;
  WideString FFrequentlyRefTypeText;
  WideString FFileExtAndFilterNameMapsText;
  WideString FServersAvailableText;
  WideString FNaviUrl;
  WideString FURLUpgrade;
  WideString FURLUpgrade2;
  WideString FURLWordAddinHelp;
  WideString FURLWordAddinFindDup;

  std::vector<WideString> FFileExtAndFilterNameMaps;
  std::vector<WideString> FServersAvailable;
  std::vector<WideString> FFrequentlyRefType;
  WideString FURLWebsiteRoot;

  // The file the password was read from, and whether the save in progress may write it.
  WideString FPassSourceFile;
  bool FWritePass = false;
};

// The system settings of the process, loaded on first use from DefaultFileName. While no load
// has succeeded, every call tries again; a missing or unreadable file raises "Config file
// broken: ... you need to reinstall" naming the file, one that does not decrypt EDecodeFileError.
// A process object: freed at module stop and by ResetProcessObjects().
TQZConfigSys& SysConfig();

// ---------------------------------------------------------------------------------------------
// Add-in user settings
// ---------------------------------------------------------------------------------------------

// One hot key of the add-in: a command and the hot-key code of the Preferences dialog (key code
// plus modifier flags; 0 means none). The command is held as its ordinal in the command
// enumeration of the add-in whose settings hold it (see TShortcutCommandNaming): Cmd reads it
// as the classic add-in's command, CmdOrdinal as it is, for an add-in with commands of its own.
class TQZAShortcut : public TCollectionItem {
  QZ_PUBLISHED(TQZAShortcut, TCollectionItem);

 public:
  using TCollectionItem::TCollectionItem;

  void Assign(const TPersistent& source) override;

  TQZAddinCommand Cmd() const noexcept { return FCmd; }
  void SetCmd(TQZAddinCommand value) noexcept { FCmd = value; }
  uint8_t CmdOrdinal() const noexcept { return FCmd; }
  void SetCmdOrdinal(uint8_t value) noexcept { FCmd = static_cast<TQZAddinCommand>(value); }
  uint16_t Hotkey() const noexcept { return FHotkey; }
  void SetHotkey(uint16_t value) noexcept { FHotkey = value; }

 private:
  TQZAddinCommand FCmd = nacRunQZ;
  uint16_t FHotkey = 0;
};

class TQZAShortcuts : public TCollectionOf<TQZAShortcut> {
  QZ_PUBLISHED(TQZAShortcuts, TCollectionOf<TQZAShortcut>);

 public:
  // Replaces the item at index by a copy of value.
  void SetItems(int index, const TQZAShortcut& value);
  bool CommandExists(TQZAddinCommand cmd) const noexcept;
  bool KeyExists(uint16_t hotkey) const noexcept;
};

// How the settings file names the hot keys' commands: by the value names of the holding
// add-in's command enumeration without their prefix ("Format", "Update"). The two add-ins number
// their commands apart (the web host has Remove Fields after Unformat) but share the names, so
// a file written by one is read right by the other; a name the reader does not know is dropped.
struct TShortcutCommandNaming {
  // The name of an ordinal; empty when it is no command.
  WideString (*Name)(uint8_t ordinal) = nullptr;
  // The ordinal of a name, without regard to letter case; false when it names no command.
  bool (*Ordinal)(WideStringView name, uint8_t& ordinal) = nullptr;
};

// The classic add-in's naming (TQZAddinCommand), the settings' default.
const TShortcutCommandNaming& ClassicShortcutCommandNaming() noexcept;

class TQZConfigAddinUser : public TQZCustomConfig {
  QZ_PUBLISHED(TQZConfigAddinUser, TQZCustomConfig);

 public:
  TQZConfigAddinUser();

  // The naming of the hot keys' commands when the file is read and written; the holder sets its
  // own before it loads. Both functions must be given.
  const TShortcutCommandNaming& ShortcutNaming() const noexcept { return FShortcutNaming; }
  void SetShortcutNaming(const TShortcutCommandNaming& naming);

  WideString GetRootName() const override;
  // The name last given to LoadFromFile or SaveToFile, also when that file did not exist.
  WideString DefaultFileName() const override;
  void LoadFromFile(const WideString& fileName) override;
  // ChangeFile without a change: what this process changed goes into the file as it stands now.
  void SaveToFile(const WideString& fileName) override;

  using TChange = std::function<void(TQZConfigAddinUser& settings)>;
  // Changes the settings in their file as it stands now, not as this process last read it, so
  // that two windows of one user (two processes) keep each other's changes. Under the file's
  // lock across processes (TFileChangeLock) the file is read again, and what this process
  // changed since it last read or saved the file is laid over what the file holds: each
  // setting as a whole, the hot keys command by command. Change, when given, then runs on the
  // result (so a change such as moving a style to the top of the recent styles applies to the
  // list as the file holds it); the result is saved and stays in memory. A file that is missing
  // or cannot be read is written with this process's settings, as any save writes them.
  void ChangeFile(const WideString& fileName, const TChange& change);
  // ChangeFile of the file that Save writes; without one, the change is made in memory alone.
  void Change(const TChange& change);
  // Besides the published settings, the hot keys under "ShortCutKeys" in the class element.
  void LoadFromNode(TXmlNode node) override;
  void SaveToNode(TXmlNode node) override;

  bool AutoClose() const noexcept { return FAutoClose; }
  void SetAutoClose(bool value) noexcept { FAutoClose = value; }
  bool AutoStart() const noexcept { return FAutoStart; }
  void SetAutoStart(bool value) noexcept { FAutoStart = value; }
  bool IncTextFrames() const noexcept { return FIncTextFrames; }
  void SetIncTextFrames(bool value) noexcept { FIncTextFrames = value; }
  // Switching these on (also while a file is read) sets their pending flag, which nothing
  // clears: the change takes effect when the word processor starts again.
  bool KeyBinding() const noexcept { return FKeyBinding; }
  void SetKeyBinding(bool value);
  bool LiveFormat() const noexcept { return FLiveFormat; }
  void SetLiveFormat(bool value);
  bool KeyBindingPending() const noexcept { return FKeyBindingPending; }
  bool LiveFormatPending() const noexcept { return FLiveFormatPending; }
  // Recently used output-style names, most recent first.
  std::vector<WideString>& RecentStyles() noexcept { return FRecentStyles; }
  const std::vector<WideString>& RecentStyles() const noexcept { return FRecentStyles; }
  const WideString& StyleName() const noexcept { return FStyleName; }
  void SetStyleName(WideString value) { FStyleName = std::move(value); }
  bool SynchronizedFormat() const noexcept { return FSynchronizedFormat; }
  void SetSynchronizedFormat(bool value) noexcept { FSynchronizedFormat = value; }
  bool UpgradeWhenOpen() const noexcept { return FUpgradeWhenOpen; }
  void SetUpgradeWhenOpen(bool value) noexcept { FUpgradeWhenOpen = value; }
  int32_t StartingNumber() const noexcept { return FStartingNumber; }
  void SetStartingNumber(int32_t value) noexcept { FStartingNumber = value; }
  int32_t TemplateColor() const noexcept { return FTemplateColor; }
  void SetTemplateColor(int32_t value) noexcept { FTemplateColor = value; }
  int32_t SecondTemplateColor() const noexcept { return FSecondTemplateColor; }
  void SetSecondTemplateColor(int32_t value) noexcept { FSecondTemplateColor = value; }
  // Off for a user without a settings file, on for a file that lacks it (its declared default).
  bool GenerateReport() const noexcept { return FGenerateReport; }
  void SetGenerateReport(bool value) noexcept { FGenerateReport = value; }

  TQZAShortcuts& ShortCutKeys() noexcept { return FShortCutKeys; }
  const TQZAShortcuts& ShortCutKeys() const noexcept { return FShortCutKeys; }

 private:
  void CheckClassElement(TXmlNode node) const;
  // The settings as the file's XML.
  std::unique_ptr<TNativeXml> SettingsXml();
  // Makes this process's changes since the file was last read or saved (FOnDisk), laid over
  // the settings that the file holds now, the settings in memory.
  void TakeChangesOver(TQZConfigAddinUser& onDisk);

  bool FAutoClose = false;
  bool FAutoStart = false;
  bool FIncTextFrames = false;
  bool FKeyBinding = true;
  bool FLiveFormat = true;
  std::vector<WideString> FRecentStyles;
  WideString FStyleName;
  bool FSynchronizedFormat = false;
  bool FUpgradeWhenOpen = false;
  int32_t FStartingNumber = 1;
  // Colours in their signed 32-bit stored form (0x00BBGGRR, or a system colour such as the
  // window-text colour -16777208).
  int32_t FTemplateColor;
  int32_t FSecondTemplateColor;
  bool FGenerateReport = false;

  bool FKeyBindingPending = false;
  bool FLiveFormatPending = false;
  TQZAShortcuts FShortCutKeys;
  WideString FConfigFileName;
  TShortcutCommandNaming FShortcutNaming;
  // The settings as this process last read or saved the file (their XML text); empty before.
  WideString FOnDisk;
};

// The add-in user settings of the process, created on first use and not loaded here (a process
// object).
TQZConfigAddinUser& AddinUserConfig();

// Puts Style first among the recent styles: moved there when the list holds it, inserted there
// otherwise.
void MoveStyleToTop(std::vector<WideString>& styles, const WideString& style);

// ---------------------------------------------------------------------------------------------
// Authors of paper templates
// ---------------------------------------------------------------------------------------------

// One author the paper-template wizard knows. Every setter turns the first CR LF of its value
// into one blank (later ones stay), as the wizard's one-line edits would show it.
class TQZTemplateAuthor : public TCollectionItem {
  QZ_PUBLISHED(TQZTemplateAuthor, TCollectionItem);

 public:
  using TCollectionItem::TCollectionItem;

  void Assign(const TPersistent& source) override;

#define QZ_AUTHOR_PROPERTY(Name)                              \
  const WideString& Name() const noexcept { return F##Name; } \
  void Set##Name(WideStringView value);
  QZ_AUTHOR_PROPERTY(Address)
  QZ_AUTHOR_PROPERTY(Affiliation)
  QZ_AUTHOR_PROPERTY(Degree)
  QZ_AUTHOR_PROPERTY(EMail)
  QZ_AUTHOR_PROPERTY(Fax)
  QZ_AUTHOR_PROPERTY(FirstName)
  QZ_AUTHOR_PROPERTY(LastName)
  QZ_AUTHOR_PROPERTY(MidName)
  QZ_AUTHOR_PROPERTY(TeleNumber)
  QZ_AUTHOR_PROPERTY(Title)
#undef QZ_AUTHOR_PROPERTY

  // "Last,First Mid" (no blank after the comma), trimmed.
  WideString DisplayName() const;
  // "Title Last,First Mid", trimmed.
  WideString TitledName() const;

 private:
  WideString FAddress;
  WideString FAffiliation;
  WideString FDegree;
  WideString FEMail;
  WideString FFax;
  WideString FFirstName;
  WideString FLastName;
  WideString FMidName;
  WideString FTeleNumber;
  WideString FTitle;
};

class TQZTemplateAuthors : public TCollectionOf<TQZTemplateAuthor> {
  QZ_PUBLISHED(TQZTemplateAuthors, TCollectionOf<TQZTemplateAuthor>);
};

// The authors the wizard knows, in "WDTemplate.dat" of the configuration folder (root
// "QZConfig", one "o" element per author). A load empties the collection first, so every author
// object is replaced by a reload: whoever keeps an author across one holds a copy.
class TQZConfigTemplateInfo : public TQZCustomConfig {
  QZ_PUBLISHED(TQZConfigTemplateInfo, TQZCustomConfig);

 public:
  TQZConfigTemplateInfo();

  // The configuration folder + "WDTemplate.dat".
  WideString DefaultFileName() const override;

  TQZTemplateAuthors& TemplateAuthors() const noexcept { return *FTemplateAuthors; }

 private:
  std::unique_ptr<TQZTemplateAuthors> FTemplateAuthors;
};

// The template authors of the process, created on first use and not loaded here (a process
// object).
TQZConfigTemplateInfo& TemplateInfoConfig();

}  // namespace qz
