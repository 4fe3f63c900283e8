// The small word-processor routines both add-ins drive documents with: the cursor, the add-in
// field under it and in a selection, new add-in fields, story ranges and views, bookmarks,
// pasting RTF over a range, a field's and the footnotes' fonts, footnote citations, the update
// bracket and opening and closing documents. Each takes the object it works on and keeps no
// state of its own beyond what the policy holds (the word processor's version).
#pragma once

#include <vector>

#include "wordstore/WordStorage.h"

namespace qz::wordstore {

// ----- cursor ---------------------------------------------------------------------------------

void CollapseSelectionToEnd(qz::hosts::word::IWordApplication& app);
void MoveSelectionOneCharacter(qz::hosts::word::IWordApplication& app);
// The selection set to the end of the field's result and moved one character on, past the
// field's end.
void MoveAfterField(qz::hosts::word::IWordField& field);

// ----- add-in fields --------------------------------------------------------------------------

// A new field over the range: added with type 19, the kind word and "preserve formatting", its
// code then " ADDIN " + kind, updated once.
TRef<qz::hosts::word::IWordField> InsertAddinField(qz::hosts::word::IWordDocument& doc,
                                            qz::hosts::word::IWordRange& range, WideStringView kind);

struct TCurrentWordField {
  TOleFieldType Kind = oftNone;
  TRef<qz::hosts::word::IWordField> Field;
};
// The field at the cursor. A selection that is not an insertion point: no field gives oftText,
// more than one oftField, one that field and its kind. At an insertion point: the first field
// of the cursor's paragraph whose result (taken one character wider when empty, and one more
// at its end) or else whose code (one more at its end) holds the cursor; none gives oftNone.
TCurrentWordField GetCurrentWordField(qz::hosts::word::IWordDocument& doc);
// The nearest citation or comment field after (next) or before the field, with its kind; an
// empty answer (oftNone) when there is none.
TCurrentWordField NeighbourCitationField(qz::hosts::word::IWordField& field, bool next);
// For an extended selection holding fields: the list receives the ID of every citation and
// comment among them (a code that cannot be read counts as no field); true when it is not empty.
bool GetSelectedCitationIDs(qz::hosts::word::IWordSelection& selection, std::vector<WideString>& ids);

// ----- stories and views ----------------------------------------------------------------------

// The story the field stands in, as the add-ins name it: the main text, the notes (footnotes or
// endnotes), a text frame; ofsUnknown for any other story, and when the word processor cannot
// tell.
TOleFieldStory StoryOfField(qz::hosts::word::IWordField& field);

// The first story range of the type; false when the word processor gives none or fails.
bool GetStoryRange(qz::hosts::word::IWordDocument& doc, TRef<qz::hosts::word::IWordRange>& range,
                   int32_t storyType);
// wdSeekFootnotes for the notes story, else wdSeekMainDocument.
int32_t SeekViewOfStory(int32_t storyType) noexcept;
// Closes a split-off special pane, leaves the normal and outline views for the page view and
// shows the story; false when the view will not show it.
bool SwitchToStoryView(qz::hosts::word::IWordApplication& app, int32_t seekView);

// ----- bookmarks ------------------------------------------------------------------------------

// A bookmark of that name at the selection of the active document (one already there moves);
// nothing for an empty name.
void AddTempBookmark(qz::hosts::word::IWordApplication& app, WideStringView name);
// When the active document has the bookmark: the selection goes there (failures ignored) and
// the bookmark is deleted.
void GoToAndDeleteBookmark(qz::hosts::word::IWordApplication& app, WideStringView name);
// Activates the document and selects the bookmark, showing its story; false when it has none.
bool GoToBookmark(qz::hosts::word::IWordDocument& doc, WideStringView name);
// The first bookmark of the cursor's paragraph that names a bibliography entry gives its
// reference's braced GUID (hidden bookmarks listed meanwhile); empty when none.
WideString GetCurrentBibUID(qz::hosts::word::IWordDocument& doc);

// ----- RTF ------------------------------------------------------------------------------------

// The RTF (a text of single-byte characters, or wider ones written in the system's ANSI code
// page) on the clipboard as "Rich Text Format", then pasted over the range: before its content,
// which is then removed, on Word 15 and later; by emptying the range and pasting into it on
// older ones. Failures of the word processor are swallowed. Nothing is pasted when the clipboard
// would not take the RTF, so the range keeps its content rather than getting older text.
void PasteRTFIntoRange(qz::hosts::word::IWordRange& range, WideStringView rtf,
                       const TWordStorePolicy& policy);
// The same for RTF already in single bytes, put on the clipboard as it is.
void PasteRTFIntoRange(qz::hosts::word::IWordRange& range, const RawByteString& rtf,
                       const TWordStorePolicy& policy);
// Empties the range and pastes into it, as often as the policy tries; the last failure passes.
void ReplaceRangeByPaste(qz::hosts::word::IWordRange& range, const TWordStorePolicy& policy);
// Pastes at the range's start, as often as the policy tries, then removes the old content; the
// text around the range stays. A range holding notes is first made not hidden.
void PasteBeforeRange(qz::hosts::word::IWordRange& range, const TWordStorePolicy& policy);
// Whether the word processor is version 15 or later (its Version × 10, rounded, is 150 or more;
// an unreadable version counts as 10), asked once per policy's memo.
bool IsNewWord(qz::hosts::word::IWordApplication& app, const TWordStorePolicy& policy);
// The RTF at the selection of the document (collapsed to its end); false on any failure.
bool InsertRTFAtSelection(qz::hosts::word::IWordDocument& doc, WideStringView rtf,
                          const TWordStorePolicy& policy);
bool InsertRTFAtSelection(qz::hosts::word::IWordDocument& doc, const RawByteString& rtf,
                          const TWordStorePolicy& policy);

// ----- fonts, footnotes, update bracket -------------------------------------------------------

// The result's font name and size in half points; a result of mixed sizes falls back to the
// code's size, then to 18. No field: empty name, 18.
void GetFieldFont(qz::hosts::word::IWordField* field, WideString& name, double& size);
// The font of the footnote style: the one named translatedName first, then "Footnote Text";
// neither: empty name, size untouched.
void GetFootnoteFont(qz::hosts::word::IWordDocument& doc, WideStringView translatedName, WideString& name,
                     double& size, const TWordStorePolicy& policy);

// Writes footnote citations into the field's result: footnotes already inside it are reused
// only when they are exactly as many as the results; otherwise the result is emptied (its
// footnotes with it) and they are made anew, with custom marks hidden in the text. Each note's
// text receives its RTF; a hanging indent indents its paragraphs.
void WriteFootnoteCitations(qz::hosts::word::IWordField& field, const TQZFootnoteResults& results,
                            const TWordStorePolicy& policy);

// Screen updating off and the smart cut and paste option off (its old value answered; false
// under WPS Office, where it is left alone); EndWordUpdate puts both back.
bool BeginWordUpdate(qz::hosts::word::IWordApplication& app, const TWordStorePolicy& policy);
void EndWordUpdate(qz::hosts::word::IWordApplication& app, bool savedSmartCutPaste,
                   const TWordStorePolicy& policy);

// ----- documents ------------------------------------------------------------------------------

TRef<qz::hosts::word::IWordDocument> OpenDocument(qz::hosts::word::IWordApplication& app,
                                           WideStringView fileName);
TRef<qz::hosts::word::IWordDocument> OpenDocumentEx(qz::hosts::word::IWordApplication& app,
                                             WideStringView fileName, bool visible);
void CloseDocument(qz::hosts::word::IWordDocument& doc, int32_t saveOption);

}  // namespace qz::wordstore
