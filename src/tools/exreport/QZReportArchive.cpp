#include "tools/exreport/QZReportArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "base/QZXSysPath.h"

namespace qz::tools::exreport {

namespace {

struct TArchiveDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct TEntryDeleter {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

la_ssize_t AppendBytes(archive*, void* data, const void* buffer, size_t length) {
  static_cast<RawByteString*>(data)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

[[noreturn]] void RaiseArchiveError(archive* a) {
  const char* text = a != nullptr ? archive_error_string(a) : nullptr;
  throw EReportArchiveError(SysPathToWide(text != nullptr ? text : "the archive writer failed"));
}

}  // namespace

TScopedUtf8Locale::TScopedUtf8Locale() {
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    FLocale = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (FLocale != static_cast<locale_t>(nullptr)) break;
  }
  if (FLocale != static_cast<locale_t>(nullptr)) FPrevious = ::uselocale(FLocale);
}

TScopedUtf8Locale::~TScopedUtf8Locale() {
  if (FLocale == static_cast<locale_t>(nullptr)) return;
  ::uselocale(FPrevious);
  ::freelocale(FLocale);
}

RawByteString ReportTextBytes(WideStringView text) {
  RawByteString bytes;
  bytes.reserve(text.size() * 2);
  for (WideChar c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

RawByteString PackReport(WideStringView itemName, WideStringView text, int64_t time) {
  const RawByteString content = ReportTextBytes(text);
  const TScopedUtf8Locale utf8;
  std::unique_ptr<archive, TArchiveDeleter> writer(archive_write_new());
  if (!writer) throw EReportArchiveError(u"the archive writer cannot start");
  archive* a = writer.get();
  if (archive_write_set_format_7zip(a) != ARCHIVE_OK ||
      archive_write_set_format_option(a, "7zip", "compression", "lzma2") != ARCHIVE_OK ||
      archive_write_set_format_option(a, "7zip", "compression-level", "9") != ARCHIVE_OK) {
    RaiseArchiveError(a);
  }
  // The writer would pad its last block with zeros, which archive readers take for trailing data.
  if (archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK) RaiseArchiveError(a);
  RawByteString packed;
  if (archive_write_open2(a, &packed, nullptr, &AppendBytes, nullptr, nullptr) != ARCHIVE_OK) {
    RaiseArchiveError(a);
  }
  std::unique_ptr<archive_entry, TEntryDeleter> entry(archive_entry_new());
  const std::string name = WideToSysPath(itemName);
  archive_entry_set_pathname_utf8(entry.get(), name.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(content.size()));
  archive_entry_set_mtime(entry.get(), static_cast<time_t>(time), 0);
  if (archive_write_header(a, entry.get()) != ARCHIVE_OK) RaiseArchiveError(a);
  if (!content.empty() && archive_write_data(a, content.data(), content.size()) !=
                              static_cast<la_ssize_t>(content.size())) {
    RaiseArchiveError(a);
  }
  if (archive_write_close(a) != ARCHIVE_OK) RaiseArchiveError(a);
  return packed;
}

}  // namespace qz::tools::exreport
