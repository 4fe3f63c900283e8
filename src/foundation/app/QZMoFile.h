// Translation catalogues: the reader of GNU gettext MO catalogues, the system's choice of where a
// catalogue comes from (a resource of the running module first, then the disk), and the small
// translation pack around them (languages, text domains, the fallback folder of domain
// catalogues) through which Translate() and the field-name translation go.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/QZProcessObject.h"
#include "base/QZXBase.h"
#include "foundation/text/WideStrings.h"

namespace qz {

// The name of the default text domain, which Translate() uses.
inline constexpr char16_t kDefaultTextDomain[] = u"default";

// A MO catalogue in memory. Originals and translations are UTF-8; originals are sorted, and a
// lookup is a binary search over them. Every offset of the catalogue is checked when it is read
// in, so a damaged file is refused instead of read out of bounds.
class TMoFile {
 public:
  // Reads Size bytes of the file from Offset (Size 0: to the end of the file). A file that cannot
  // be opened raises EFOpenError; one that is no catalogue raises EInOutError "This file is not a
  // valid GNU gettext mo file: " + FileName.
  TMoFile(const WideString& FileName, int64_t Offset, int64_t Size);
  // A catalogue held in memory under a name (for messages).
  TMoFile(std::vector<uint8_t> Bytes, const WideString& FileName);
  virtual ~TMoFile() = default;
  TMoFile(const TMoFile&) = delete;
  TMoFile& operator=(const TMoFile&) = delete;

  // The translation of an original; Found tells whether there is one (if not, the original is
  // answered).
  std::string GetText(std::string_view MsgId, bool& Found) const;
  // A line "Name: value" of the catalogue's header (the translation of the empty original); the
  // name compares without regard to case. Empty when there is none.
  WideString GetTranslationProperty(WideStringView Name) const;

  uint32_t Count() const { return FN; }
  bool Swapped() const { return FDoSwap; }
  uint32_t StartIndex() const { return FStartIndex; }
  uint32_t StartStep() const { return FStartStep; }

 protected:
  TMoFile() = default;
  // Reads the catalogue from the file (as the file constructor).
  void LoadFromFile(const WideString& FileName, int64_t Offset, int64_t Size);
  // Takes Bytes as the catalogue and fills the fields from its header.
  void SetCatalogue(std::vector<uint8_t> Bytes, const WideString& FileName);
  [[noreturn]] static void InvalidCatalogue(const WideString& FileName);

  std::vector<uint8_t> FData;  // the catalogue
  bool FDoSwap = false;        // stored in the other byte order
  uint32_t FN = 0;             // number of strings
  uint32_t FO = 0;             // offset of the table of originals
  uint32_t FT = 0;             // offset of the table of translations
  uint32_t FStartIndex = 0;    // where the binary search starts (1-based)
  uint32_t FStartStep = 0;

 private:
  uint32_t Word(uint64_t offset) const;
  std::string_view Entry(uint32_t table, uint32_t index) const;  // 0-based
};

// The catalogue as this system finds it: the module's resource of type "MoFile" named after the
// file (without folder and extension) first, then the file on disk, else a disabled catalogue
// that translates nothing. The default catalogue comes only from the resource: a module without
// it runs untranslated. The report sender's build neither looks for resources nor treats the
// default catalogue apart.
class TQZMoFile : public TMoFile {
 public:
  TQZMoFile(const WideString& FileName, int64_t Offset, int64_t Size);

  // True when the object stands for a missing catalogue.
  bool Disabled() const { return FDisabled; }
  // True when the missing catalogue was the default one, which switches translation off for the
  // whole process.
  bool SwitchesTranslationOff() const { return FSwitchesTranslationOff; }

 private:
  bool FDisabled = false;
  bool FSwitchesTranslationOff = false;
};

// The list in which the pack's locator keeps catalogues embedded in the program file. Its Find
// always answers found, at index -1: the locator then takes every catalogue name for existing
// and never finds an embedded one, so every request reaches TQZMoFile. In the report sender's
// build it is an ordinary sorted list.
class TQZMoStringList : public TWideStringList {
 public:
  TQZMoStringList() { SetSorted(true); }
  bool Find(const WideString& S, int32_t& Index) override;
};

// The translation pack: the current language, the text domains with their catalogues, and the
// fallback folder shared by all domains.
class TTranslationInstance {
 public:
  // Language from the environment; catalogues of languages under the module's "locale/" folder.
  TTranslationInstance();

  // The language whose catalogues are used (for example "zh_CN"); domains are opened afresh.
  void UseLanguage(WideStringView Language);
  WideString GetCurrentLanguage();
  // The folder holding <language>/LC_MESSAGES/<domain>.mo (ends with "/").
  void SetBaseFolder(WideStringView Folder);
  // A file of its own for a domain, in place of the language folders.
  void BindTextDomainToFile(WideStringView Domain, WideStringView FileName);
  // Where a domain's catalogue is looked for when the language folders lack it: Folder + domain
  // + Extension (an empty Extension counts as ".mo").
  void SetDomainFallback(WideStringView Folder, WideStringView Extension);

  // Translation as a whole; switched off when the default catalogue is missing.
  bool Enabled() const { return FEnabled.load(); }
  void SetEnabled(bool Value) { FEnabled.store(Value); }
  // False when the domain's catalogue lacks the UTF-8 charset (once it has been opened).
  bool DomainEnabled(WideStringView Domain);

  // Opens the domain's catalogue now, unless it is open already (a damaged one raises here).
  void OpenTextDomain(WideStringView Domain);
  // The translation of MsgId in Domain; MsgId itself when there is none. Opening a damaged
  // catalogue raises its error.
  WideString dgettext(WideStringView Domain, WideStringView MsgId);
  WideString gettext(WideStringView MsgId) { return dgettext(kDefaultTextDomain, MsgId); }

 private:
  struct TDomain {
    WideString SpecificFileName;
    std::shared_ptr<TQZMoFile> MoFile;
    bool Opened = false;
    bool Opening = false;
    bool Enabled = true;
  };
  TDomain* EnsureOpen(const WideString& Name);
  void OpenDomain(const WideString& Name, TDomain& Domain);
  bool LocatorFileExists(const WideString& FileName);
  std::shared_ptr<TQZMoFile> LocatorGetMoFile(const WideString& FileName);
  void CloseDomains();

  // Recursive: opening a catalogue may raise, and building the message of that raise translates.
  std::recursive_mutex FLock;
  std::atomic<bool> FEnabled{true};
  WideString FLanguage;
  WideString FBaseFolder;
  WideString FFallbackFolder;
  WideString FFallbackExtension;
  std::map<WideString, TDomain> FDomains;
  TQZMoStringList FEmbeddedFiles;
  std::map<WideString, std::shared_ptr<TQZMoFile>> FMoFiles;
};

// The process-wide pack, created on first use; freed at module stop (its Reset) and by
// ResetProcessObjects().
extern constinit TProcessObject<TTranslationInstance> ProcessTextInstance;
inline TTranslationInstance& GetTextInstance() { return ProcessTextInstance.Get(); }
// The language of the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), e.g. "zh_CN"; "en"
// when none names one.
WideString LanguageFromEnvironment();
// Translates through the default domain of the process-wide pack; never raises (a catalogue that
// cannot be read leaves the text untranslated). Installed with SetTranslator.
WideString CatalogueTranslate(WideStringView Text);

}  // namespace qz
