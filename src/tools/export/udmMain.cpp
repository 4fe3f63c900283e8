#include "tools/export/udmMain.h"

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

RawByteString TdmMain::ReadNote(const TNoteRow& note) {
  TSQLiteStatement query(Connection(), "select content from note_content where rowid = :rowid");
  query.BindInt64(1, note.RowId);
  if (!query.Step()) return {};
  return RawByteString(query.ColumnBlob(0));
}

bool TdmMain::UpdateNote(const TNoteRow& note, std::string_view content) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      TSQLiteStatement update(Connection(),
                              "UPDATE note_content\r\n"
                              "SET content = :content\r\n"
                              "WHERE\r\n"
                              "  rowid = :rowid");
      update.BindBlob(1, content);
      update.BindInt64(2, note.RowId);
      update.Step();
      return true;
    } catch (const Exception& e) {
      LogStatementError(kUpdateNoteName, e);
    }
  }
  return false;
}

}  // namespace qz::tools::qzexport
