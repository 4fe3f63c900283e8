#include "foundation/app/QZMoFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/QZBuildProfile.h"
#include "base/QZScopeGuard.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "platform/PlatformServices.h"

namespace qz {

namespace {

constexpr uint32_t kMoMagic = 0x950412DE;
constexpr uint32_t kMoMagicSwapped = 0xDE120495;
constexpr size_t kHeaderSize = 20;  // magic, revision, N, O, T

bool IsReportSender() { return GetBuildProfile() == TBuildProfile::bpReportSender; }

uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// The largest power of two not above n (0 for 0).
uint32_t LargestPowerOfTwoNotAbove(uint32_t n) {
  uint32_t p = 1;
  if (n == 0) return 0;
  while (p <= n / 2) p *= 2;
  return p;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

// ----- TMoFile --------------------------------------------------------------------------------

TMoFile::TMoFile(const WideString& FileName, int64_t Offset, int64_t Size) {
  LoadFromFile(FileName, Offset, Size);
}

void TMoFile::LoadFromFile(const WideString& FileName, int64_t Offset, int64_t Size) {
  TWideFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
  const int64_t fileSize = stream.GetSize();
  if (Offset < 0 || Size < 0 || Offset > fileSize) InvalidCatalogue(FileName);
  if (Size == 0) Size = fileSize - Offset;
  if (Size > fileSize - Offset) InvalidCatalogue(FileName);
  std::vector<uint8_t> bytes(static_cast<size_t>(Size));
  stream.SetPosition(Offset);
  stream.ReadBuffer(bytes.data(), Size);
  SetCatalogue(std::move(bytes), FileName);
}

TMoFile::TMoFile(std::vector<uint8_t> Bytes, const WideString& FileName) {
  SetCatalogue(std::move(Bytes), FileName);
}

void TMoFile::InvalidCatalogue(const WideString& FileName) {
  throw EInOutError(Translate(u"This file is not a valid GNU gettext mo file: ") + FileName);
}

uint32_t TMoFile::Word(uint64_t offset) const {
  uint32_t v = 0;
  std::memcpy(&v, FData.data() + offset, 4);
  return FDoSwap ? Swap32(v) : v;
}

void TMoFile::SetCatalogue(std::vector<uint8_t> Bytes, const WideString& FileName) {
  FData = std::move(Bytes);
  if (FData.size() < kHeaderSize) InvalidCatalogue(FileName);
  uint32_t magic = 0;
  std::memcpy(&magic, FData.data(), 4);
  if (magic == kMoMagic) {
    FDoSwap = false;
  } else if (magic == kMoMagicSwapped) {
    FDoSwap = true;
  } else {
    InvalidCatalogue(FileName);
  }
  FN = Word(8);
  FO = Word(12);
  FT = Word(16);
  // Both tables and every string they point to must lie inside the catalogue.
  const uint64_t size = FData.size();
  const uint64_t tableBytes = uint64_t{FN} * 8;
  if (uint64_t{FO} + tableBytes > size || uint64_t{FT} + tableBytes > size) {
    InvalidCatalogue(FileName);
  }
  for (uint32_t table : {FO, FT}) {
    for (uint32_t i = 0; i < FN; ++i) {
      const uint64_t length = Word(uint64_t{table} + 8ull * i);
      const uint64_t offset = Word(uint64_t{table} + 8ull * i + 4);
      if (offset + length > size) InvalidCatalogue(FileName);
    }
  }
  FStartIndex = LargestPowerOfTwoNotAbove(FN);
  FStartStep = FStartIndex / 2;
}

std::string_view TMoFile::Entry(uint32_t table, uint32_t index) const {
  const uint64_t at = uint64_t{table} + 8ull * index;
  const uint32_t length = Word(at);
  const uint32_t offset = Word(at + 4);
  return std::string_view(reinterpret_cast<const char*>(FData.data()) + offset, length);
}

std::string TMoFile::GetText(std::string_view MsgId, bool& Found) const {
  Found = false;
  if (FN == 0 || FData.empty()) return std::string(MsgId);
  // Over the implicit search tree of 1..2^(k+1)-1 rooted at the start index: each step halves,
  // and a position beyond N counts as "greater than the original sought".
  uint32_t i = FStartIndex;
  uint32_t step = FStartStep;
  while (true) {
    const int c = i > FN ? -1 : CompareBytes(MsgId, Entry(FO, i - 1));
    if (c == 0) {
      Found = true;
      return std::string(Entry(FT, i - 1));
    }
    if (step == 0) break;
    i = c > 0 ? i + step : i - step;
    step /= 2;
  }
  return std::string(MsgId);
}

WideString TMoFile::GetTranslationProperty(WideStringView Name) const {
  bool found = false;
  const WideString header = UTF8ToWide(GetText("", found));
  if (!found) return {};
  const WideString prefix = UpperCase(Name) + u":";
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find(u'\n', start);
    if (end == WideString::npos) end = header.size();
    const WideStringView line = WideStringView(header).substr(start, end - start);
    if (StartsText(prefix, line)) return Trim(line.substr(prefix.size()));
    start = end + 1;
  }
  return {};
}

// ----- TQZMoFile ------------------------------------------------------------------------------

TQZMoFile::TQZMoFile(const WideString& FileName, int64_t Offset, int64_t Size) {
  const WideString name = WideExtractFileBaseName(FileName);
  const bool reportSender = IsReportSender();
  if (!reportSender) {
    if (auto resource = platform::Services().Resources->FindResource(u"MoFile", name)) {
      SetCatalogue(std::vector<uint8_t>(resource->begin(), resource->end()), FileName);
      return;
    }
  }
  const bool isDefault = !reportSender && SameText(name, kDefaultTextDomain);
  if (!isDefault && WideFileExists(FileName)) {
    // Read into memory once: a catalogue that changes on disk later (the main application keeps
    // the domain catalogues up to date) is not seen by the running module.
    LoadFromFile(FileName, Offset, Size);
    return;
  }
  // Missing: the empty catalogue, in which every lookup falls through to the original.
  FDisabled = true;
  FData.clear();
  FDoSwap = false;
  FN = 1;
  FO = 0;
  FT = 8;
  FStartIndex = 1;
  FStartStep = 0;
  FSwitchesTranslationOff = isDefault;
}

// ----- TQZMoStringList ------------------------------------------------------------------------

bool TQZMoStringList::Find(const WideString& S, int32_t& Index) {
  if (IsReportSender()) return TWideStringList::Find(S, Index);
  Index = -1;
  return true;
}

// ----- TTranslationInstance -------------------------------------------------------------------

TTranslationInstance::TTranslationInstance()
    : FLanguage(LanguageFromEnvironment()), FBaseFolder(GetThisModuleFolder() + u"locale/") {}

void TTranslationInstance::CloseDomains() {
  for (auto& [name, domain] : FDomains) {
    domain.MoFile.reset();
    domain.Opened = false;
    domain.Enabled = true;
  }
  FMoFiles.clear();
}

void TTranslationInstance::UseLanguage(WideStringView Language) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FLanguage = Language.empty() ? LanguageFromEnvironment() : WideString(Language);
  CloseDomains();
}

WideString TTranslationInstance::GetCurrentLanguage() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FLanguage;
}

