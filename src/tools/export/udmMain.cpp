#include "tools/export/udmMain.h"

#include "base/QZScopeGuard.h"

namespace qz::tools::qzexport {

std::vector<TAttachmentRow> TdmMain::LoadAllFiles() {
  TSQLiteStatement query(Connection(),
                         "select [resource].[id], [resource].[type], [resource].[title],\r\n"
                         "  [resource].[url]\r\n"
                         "from\r\n"
                         "  [resource]\r\n"
                         "where\r\n"
                         "  ([resource].[type] in (4, 18))");
  std::vector<TAttachmentRow> rows;
  while (query.Step()) {
    if (!query.ColumnIsInteger(0)) continue;
    rows.push_back(
        {query.ColumnInt64(0), query.ColumnInt64(1), query.ColumnText(2), query.ColumnText(3)});
  }
  return rows;
}

std::vector<TNoteRow> TdmMain::NotesWithContent() {
  // Rows are named by their row id: the update then touches the one row read, even in a
  // library whose item ids repeat.
  TSQLiteStatement query(Connection(),
                         "select rowid, item_id from note_content where content is not null");
  std::vector<TNoteRow> notes;
  while (query.Step()) notes.push_back({query.ColumnInt64(0), query.ColumnInt64(1)});
  return notes;
}

TdmMain::TNotes::TNotes(TdmMain& data)
    : FData(data),
      FRead(data.Connection(), "select content from note_content where rowid = :rowid") {}

RawByteString TdmMain::TNotes::Read(const TNoteRow& note) {
  auto reset = OnScopeExit([this] { FRead.Reset(); });
  FRead.BindInt64(1, note.RowId);
  if (!FRead.Step()) return {};
  return RawByteString(FRead.ColumnBlob(0));
}

bool TdmMain::TNotes::Update(const TNoteRow& note, std::string_view content) {
  auto reset = OnScopeExit([this] {
    if (FUpdate) FUpdate->Reset();
  });
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      // Prepared at the first note that changes: a library whose notes cannot be written is
      // still exported, with each failed write logged.
      if (!FUpdate) {
        FUpdate.emplace(FData.Connection(),
                        "UPDATE note_content\r\n"
                        "SET content = :content\r\n"
                        "WHERE\r\n"
                        "  rowid = :rowid");
      }
      FUpdate->BindBlob(1, content);
      FUpdate->BindInt64(2, note.RowId);
      FUpdate->Step();
      return true;
    } catch (const Exception& e) {
      FData.LogStatementError(kUpdateNoteName, e);
    }
  }
  return false;
}

}  // namespace qz::tools::qzexport
