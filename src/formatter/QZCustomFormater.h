// The base of every formatter (bibliography, endnote list, citation, footnote, proofread
// report): the inputs of one formatting run (style, groups, producer, editor properties,
// starting number), the run order, and what all formatters share: a one-run text buffer that
// merges the punctuation at the seam of two runs before the producer sees them, the output of
// one template field by its type, field handlers by field name, the choice of the style's
// language layer per reference, the per-reference preparation of anonymous works, pages,
// volumes and publishers, and the numbering of the groups.
//
// A run, as callers drive it:
//
//   formatter.SetContext(context);     // what the run reads of its process (QZFmtRunContext.h)
//   formatter.SetStyle(&style);        // the run works on its own copy (see SetStyle)
//   formatter.SetGroups(&groups);      // in their final output order
//   formatter.SetProducer(&producer);
//   formatter.OleEditorProp().Assign(&editorProp);
//   if (formatter.Execute()) rtf = formatter.GetResult();
//
// Execute is CanExecute, DoPrepare and DoExecute. Callers that need a step between preparation
// and output (the add-ins sort and number between them) call DoPrepare and DoExecute
// themselves. Either way the run cleans up on every path: what the preparation changed on the
// references (the quoted title that stands as the author of an anonymous work, and the names
// parsed from it) is put back when DoExecute ends, returns or raises, when DoPrepare raises,
// at the next DoPrepare, at DoClearup and when the formatter goes. A caller that prepares and
// then decides not to execute calls DoClearup before the references are stored anywhere.
//
// Subclasses put their own preparation into PrepareRun and their output into ExecuteRun (both
// call the base version where this says so), and register their field handlers in
// RegisterFieldHandlers, which runs once, before the first handler is looked up or added.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "base/QZXBase.h"
#include "formatter/QZCustomProducer.h"
#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZFmtReferences.h"
#include "formatter/QZFmtRunContext.h"
#include "foundation/addin/QZAddinConsts.h"
#include "model/QZStyleClasses.h"

namespace qz {

class TMarkedFields;
class TQZCustomFormater;

// Writes a data field of a template (the field's Text is its name) for a reference.
using TFieldHandler = std::function<void(TQZCustomFormater& Formater, TFmtReference& Ref,
                                         TQZStyleTemplateField& Field)>;

class TQZCustomFormater {
 public:
  // StartingNumber 1, the editor properties' defaults, nothing set.
  TQZCustomFormater();
  // Ends a run still open (the references get back what it changed).
  virtual ~TQZCustomFormater();
  TQZCustomFormater(const TQZCustomFormater&) = delete;
  TQZCustomFormater& operator=(const TQZCustomFormater&) = delete;

  // ----- the run ------------------------------------------------------------------------------

  // False, and nothing else, when CanExecute is false; otherwise DoPrepare, then DoExecute,
  // whose answer it returns. An exception of either passes on after the clean-up.
  bool Execute();
  // Style, Groups and Producer are set.
  virtual bool CanExecute();
  // Starts a run: ends the one still open, then PrepareRun. When PrepareRun raises, the run
  // is ended before the exception passes on.
  void DoPrepare();
  // Writes the output (ExecuteRun) and ends the run, also when ExecuteRun raises.
  bool DoExecute();
  // Ends the run: the references get back what the preparation changed on them. Does nothing
  // when no run is open; callers may call it any number of times.
  virtual void DoClearup();
  // Flushes the held-back run, DoFinishOutput, then the producer's document; empty without a
  // producer.
  WideString GetResult();

  // ----- what the caller sets -----------------------------------------------------------------

  // The build profile, text measurer, translated-field map and progress display the run reads;
  // TFmtRunContext::OfProcess() as it was when the formatter was made, until set.
  const TFmtRunContext& Context() const noexcept { return FContext; }
  void SetContext(const TFmtRunContext& Value) noexcept;
  // The twin of a field by the context (TFmtRunContext::TranslatedField); while a run is open,
  // each field's is looked up once in the run. The view is valid until the run ends.
  WideStringView TranslatedField(WideStringView AFieldName);

