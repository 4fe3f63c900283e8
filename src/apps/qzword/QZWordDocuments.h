// The document commands of qzword: documents made, opened, saved and closed, text typed and keys
// pressed at the selection, the cursor moved, notes written by hand, and the document shown as
// its reader sees it or in the stand-in's markup.
//
//   new [TEMPLATE] | open FILE | save FILE | close
//   type TEXT | key KEYS | move N | home | end | select START END
//   footnote | back | show | markup
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include "apps/qzword/QZWordCommands.h"
#include "hosts/word/WordKeyboard.h"
#include "hosts/word/WordObjectModel.h"

namespace qz::apps::qzword {

class TQZWordDocuments {
 public:
  // documentsChanged runs after a document was made, opened or closed.
  TQZWordDocuments(std::shared_ptr<qz::hosts::word::IWordApplication> application,
                   qz::hosts::word::TWordKeyboard& keyboard, std::ostream& out,
                   std::function<void()> documentsChanged);

  // Runs the line when its command is a document command; false for any other command.
  bool Run(const TQZWordLine& line);
  // The commands, one a line with what each does.
  static const char* Help();

  // Where typing goes, as a prompt names it: the active document ("Document1"), and the note
  // the cursor stands in ("Document1, note 2"); empty while no document is open.
  WideString TypingPlace();

  // The document as its reader sees it: the main text with field results, without hidden text,
  // each automatically numbered note's mark as its number raised ("¹"), then the notes, each
  // with its number or mark.
  static WideString ShowDocument(qz::hosts::word::IWordDocument& doc);

 private:
  qz::hosts::word::TRef<qz::hosts::word::IWordDocument> Active();

  std::shared_ptr<qz::hosts::word::IWordApplication> FApp;
  qz::hosts::word::TWordKeyboard& FKeyboard;
  std::ostream& FOut;
  std::function<void()> FDocumentsChanged;
};

}  // namespace qz::apps::qzword