void TTranslationInstance::SetBaseFolder(WideStringView Folder) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FBaseFolder = WideIncludeTrailingPathDelimiter(Folder);
  CloseDomains();
}

void TTranslationInstance::BindTextDomainToFile(WideStringView Domain, WideStringView FileName) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  TDomain& domain = FDomains[WideString(Domain)];
  domain.SpecificFileName = FileName;
  domain.MoFile.reset();
  domain.Opened = false;
}

void TTranslationInstance::SetDomainFallback(WideStringView Folder, WideStringView Extension) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FFallbackFolder = Folder;
  FFallbackExtension = Extension;
}

bool TTranslationInstance::DomainEnabled(WideStringView Domain) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  auto it = FDomains.find(WideString(Domain));
  return it == FDomains.end() || it->second.Enabled;
}

bool TTranslationInstance::LocatorFileExists(const WideString& FileName) {
  int32_t index = 0;
  return FEmbeddedFiles.Find(FileName, index) || WideFileExists(FileName);
}

std::shared_ptr<TQZMoFile> TTranslationInstance::LocatorGetMoFile(const WideString& FileName) {
  auto it = FMoFiles.find(FileName);
  if (it != FMoFiles.end()) return it->second;
  // Nothing is ever embedded in the program file on Linux, so every catalogue is opened by name.
  auto mo = std::make_shared<TQZMoFile>(FileName, 0, 0);
  FMoFiles.emplace(FileName, mo);
  return mo;
}