  // Every citation group of the document, for the numbering per page; not owned.
  const TFmtRefGroups* AllRefGroups() const noexcept { return FAllRefGroups; }
  void SetAllRefGroups(const TFmtRefGroups* Value) noexcept { FAllRefGroups = Value; }
  // The groups to write, in output order; not owned.
  const TFmtRefGroups* Groups() const noexcept { return FGroups; }
  virtual void SetGroups(const TFmtRefGroups* Value);
  // Where the output goes; not owned. Setting it (even to the same producer) first writes the
  // held-back run into the producer set before, so a formatter shared by many outputs never
  // carries one output's last run into the next.
  TQZCustomProducer* Producer() const noexcept { return FProducer; }
  void SetProducer(TQZCustomProducer* Value);
  // The run's own copy of the output style, or nullptr. SetStyle copies the caller's style
  // (CopyStyleForRun): template preparation and the working flags of a run change only the
  // copy, and a style the caller keeps, and may save, never changes. Settings the caller makes
  // on its own style after SetStyle reach the run when it sets the style again; the copy
  // itself may be set up through Style() (the add-ins give the citation colours that way).
  // nullptr drops the copy.
  TStyleConfigFile* Style() const noexcept { return FStyle.get(); }
  virtual void SetStyle(const TStyleConfigFile* Value);
  // The first bibliography number; 1 unless set.
  int32_t StartingNumber() const noexcept { return FStartingNumber; }
  void SetStartingNumber(int32_t Value) noexcept { FStartingNumber = Value; }
  // The editor's tab stop and character spacing; callers copy theirs in.
  TOleEditorProp& OleEditorProp() noexcept { return *FOleEditorProp; }
  const TOleEditorProp& OleEditorProp() const noexcept { return *FOleEditorProp; }

  // ----- output -------------------------------------------------------------------------------

  // Buffered output: the formatter holds the last run back and merges the punctuation where
  // the next run meets it (MergeBufferedRun), writing a run only when the next one comes or a
  // flush asks for it. An empty text with AFlush writes the held-back run; an empty text
  // without it does nothing, and AFlush has no effect on a text that is not empty. A run
  // without a font is written without font properties.
  virtual void OutputText(const WideString& AText, const TQZStyleFont* AFont, bool AFlush);
  // OutputText of the pieces of a text split at its escapes and line breaks: backslash n and
  // CR, LF or two of them in a row end a line (WriteLineBreak), backslash t writes a tab and
  // two backslashes one; a backslash before any other character stays with it. The text's
  // last character is never read as the start of an escape or break.
  void OutputTextRuns(const WideString& AText, const TQZStyleFont* AFont, bool AFlush);
  // Writes the held-back run.
  void FlushText() { OutputText(WideString(), nullptr, true); }
  // Flushes, writes the paragraph and keeps a copy of it for WriteLineBreak.
  void WriteLayoutParagraph(const TQZStyleLayoutParagraph& AParagraph);
  // A paragraph break inside one entry: flushes, then writes the last paragraph again with its
  // hanging part (LayoutStartLength, else HangingIndent) moved into the left indent, so the
  // continuation lines stand under the entry's text; the copy keeps the change.
  void WriteLineBreak();
  // One template field, by its type: data fields through their handler or as GetFieldText in
  // the field's font; tab, paragraph, reference type, UID (braced text), record number,
  // bibliography number (the group's BibNum in the default layer's citation number type) and
  // cited pages; text fields (the plural text when the field uses it). Any other type fails
  // the internal check. AGroup may be nullptr (bibliography number 0).
  void OutputTemplateField(TFmtReference& ARef, const TFmtRefGroup* AGroup,
                           TQZStyleTemplateField& AField);
  // Writes a formatted name list: every entry in AFont, names in small capitals when
  // ASmallCaps (separators, tag 1, never), then the list's Suffix when AAbbrev is enabled.
  // AFont's own small-capitals setting is left as it was.
  void OutputNameList(const TFmtPersonNames& ANames, TQZStyleFont& AFont, bool ASmallCaps,
                      const TQZStyleAuthorAbbrev* AAbbrev);
  // The text of a field for output: AGivenText when not empty, else ComposeFieldValue of the
  // field's value and its translated twin's; with the marks of the reference's
  // "_marked_fields" as markup tags when the twin has no value. A marked-fields value that
  // does not read, or whose ranges do not fit, leaves the text unmarked.
  WideString GetFieldText(TFmtReference& ARef, const WideString& AFieldName,
                          const WideString& AGivenText);

