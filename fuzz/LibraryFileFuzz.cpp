// Library files are outside input. The input's first byte chooses how the rest is stored: odd,
// passed through a fixed byte substitution; even, as it is. The file is told plain or
// substituted, the substitution undone in a copy, and the copy opened and read as the export
// reads it: settings, attachment rows and every note. Bad files must end in the export's
// errors, never in a crash; the copy is the only file written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/QZXSysPath.h"
#include "tools/export/uNoteConvert.h"
#include "tools/export/uScrambledFile.h"
#include "tools/export/udmMain.h"

namespace {

using namespace qz;
using namespace qz::tools::qzexport;

constexpr const char* kScratch = "qzfuzz-library";

// Entry b: the plain byte of stored byte b (167 is odd, so every byte comes once).
const TByteTable& FuzzTable() {
  static const TByteTable table = [] {
    TByteTable t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>((b * 167 + 13) & 0xFF);
    return t;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool substitute = (data[0] & 1) != 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (substitute) {
    uint8_t stored[256];
    for (int b = 0; b < 256; ++b) stored[FuzzTable()[b]] = static_cast<uint8_t>(b);
    for (char& c : bytes) c = static_cast<char>(stored[static_cast<uint8_t>(c)]);
  }
  fuzz::WriteScratchFile(kScratch, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const WideString file = SysPathToWide(fuzz::ScratchFile(kScratch));

  try {
    const TLibraryStorage storage = ClassifyLibraryFile(file, &FuzzTable());
    fuzz::Check(storage == TLibraryStorage::lsPlain || substitute);
    if (storage == TLibraryStorage::lsSubstituted) {
      fuzz::Check(IsScrambledFile(file));
      UnscrambleFileInPlace(file, FuzzTable());
      fuzz::Check(!IsScrambledFile(file));
    }
    TdmMain dataModule(0);
    dataModule.OpenDatabase(file);
    dataModule.GetDbString(u"attach_dir");
    for (const TAttachmentRow& row : dataModule.LoadAllFiles()) {
      fuzz::Check(row.Type == 4 || row.Type == 18);
    }
    const std::vector<TNoteRow> notes = dataModule.NotesWithContent();
    if (!notes.empty()) {
      TdmMain::TNotes statements(dataModule);
      for (const TNoteRow& note : notes) DetectNoteForm(statements.Read(note));
    }
    dataModule.Close();
  } catch (const ELibraryFileError&) {
  } catch (const ESQLiteError&) {
  }
  return 0;
}
