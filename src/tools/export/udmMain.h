// The export's reads and writes of the library: the attachment rows of "resource" and the notes
// of "note_content".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/QZXBase.h"
#include "tools/export/udmBase.h"

namespace qz::tools::qzexport {

// The name under which note updates are logged.
inline constexpr char16_t kUpdateNoteName[] = u"uqUpdateNote";

// One attachment row: "resource" rows of type 4 or 18.
struct TAttachmentRow {
  int64_t Id = 0;
  int64_t Type = 0;
  WideString Title;
  WideString Url;
};

// A stored note: its row and the item it belongs to.
struct TNoteRow {
  int64_t RowId = 0;
  int64_t ItemId = 0;
};

class TdmMain : public TdmAgentBase {
 public:
  using TdmAgentBase::TdmAgentBase;

  // The attachment rows in the library's order. A row whose id is not a whole number cannot
  // name its copy and is left out.
  std::vector<TAttachmentRow> LoadAllFiles();

  // The notes whose content is not null, in the table's order.
  std::vector<TNoteRow> NotesWithContent();

  // The statements that read and write notes, prepared once for the whole loop over the notes
  // and freed with this object, which must go before the connection closes.
  class TNotes {
   public:
    explicit TNotes(TdmMain& data);
    // The stored bytes of the note.
    RawByteString Read(const TNoteRow& note);
    // Replaces the note's content, with the tries and logging of ExecQuery; true on success.
    bool Update(const TNoteRow& note, std::string_view content);

   private:
    TdmMain& FData;
    TSQLiteStatement FRead;
    std::optional<TSQLiteStatement> FUpdate;
  };
};

}  // namespace qz::tools::qzexport