void TTranslationInstance::OpenDomain(const WideString& Name, TDomain& Domain) {
  WideString candidate = Domain.SpecificFileName;
  if (candidate.empty()) {
    candidate = FBaseFolder + FLanguage + u"/LC_MESSAGES/" + Name + u".mo";
    if (!LocatorFileExists(candidate) && FLanguage.size() > 2) {
      candidate = FBaseFolder + FLanguage.substr(0, 2) + u"/LC_MESSAGES/" + Name + u".mo";
    }
  }
  if (!WideFileExists(candidate) && !FFallbackFolder.empty()) {
    candidate = FFallbackFolder + Name + (FFallbackExtension.empty() ? u".mo" : FFallbackExtension);
  }
  std::shared_ptr<TQZMoFile> mo = LocatorGetMoFile(candidate);
  Domain.MoFile = mo;
  Domain.Opened = true;
  if (mo->SwitchesTranslationOff()) SetEnabled(false);
  if (!mo->Disabled() &&
      UpperCase(mo->GetTranslationProperty(u"Content-Type")).find(u"CHARSET=UTF-8") ==
          WideString::npos) {
    Domain.Enabled = false;
    platform::Services().MessageBoxes->MessageBox(
        platform::kNoWindow,
        Format(u"The catalogue %s does not declare the charset UTF-8 in its Content-Type; "
               u"translations of the domain %s are turned off.",
               {candidate, Name}),
        u"Warning", platform::MB_OK | platform::MB_ICONWARNING);
  }
}

TTranslationInstance::TDomain* TTranslationInstance::EnsureOpen(const WideString& Name) {
  TDomain& domain = FDomains[Name];
  if (domain.Opened) return &domain;
  // A text translated while this domain's catalogue is being opened stays as it is.
  if (domain.Opening) return nullptr;
  domain.Opening = true;
  auto opened = OnScopeExit([&domain] { domain.Opening = false; });
  OpenDomain(Name, domain);
  return &domain;
}

void TTranslationInstance::OpenTextDomain(WideStringView Domain) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  EnsureOpen(WideString(Domain));
}

WideString TTranslationInstance::dgettext(WideStringView Domain, WideStringView MsgId) {
  if (MsgId.empty() || !Enabled()) return WideString(MsgId);
  std::lock_guard<std::recursive_mutex> guard(FLock);
  const TDomain* domain = EnsureOpen(WideString(Domain));
  if (domain == nullptr || !Enabled() || !domain->Enabled || !domain->MoFile) {
    return WideString(MsgId);
  }
  bool found = false;
  const std::string translation = domain->MoFile->GetText(WideToUTF8(MsgId), found);
  return found ? UTF8ToWide(translation) : WideString(MsgId);
}

// ----- process-wide pack ----------------------------------------------------------------------

constinit TProcessObject<TTranslationInstance> ProcessTextInstance;

WideString LanguageFromEnvironment() {
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string_view text(value);
    text = text.substr(0, text.find(':'));            // LANGUAGE lists several
    text = text.substr(0, text.find_first_of(".@"));  // codeset and modifier
    if (text.empty() || text == "C" || text == "POSIX") continue;
    return AsciiToWide(text);
  }
  return u"en";
}

WideString CatalogueTranslate(WideStringView Text) {
  try {
    return GetTextInstance().gettext(Text);
  } catch (...) {
    return WideString(Text);
  }
}

}  // namespace qz