  // ----- field handlers -----------------------------------------------------------------------

  // Adds a handler; a later one for the same name (exact, letter case counts) replaces it.
  void RegisterFieldHandler(const WideString& AName, TFieldHandler AHandler);
  // A member of a formatter class as a handler.
  template <class T>
  void RegisterFieldHandler(const WideString& AName,
                            void (T::*AMethod)(TFmtReference&, TQZStyleTemplateField&)) {
    RegisterFieldHandler(
        AName, [AMethod](TQZCustomFormater& F, TFmtReference& R, TQZStyleTemplateField& E) {
          (static_cast<T&>(F).*AMethod)(R, E);
        });
  }
  // The handler of a field name, or nullptr.
  const TFieldHandler* FindFieldHandler(const WideString& AName);

  // ----- layers and per-reference preparation -------------------------------------------------

  // Chooses the layer for a reference. With multi-language output, more than one layer and a
  // reference: the layer "Chinese" when its title holds a CJK character and "English"
  // otherwise (the WPS web host takes "English" for translated output), the default layer when
  // the style has no such layer or has a layer without a language identifier; the other
  // language's layer becomes OtherStyleLayer. Otherwise the layer chosen before stays, or the
  // default layer.
  void SelectStyleLayer(const TFmtReference* ARef);
  // PrepareLayer of every layer, in order.
  void PrepareLayers();
  // Sets the author list's AnonymousText of an anonymous work by the style's AnonymousWorks:
  // the title (full title), the short title or else the title, GetAnonymousText (APA), or the
  // style's text; empty for a work with authors and for scawBlank. For the full title and APA
  // the text in double quotes also stands as the author text until the run ends.
  void PrepareAnonymous(TFmtReference& ARef);
  // Pages and PageCount from "_pages" in the style's page-number format.
  void PreparePages(TFmtReference& ARef);
  // VolumeCount from "_volume".
  void PrepareVolumeCount(TFmtReference& ARef);
  // PublisherText and TranslatedPublisherText; the current layer's replacement text when the
  // layer asks for it and the author is the publisher.
  void PreparePublisher(TFmtReference& ARef);

  // ----- numbering ----------------------------------------------------------------------------

  // Numbers the groups from StartingNumber in order: a group in a note (InNote) takes 0, a
  // mirror its main group's number, a group with references the next number, an empty group
  // keeps its number. A mirror without a main group fails the internal check.
  void NumberGroups();
  // Every group's number among the groups on its page (GetGroupNumberOnPage against
  // AllRefGroups), 0 for a group in a note; nothing without AllRefGroups.
  void NumberGroupsPerPage();
  // 1 + the groups before AGroup in AAllGroups on the same page that are neither mirrors nor in
  // a note; 0 when either is missing or AGroup is not in the list.
  static int32_t GetGroupNumberOnPage(const TFmtRefGroup* AGroup, const TFmtRefGroups* AAllGroups);
  // Whether AFields hold a bibliography-number field; APos receives the first one's position.
  static bool FindBibNumField(const TQZStyleTemplateFields& AFields, int32_t* APos = nullptr);

  // ----- measuring ----------------------------------------------------------------------------

  // A width (points) moved to the next tab stop of the editor: a width on a stop moves one
  // whole stop on, any other to the next stop. A tab stop of 0 or less moves nothing.
  double NextTabStop(double AWidth) const noexcept;

  // ----- state for subclasses and tests -------------------------------------------------------

