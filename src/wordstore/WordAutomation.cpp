/*
 * Finds, inserts and rewrites add-in citation fields, their footnotes and bookmarks by driving the
 * word processor through its automation interfaces. Formatted text reaches the document over the
 * clipboard: RTF is copied, then pasted over a range or at the selection, with the clipboard
 * guard, the retries and the order of pasting governed by a TWordStorePolicy. Several helpers turn
 * a host Exception into a null, false or unknown answer, while others let it pass to the caller.
 * The cursor and bookmark helpers work on the live selection, so they move what the user sees.
 * BeginWordUpdate and EndWordUpdate form a pair, and the value returned by the first has to be
 * handed to the second.
 */
#include "wordstore/WordAutomation.h"

#include <algorithm>
#include <cmath>

#include "base/QZScopeGuard.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/app/Common.h"
#include "foundation/encoding/QZXIconv.h"

namespace qz::wordstore {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;

namespace {

// Runs the paste as often as the policy tries, waiting between failed tries; the last failure
// passes on.
template <class F>
void PasteWithRetries(const TWordStorePolicy& policy, F paste) {
  // A policy of 0 or fewer attempts still pastes once.
  const int attempts = std::max(policy.PasteAttempts, 1);
  for (int attempt = 1;; ++attempt) {
    try {
      paste();
      return;
    } catch (const Exception&) {
      // With 3 attempts, the first two failures each lead to a pause and another try, and the
      // third is rethrown without a pause.
      if (attempt >= attempts) throw;
    }
    policy.Sleep().Sleep(policy.PasteRetryPause);
  }
}

TRef<IWordSelection> SelectionOf(IWordDocument& doc) { return doc.ActiveWindow()->Selection(); }

int32_t Length(WideStringView text) { return static_cast<int32_t>(text.size()); }

}  // namespace

// ----- cursor ---------------------------------------------------------------------------------

void CollapseSelectionToEnd(IWordApplication& app) { app.Selection()->Collapse(wdCollapseEnd); }

void MoveSelectionOneCharacter(IWordApplication& app) { app.Selection()->Move(wdCharacter, 1); }

void MoveAfterField(IWordField& field) {
  auto result = field.Result();
  auto selection = result->Application()->Selection();
  // The result ends just before the field's closing mark, so the selection is first collapsed
  // there and then moved one character to step over that mark.
  const int32_t end = result->End();
  selection->SetRange(end, end);
  selection->Move(wdCharacter, 1);
}

// ----- add-in fields --------------------------------------------------------------------------

TRef<IWordField> InsertAddinField(IWordDocument& doc, IWordRange& range, WideStringView kind) {
  auto field = doc.Fields()->Add(range, wdFieldComments, kind, true);
  // The field is created as a comments field and only then gets its real code, so a kind of "X"
  // leaves the code " ADDIN X".
  field->Code()->SetText(u" ADDIN " + WideString(kind));
  field->Update();
  return field;
}

TCurrentWordField NeighbourCitationField(IWordField& field, bool next) {
  // Walks in one direction past fields of other kinds until a citation or comment field turns up;
  // running out of fields gives an empty answer.
  for (auto at = next ? field.Next() : field.Previous(); at;
       at = next ? at->Next() : at->Previous()) {
    const TOleFieldType kind = GetFieldTypeOfCode(at->Code()->Text());
    if (kind == oftCitation || kind == oftComment) return {kind, at};
  }
  return {};
}

TCurrentWordField GetCurrentWordField(IWordDocument& doc) {
  TCurrentWordField answer;
  auto selection = SelectionOf(doc);
  // With a real selection the kind tells how many fields it holds: none gives oftText, several
  // give oftField, and exactly one gives that field's own kind. Field is set only in the last
  // case.
  if (selection->Type() != wdSelectionIP) {
    auto fields = selection->Fields();
    const int32_t count = fields->Count();
    if (count == 0) {
      answer.Kind = oftText;
    } else if (count > 1) {
      answer.Kind = oftField;
    } else {
      answer.Field = fields->Item(1);
      answer.Kind = GetFieldTypeOfCode(answer.Field->Code()->Text());
    }
    return answer;
  }
  auto cursor = selection->Range();
  auto paragraph = selection->Range();
  paragraph->Expand(wdParagraph);
  // A field that begins at or after the cursor holds it neither in its code nor in its result,
  // so only the paragraph's fields before the cursor are looked at.
  paragraph->SetEnd(std::max(paragraph->Start(), cursor->Start()));
  auto fields = paragraph->Fields();
  const int32_t count = fields->Count();
  for (int32_t i = 1; i <= count; ++i) {
    auto field = fields->Item(i);
    TRef<IWordRange> result;
    // A field whose result can't be read is still tested by its code alone.
    try {
      result = field->Result();
      // The result is widened at its end, as the code is below, so that a cursor standing right at
      // the edge still counts as being in the field.
      result->Expand(wdCharacter);
      result->MoveEnd(wdCharacter, 1);
    } catch (const Exception&) {
      result = nullptr;
    }
    auto code = field->Code();
    code->MoveEnd(wdCharacter, 1);
    if ((result && cursor->InRange(*result)) || cursor->InRange(*code)) {
      // The first match in the paragraph's field order wins, even if a later field would hold the
      // cursor too.
      answer.Field = field;
      answer.Kind = GetFieldTypeOfCode(field->Code()->Text());
      return answer;
    }
  }
  return answer;
}

bool GetSelectedCitationIDs(IWordSelection& selection, std::vector<WideString>& ids) {
  if (selection.Type() != wdSelectionNormal) return false;
  auto fields = selection.Fields();
  const int32_t count = fields->Count();
  if (count == 0) return false;
  // The list is emptied only once the selection is known to hold fields; on the earlier exits the
  // caller's ids stay as they were.
  ids.clear();
  const int32_t start = selection.Start();
  for (int32_t i = 1; i <= count; ++i) {
    WideString code;
    try {
      auto codeRange = fields->Item(i)->Code();
      // A field whose result holds the selection is among its fields too; deleting text inside
      // a citation leaves the citation standing, so only fields begun in the selection count.
      if (codeRange->Start() <= start) continue;
      code = codeRange->Text();
    } catch (const Exception&) {
      // One unreadable field is skipped, and the others are still collected.
      continue;
    }
    const TOleFieldType kind = GetFieldTypeOfCode(code);
    // IDs are listed in field order and repeated if two fields carry the same one.
    if (kind == oftCitation || kind == oftComment) ids.push_back(GetGUIDOfFieldCode(code));
  }
  return !ids.empty();
}

// ----- stories and views ----------------------------------------------------------------------

TOleFieldStory StoryOfField(IWordField& field) {
  // Footnotes and endnotes share one answer, and a field whose story can't be read counts as
  // unknown.
  try {
    switch (field.Code()->StoryType()) {
      case wdMainTextStory:
        return ofsMainText;
      case wdFootnotesStory:
      case wdEndnotesStory:
        return ofsFootNote;
      case wdTextFrameStory:
        return ofsTextFrame;
      default:
        return ofsUnknown;
    }
  } catch (const Exception&) {
    return ofsUnknown;
  }
}

bool GetStoryRange(IWordDocument& doc, TRef<IWordRange>& range, int32_t storyType) {
  try {
    // Item raises an error for a story the document doesn't have; the caller then gets a null
    // range and false.
    range = doc.StoryRanges()->Item(storyType);
  } catch (const Exception&) {
    range = nullptr;
  }
  return range != nullptr;
}

// Only the footnote story has a view of its own here; endnotes, text frames and the rest lead to
// the main document.
int32_t SeekViewOfStory(int32_t storyType) noexcept {
  return storyType == wdFootnotesStory ? wdSeekFootnotes : wdSeekMainDocument;
}

bool SwitchToStoryView(IWordApplication& app, int32_t seekView) {
  auto window = app.ActiveWindow();
  // A second pane is closed first, and the active pane is asked for only afterwards, since closing
  // may change which pane is active.
  if (window->View()->SplitSpecial() != wdPaneNone) window->Panes()->Item(2)->Close();
  auto view = window->ActivePane()->View();
  // Seeking to a story needs print layout, so normal and outline view are left before SetSeekView.
  if (view->Type() == wdNormalView || view->Type() == wdOutlineView) view->SetType(wdPrintView);
  try {
    window->ActivePane()->View()->SetSeekView(seekView);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// ----- bookmarks ------------------------------------------------------------------------------

void AddTempBookmark(IWordApplication& app, WideStringView name) {
  if (name.empty()) return;
  auto bookmarks = app.ActiveDocument()->Bookmarks();
  // An earlier bookmark of the same name is removed so that the new one marks the present
  // selection.
  if (bookmarks->Exists(name)) bookmarks->Item(name)->Delete();
  bookmarks->Add(name, *app.Selection()->Range());
}

void GoToAndDeleteBookmark(IWordApplication& app, WideStringView name) {
  if (name.empty()) return;
  auto bookmarks = app.ActiveDocument()->Bookmarks();
  if (!bookmarks->Exists(name)) return;
  // A failed jump is swallowed so that the temporary bookmark is still deleted below.
  try {
    app.Selection()->GoTo(wdGoToBookmark, name);
  } catch (const Exception&) {
  }
  bookmarks->Item(name)->Delete();
}

bool GoToBookmark(IWordDocument& doc, WideStringView name) {
  doc.Activate();
  auto bookmarks = doc.Bookmarks();
  if (!bookmarks->Exists(name)) return false;
  auto app = doc.Content()->Application();
  auto selection = app->Selection();
  const int32_t storyType = bookmarks->Item(name)->StoryType();
  // The selection can't jump into another story from the wrong view, so the view is switched
  // first. Its result isn't checked; if the jump then fails, the error reaches the caller.
  if (storyType != selection->StoryType()) SwitchToStoryView(*app, SeekViewOfStory(storyType));
  selection->GoTo(wdGoToBookmark, name);
  return true;
}

WideString GetCurrentBibUID(IWordDocument& doc) {
  doc.Activate();
  auto paragraph = SelectionOf(doc)->Range();
  paragraph->Expand(wdParagraph);
  auto bookmarks = paragraph->Bookmarks();
  // Word leaves bookmarks whose names begin with an underscore out of the collection unless hidden
  // ones are shown. The guard turns this off again on every exit, whatever the setting was before.
  bookmarks->SetShowHidden(true);
  auto hide = OnScopeExit([&] { bookmarks->SetShowHidden(false); });
  const int32_t count = bookmarks->Count();
  for (int32_t i = 1; i <= count; ++i) {
    WideString uid = BookmarkNameToGUID(bookmarks->Item(i)->Name());
    if (!uid.empty()) return uid;
  }
  return {};
}

// ----- RTF ------------------------------------------------------------------------------------

bool IsNewWord(IWordApplication& app, const TWordStorePolicy& policy) {
  // The host is asked once and the answer kept in policy.Version for later calls. "14.0" gives 140
  // and so false, "15.0" gives 150 and so true; a version that doesn't parse counts as 10 and
  // gives false.
  if (!policy.Version->NewWord) {
    double version = 0;
    if (!TryStrToFloat(app.Version(), version)) version = 10;
    policy.Version->NewWord = RoundHalfEven(version * 10) >= 150;
  }
  return *policy.Version->NewWord;
}

void ReplaceRangeByPaste(IWordRange& range, const TWordStorePolicy& policy) {
  // Clearing is part of each try, so text left by a failed paste is removed before the next one.
  PasteWithRetries(policy, [&] {
    range.SetText(u"");
    range.Paste();
  });
}

void PasteBeforeRange(IWordRange& range, const TWordStorePolicy& policy) {
  // Done before the collapse below, while the range still covers the marks that
  // WriteFootnoteCitations may have hidden.
  if (range.Footnotes()->Count() > 0) range.Font()->SetHidden(false);
  // The old text is deleted only after the paste succeeds; if all tries fail, the exception leaves
  // before that. For a range 100 to 120 and 30 pasted characters, the pasted end is 130 and the
  // old text, pushed along, is cleared at 130 to 150.
  const int32_t oldLength = range.End() - range.Start();
  range.Collapse(wdCollapseStart);
  PasteWithRetries(policy, [&] { range.Paste(); });
  const int32_t pastedEnd = range.End();
  range.SetRange(pastedEnd, pastedEnd + oldLength);
  range.SetText(u"");
}

namespace {

// The RTF on the clipboard by copy(), then pasted over the range.
template <typename TCopy>
void PasteCopiedRTFIntoRange(IWordRange& range, const TWordStorePolicy& policy, TCopy copy) {
  // The guard is held from the copy to the end of the paste, and OnScopeExit releases it on the
  // early return as well.
  if (policy.ClipboardGuard) EnterClipboardGuard();
  auto leave = OnScopeExit([&] {
    if (policy.ClipboardGuard) LeaveClipboardGuard();
  });
  // If the copy fails, the range isn't touched.
  if (!copy()) return;
  try {
    if (IsNewWord(*range.Application(), policy)) {
      PasteBeforeRange(range, policy);
    } else {
      ReplaceRangeByPaste(range, policy);
    }
  } catch (const Exception&) {
    // The range keeps what it had; the next formatting writes it again.
  }
}

// Unlike pasting into a range, this tries only once and reports failure of either the copy or the
// paste as false.
template <typename TCopy>
bool InsertCopiedRTFAtSelection(IWordDocument& doc, const TWordStorePolicy& policy, TCopy copy) {
  if (policy.ClipboardGuard) EnterClipboardGuard();
  auto leave = OnScopeExit([&] {
    if (policy.ClipboardGuard) LeaveClipboardGuard();
  });
  if (!copy()) return false;
  try {
    doc.Activate();
    auto selection = doc.Content()->Application()->Selection();
    // Collapsing first keeps the paste from replacing text the user has selected.
    selection->Collapse(wdCollapseEnd);
    selection->Paste();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

// The wide RTF goes into the clipboard's buffer in the code page as it is converted: a long
// bibliography is not copied once more on its way.
void PasteRTFIntoRange(IWordRange& range, WideStringView rtf, const TWordStorePolicy& policy) {
  PasteCopiedRTFIntoRange(range, policy,
                          [&] { return CopyWideRTFToClipboard(rtf, GetSystemAnsiCodePage()); });
}

void PasteRTFIntoRange(IWordRange& range, const RawByteString& rtf,
                       const TWordStorePolicy& policy) {
  PasteCopiedRTFIntoRange(range, policy, [&] { return CopyRTFToClipboard(rtf); });
}

bool InsertRTFAtSelection(IWordDocument& doc, WideStringView rtf, const TWordStorePolicy& policy) {
  return InsertCopiedRTFAtSelection(
      doc, policy, [&] { return CopyWideRTFToClipboard(rtf, GetSystemAnsiCodePage()); });
}

bool InsertRTFAtSelection(IWordDocument& doc, const RawByteString& rtf,
                          const TWordStorePolicy& policy) {
  return InsertCopiedRTFAtSelection(doc, policy, [&] { return CopyRTFToClipboard(rtf); });
}

// ----- fonts, footnotes, update bracket -------------------------------------------------------

void GetFieldFont(IWordField* field, WideString& name, double& size) {
  // Sizes are in half-points: 18 stands for 9 pt, and a 10.5 pt font gives 21. A null field yields
  // an empty name and this default.
  constexpr double kDefaultSize = 18;
  constexpr double kMixed = 500;  // a size read over mixed characters is the "undefined" value
  name.clear();
  size = kDefaultSize;
  if (!field) return;
  auto font = field->Result()->Font();
  name = font->Name();
  size = RoundHalfEven(font->Size() * 2);
  if (size > kMixed) {
    // When the result mixes sizes, the field code's size is used instead, and the default only if
    // that is mixed too.
    size = field->Code()->Font()->Size() * 2;
    if (size > kMixed) size = kDefaultSize;
  }
}

void GetFootnoteFont(IWordDocument& doc, WideStringView translatedName, WideString& name,
                     double& size, const TWordStorePolicy& policy) {
  // Only the name is reset here; if no style is found, size keeps the value the caller passed in.
  name.clear();
  auto styles = doc.Styles();
  if (policy.FootnoteStyleNeedsStyles && styles->Count() == 0) return;
  // A missing style raises an error, turned into null here so that the English name can be tried
  // after the translated one.
  auto find = [&styles](WideStringView styleName) -> TRef<IWordStyle> {
    try {
      return styles->Item(styleName);
    } catch (const Exception&) {
      return nullptr;
    }
  };
  auto style = find(translatedName);
  if (!style) style = find(u"Footnote Text");
  if (!style) return;
  auto font = style->Font();
  name = font->Name();
  size = RoundHalfEven(font->Size() * 2);
}

void WriteFootnoteCitations(IWordField& field, const TQZFootnoteResults& results,
                            const TWordStorePolicy& policy) {
  const bool automatic = results.AutoNumbering();
  const int32_t count = results.Count();
  // Emptying the result also removes the notes anchored in it, so automatic numbering makes its
  // notes anew.
  if (automatic) field.Result()->SetText(u"");
  auto result = field.Result();
  auto notes = result->Footnotes();
  const int32_t existing = notes->Count();
  if (existing > 0 && existing != count) {
    // Notes of an earlier write that do not match these results: they go with the result's
    // text, and all are made anew below.
    result->SetText(u"");
    // The range and its notes are fetched again because the old ones were taken before the text
    // was cleared.
    result = field.Result();
    notes = result->Footnotes();
  }
  if (notes->Count() > 0) {
    // The number of notes already matches, so they are reused and only their text is emptied.
    for (int32_t k = 1; k <= count; ++k) notes->Item(k)->Range()->SetText(u"");
  } else {
    auto doc = result->Document();
    int32_t hidden = 0;
    int32_t position = result->Start();
    for (int32_t k = 0; k < count; ++k) {
      const WideString& mark = results.Items(k).Numbering();
      // Each note goes right after the marks before it. With a result starting at 50 and custom
      // marks of 3 and 4 characters, the notes are added at 50 and 53, and 7 characters are to be
      // hidden, or 9 under WPSHost, which counts one more for each mark.
      if (k > 0) position += Length(results.Items(k - 1).Numbering());
      if (!automatic) hidden += Length(mark) + (policy.WPSHost ? 1 : 0);
      auto at = field.Result();
      at->SetRange(position, position);
      auto note = doc->Footnotes()->Add(*at, automatic ? WideStringView() : WideStringView(mark));
      if (!automatic) {
        // The note's own copy of a custom mark, with its blank, is not wanted in its text.
        auto text = note->Range();
        text->SetStart(text->Start() - (Length(mark) + 1));
        text->SetText(u"");
      }
    }
    // Custom marks are hidden in one stretch from the start of the result. The view must not show
    // hidden text, or they would stay visible.
    if (hidden > 0) {
      auto marks = field.Result();
      const int32_t start = marks->Start();
      marks->SetRange(start, start + hidden);
      marks->Font()->SetHidden(true);
      auto view = doc->ActiveWindow()->View();
      if (view->ShowHiddenText()) view->SetShowHiddenText(false);
    }
    notes = field.Result()->Footnotes();
  }
  const double indent = results.HangingIndent();
  for (int32_t k = 1; k <= count; ++k) {
    auto text = notes->Item(k)->Range();
    // PasteRTFIntoRange swallows a host error, so one failed paste doesn't keep the remaining
    // notes from being written.
    PasteRTFIntoRange(*text, results.Items(k - 1).Output(), policy);
    if (indent != 0) {
      // The note's range is fetched anew because pasting may have collapsed and moved the one
      // above. Opposite indents make the hanging form: 24 and -24 start the first line at the
      // margin and the others 24 in.
      auto paragraphs = notes->Item(k)->Range()->ParagraphFormat();
      paragraphs->SetLeftIndent(indent);
      paragraphs->SetFirstLineIndent(-indent);
    }
  }
}

bool BeginWordUpdate(IWordApplication& app, const TWordStorePolicy& policy) {
  app.SetScreenUpdating(false);
  if (policy.WPSHost) return false;
  auto options = app.Options();
  // Smart cut and paste adjusts the spaces around pasted text, which would upset the character
  // positions counted while writing. The user's setting is returned for EndWordUpdate to restore;
  // under WPSHost it is left alone and the returned false goes unused.
  const bool saved = options->SmartCutPaste();
  options->SetSmartCutPaste(false);
  return saved;
}

void EndWordUpdate(IWordApplication& app, bool savedSmartCutPaste, const TWordStorePolicy& policy) {
  // The option is restored before the screen is refreshed again, the reverse of the order in
  // BeginWordUpdate.
  if (!policy.WPSHost) app.Options()->SetSmartCutPaste(savedSmartCutPaste);
  app.SetScreenUpdating(true);
}

// ----- documents ------------------------------------------------------------------------------

TRef<IWordDocument> OpenDocument(IWordApplication& app, WideStringView fileName) {
  return app.Documents()->Open(fileName);
}

TRef<IWordDocument> OpenDocumentEx(IWordApplication& app, WideStringView fileName, bool visible) {
  return app.Documents()->Open(fileName, visible);
}

void CloseDocument(IWordDocument& doc, int32_t saveOption) { doc.Close(saveOption); }

}  // namespace qz::wordstore