  // The layer of the current reference and that of the other language (nullptr when none).
  TQZStyleLayer* StyleLayer() const noexcept { return FStyleLayer; }
  TQZStyleLayer* OtherStyleLayer() const noexcept { return FOtherStyleLayer; }
  // The current reference is written in its translated form.
  bool OutputTranslated() const noexcept { return FOutputTranslated; }
  void SetOutputTranslated(bool Value) noexcept { FOutputTranslated = Value; }
  // The held-back run and its font.
  const WideString& BufferedText() const noexcept { return FBufferedText; }
  TQZStyleFont& BufferedFont() const noexcept { return *FBufferedFont; }
  // The paragraph last written by WriteLayoutParagraph, as WriteLineBreak left it.
  TQZStyleLayoutParagraph& PrevParagraph() const noexcept { return *FPrevParagraph; }
  // The style writes a bibliography number, and the digits of the highest one (subclasses set
  // both).
  bool StyleHasBibNum() const noexcept { return FStyleHasBibNum; }
  int32_t MaxBibNumLength() const noexcept { return FMaxBibNumLength; }
  // Whether a run is open (prepared and not yet ended).
  bool RunOpen() const noexcept { return FRun != nullptr; }
  // Whether the open run has changed references that it puts back when it ends (an anonymous
  // work's quoted title standing as its author).
  bool RunChangedReferences() const noexcept;

  // Numbers the groups for the output (the add-ins call it after sorting); nothing here.
  virtual void CalculateBibNumberings() {}

 protected:
  // Called by GetResult after the last flush; nothing here.
  virtual void DoFinishOutput() {}
  // The text of a field that has a translated twin; the value here.
  virtual WideString ComposeFieldValue(WideStringView AValue, WideStringView ATranslated);
  // Prepares one layer's templates for the run; nothing here.
  virtual void PrepareLayer(TQZStyleLayer& ALayer) {}
  // Registers the handlers of this class; here "_pages" (the prepared Pages). Overrides call
  // the base version first.
  virtual void RegisterFieldHandlers();
  // The text written for an anonymous work under the APA rule; empty here.
  virtual WideString GetAnonymousText(TFmtReference& ARef);
  // The preparation of a run, inside DoPrepare. Here, when a producer is set: the layer chosen
  // before is forgotten, the held-back run dropped and the producer cleared. Overrides call the
  // base version first.
  virtual void PrepareRun();
  // The output of a run, inside DoExecute; true here.
  virtual bool ExecuteRun() { return true; }

  void SetStyleHasBibNum(bool Value) noexcept { FStyleHasBibNum = Value; }
  void SetMaxBibNumLength(int32_t Value) noexcept { FMaxBibNumLength = Value; }
  void SetStyleLayer(TQZStyleLayer* Value) noexcept { FStyleLayer = Value; }
  // Replaces the held-back run's text (its font stays).
  void SetBufferedText(const WideString& Value) { FBufferedText = Value; }
  // Drops the held-back run unwritten (a list drops a lone full stop before a separator).
  void DropBufferedText() noexcept { FBufferedText.clear(); }

 private:
  class TRun;

  // Fills the handler registry once.
  void EnsureFieldHandlers();
  // Writes the held-back run to the producer.
  void WriteBufferedRun();
  // The run that records the changes of the preparation; opened on first need.
  TRun& OpenRun();
  void EndRun() noexcept;

  const TFmtRefGroups* FAllRefGroups = nullptr;
  TFmtRunContext FContext = TFmtRunContext::OfProcess();
  std::unordered_map<WideString, TFieldHandler> FFieldHandlers;
  bool FFieldHandlersRegistered = false;
  const TFmtRefGroups* FGroups = nullptr;
  std::unique_ptr<TQZStyleLayoutParagraph> FPrevParagraph;
  int32_t FStartingNumber = 1;
  std::unique_ptr<TMarkedFields> FMarkedFields;
  std::unique_ptr<TOleEditorProp> FOleEditorProp;
  bool FOutputTranslated = false;
  std::unique_ptr<TStyleConfigFile> FStyle;
  WideString FBufferedText;
  std::unique_ptr<TQZStyleFont> FBufferedFont;
  bool FBufferedHasFont = false;
  TQZStyleLayer* FStyleLayer = nullptr;
  TQZStyleLayer* FOtherStyleLayer = nullptr;
  bool FStyleHasBibNum = false;
  int32_t FMaxBibNumLength = 0;
  TQZCustomProducer* FProducer = nullptr;
  std::unique_ptr<TRun> FRun;
};

}  // namespace qz
