// The word processor's object model as the add-ins use it: application, documents, ranges,
// fields, the selection, windows, panes and views, bookmarks, variables, notes, styles,
// subdocuments, sections with their headers and footers, sentences, the built-in document
// properties, and the older command bars. The add-ins reach the word processor only through
// these interfaces, so another backing can stand behind them. The stand-in behind them on Linux
// is WordApplication.h.
//
// Every member may fail with the word processor's error: EOleException with its message (and
// Word's error number in its code), as a late-bound call would. Objects of a closed document or
// of an application that quit answer "The object invoked has disconnected from its clients.".
//
// Positions are UTF-16 code units of a story. A story's text holds fields as begin marker
// U+0013, code, separator U+0014, result, end marker U+0015; an automatically numbered note's
// reference is U+0002; paragraph marks are CR (U+000D), a line break U+000B, a page break
// U+000C. Text read from a range is that text as it stands, markers included.
//
// Boundary rules (a range is start..end, start <= end):
//  - Live ranges. Ranges, bookmarks and the selection follow inserts and deletes. Text inserted
//    at a range's start goes before the range (the range moves) unless the range is collapsed
//    there (then the text goes after it, and the range stays); text inserted at its end goes
//    after it. Deleted text around a range's end moves that end to where the deleted text was.
//    A range whose own text is set, or into which something is pasted, covers the new content.
//  - InRange(other) is true when this range lies within other, both ends included, in the same
//    story of the same document.
//  - A field's code range runs from after its begin marker to its separator (to its end marker
//    when it has none); its result range from after the separator to its end marker: it ends at
//    the end marker. A field without separator has an empty result at its end marker.
//  - Expand(wdCharacter) changes nothing on a non-empty range and makes an empty one take the
//    next unit (none at the end of the story); Expand(wdParagraph) takes whole paragraphs, each
//    with its paragraph mark; both answer how many units the range grew by.
//  - The fields of a range are those whose begin marker lies in start..end (end excluded), in
//    document order, nested ones included. The notes of a range are those whose reference
//    begins in it. The bookmarks of a range are those that share a unit with it, or, where the
//    bookmark or the range is empty, that lie within the other, ends included; by start.
//  - Bookmarks whose names begin with "_" are hidden: a bookmark collection lists them (Count,
//    Item by number) only while its document's ShowHidden is on; by name they are always found.
//  - Editing keeps objects whole: an edit that would cut a field's markers or a note's
//    reference takes all of it; a bookmark whose text an edit covers goes with it (see
//    WordModel.h for all the rules). The main text ends with a paragraph mark no edit removes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/ComConnectionPoints.h"
#include "hosts/ComObjects.h"

namespace qz::hosts::word {

// ----- Word's constants -----------------------------------------------------------------------

inline constexpr int32_t wdUndefined = 9999999;
inline constexpr int32_t wdCreatorCode = 1297307460;
enum WdStoryType : int32_t {
  wdMainTextStory = 1,
  wdFootnotesStory = 2,
  wdEndnotesStory = 3,
  wdTextFrameStory = 5,
  wdEvenPagesHeaderStory = 6,
  wdPrimaryHeaderStory = 7,
  wdEvenPagesFooterStory = 8,
  wdPrimaryFooterStory = 9,
  wdFirstPageHeaderStory = 10,
  wdFirstPageFooterStory = 11,
};
enum WdUnits : int32_t { wdCharacter = 1, wdParagraph = 4, wdStory = 6 };
enum WdHeaderFooterIndex : int32_t {
  wdHeaderFooterPrimary = 1,
  wdHeaderFooterFirstPage = 2,
  wdHeaderFooterEvenPages = 3,
};
enum WdBuiltInProperty : int32_t {
  wdPropertyTitle = 1,
  wdPropertySubject = 2,
  wdPropertyAuthor = 3,
  wdPropertyKeywords = 4,
  wdPropertyComments = 5,
};
enum WdUnderline : int32_t { wdUnderlineNone = 0, wdUnderlineSingle = 1 };
inline constexpr int32_t wdColorAutomatic = -16777216;
enum WdCollapseDirection : int32_t { wdCollapseEnd = 0, wdCollapseStart = 1 };
enum WdSelectionType : int32_t { wdNoSelection = 0, wdSelectionIP = 1, wdSelectionNormal = 2 };
enum WdInformation : int32_t {
  wdActiveEndAdjustedPageNumber = 1,
  wdActiveEndPageNumber = 3,
  wdNumberOfPagesInDocument = 4,
};
enum WdFieldType : int32_t {
  wdFieldEmpty = -1,
  wdFieldTOCEntry = 9,
  wdFieldTOC = 13,
  wdFieldComments = 19,
  wdFieldPage = 33,
  wdFieldTOA = 73,
  wdFieldTOAEntry = 74,
  wdFieldAddin = 81,
};
enum WdFieldKind : int32_t {
  wdFieldKindNone = 0,
  wdFieldKindHot = 1,
  wdFieldKindWarm = 2,
  wdFieldKindCold = 3,
};
enum WdGoToItem : int32_t { wdGoToBookmark = -1 };
enum WdSaveOptions : int32_t {
  wdDoNotSaveChanges = 0,
  wdSaveChanges = -1,
  wdPromptToSaveChanges = -2,
};
enum WdViewType : int32_t { wdNormalView = 1, wdOutlineView = 2, wdPrintView = 3 };
enum WdSeekView : int32_t { wdSeekMainDocument = 0, wdSeekFootnotes = 7 };
enum WdSpecialPane : int32_t { wdPaneNone = 0, wdPaneFootnotes = 7 };
enum WdOrganizerObject : int32_t { wdOrganizerObjectCommandBars = 2 };
enum MsoControlType : int32_t { msoControlButton = 1 };
enum MsoButtonStyle : int32_t {
  msoButtonIcon = 1,
  msoButtonCaption = 2,
  msoButtonIconAndCaption = 3,
};
enum MsoBarPosition : int32_t { msoBarLeft = 0, msoBarTop = 1 };

// ----- identifiers ----------------------------------------------------------------------------

inline constexpr TIID IID_WordApplication = GUIDOf(u"{00020970-0000-0000-C000-000000000046}");
inline constexpr TIID IID_WordDocument = GUIDOf(u"{0002096B-0000-0000-C000-000000000046}");
inline constexpr TIID IID_WordWindow = GUIDOf(u"{00020962-0000-0000-C000-000000000046}");
inline constexpr TIID IID_WordSelection = GUIDOf(u"{00020975-0000-0000-C000-000000000046}");
inline constexpr TIID DIID_ApplicationEvents2 = GUIDOf(u"{000209FE-0000-0000-C000-000000000046}");
inline constexpr TIID IID_CommandBars = GUIDOf(u"{000C0302-0000-0000-C000-000000000046}");
inline constexpr TIID IID_CommandBarButton = GUIDOf(u"{000C030E-0000-0000-C000-000000000046}");
inline constexpr TIID DIID_CommandBarButtonEvents =
    GUIDOf(u"{000C0351-0000-0000-C000-000000000046}");
// The stand-in's own identifiers of the other interfaces.
inline constexpr TIID IID_WordDocuments = GUIDOf(u"{8C0EF121-95C3-4D33-9BD5-508A76EE1172}");
inline constexpr TIID IID_WordRange = GUIDOf(u"{0A0004A0-CE43-4542-A27D-39F5B5FCF3A4}");
inline constexpr TIID IID_WordFields = GUIDOf(u"{9F0C61D9-CDC4-438C-BF7B-50AC6A31BBC7}");
inline constexpr TIID IID_WordField = GUIDOf(u"{0999F7C6-DFE3-47F5-A1CC-7B06161A9AFD}");
inline constexpr TIID IID_WordPane = GUIDOf(u"{9BDCF20F-A82F-4896-B36E-CAD03760B179}");
inline constexpr TIID IID_WordPanes = GUIDOf(u"{0496565A-4266-412A-96E6-83F69911F87D}");
inline constexpr TIID IID_WordView = GUIDOf(u"{AEDB56D5-8FD8-4AC9-9BE8-FB7E8DE14F2C}");
inline constexpr TIID IID_WordBookmarks = GUIDOf(u"{F41D254F-D6BD-4017-968C-2B2F07A08A1D}");
inline constexpr TIID IID_WordBookmark = GUIDOf(u"{F3DB7AB2-8681-4225-AC52-B7C5E0AFAA5B}");
inline constexpr TIID IID_WordVariables = GUIDOf(u"{892850D3-1206-486A-B46D-5419CEA3D1B6}");
inline constexpr TIID IID_WordVariable = GUIDOf(u"{16485F49-D9E1-44FE-863E-1F7C29BAC3AA}");
inline constexpr TIID IID_WordFootnotes = GUIDOf(u"{2D0E5147-25A1-4224-B715-8BD19757383F}");
inline constexpr TIID IID_WordFootnote = GUIDOf(u"{049234CF-77A6-41F4-8D14-FC405C0E3DB8}");
inline constexpr TIID IID_WordStyles = GUIDOf(u"{158A1BB6-B50C-4BD0-BB97-29C3028B67A6}");
inline constexpr TIID IID_WordStyle = GUIDOf(u"{8981034D-B0AC-4AC1-A86A-5165BD6D30B1}");
inline constexpr TIID IID_WordFont = GUIDOf(u"{20CD76B8-AAFA-4829-9DEA-C366E5061569}");
inline constexpr TIID IID_WordParagraphFormat = GUIDOf(u"{B98293F6-005B-433C-8748-FAAAAAE56E17}");
inline constexpr TIID IID_WordSubdocuments = GUIDOf(u"{E96A1314-F63A-409E-8359-CDF83E91C09D}");
inline constexpr TIID IID_WordSubdocument = GUIDOf(u"{7B27D7A3-6F4D-4527-8E07-D9BA035EC01C}");
inline constexpr TIID IID_WordStoryRanges = GUIDOf(u"{60828490-4050-49B3-9276-1B284FD3F172}");
inline constexpr TIID IID_WordOptions = GUIDOf(u"{13369AFF-4C6A-493B-A326-2C08F3974B8D}");
inline constexpr TIID IID_WordTemplate = GUIDOf(u"{040C0F3B-0D8E-4AF6-81C0-77FE1C584E46}");
inline constexpr TIID IID_WordSections = GUIDOf(u"{5B0C81E4-8E0B-4C67-9D0B-1E7C3F0A4B21}");
inline constexpr TIID IID_WordSection = GUIDOf(u"{6D7E2F13-2A4C-4E58-8B61-3C9D0E5F7A32}");
inline constexpr TIID IID_WordHeadersFooters = GUIDOf(u"{7E8F3024-3B5D-4F69-9C72-4DAE1F608B43}");
inline constexpr TIID IID_WordHeaderFooter = GUIDOf(u"{8F904135-4C6E-407A-AD83-5EBF20719C54}");
inline constexpr TIID IID_WordSentences = GUIDOf(u"{90A15246-5D7F-418B-BE94-6FC0318200D5}");
inline constexpr TIID IID_WordCharacters = GUIDOf(u"{A1B26357-6E80-429C-8FA5-70D14293B1E6}");
inline constexpr TIID IID_WordDocumentProperties =
    GUIDOf(u"{B2C37468-7F91-43AD-90B6-81E253A4C2F7}");
inline constexpr TIID IID_WordDocumentProperty = GUIDOf(u"{C3D48579-80A2-44BE-A1C7-92F364B5D308}");
inline constexpr TIID IID_CommandBar = GUIDOf(u"{E7A1CE45-61DA-4C30-8368-23ABEEFA83BC}");
inline constexpr TIID IID_CommandBarControls = GUIDOf(u"{204EA040-3B6C-4374-9A37-EFDE742A20BF}");
inline constexpr TIID IID_CommandBarControl = GUIDOf(u"{7A822566-4252-4B19-A630-365B148FE3FC}");
inline constexpr TIID IID_PictureDisp = GUIDOf(u"{A62A6C57-61FA-466B-A225-B6A08CE7DDAC}");

class IWordDocument;
class IWordDocuments;
class IWordRange;
class IWordFields;
class IWordField;
class IWordSelection;
class IWordWindow;
class IWordPane;
class IWordPanes;
class IWordView;
class IWordBookmarks;
class IWordBookmark;
class IWordVariables;
class IWordVariable;
class IWordFootnotes;
class IWordFootnote;
class IWordStyles;
class IWordStyle;
class IWordFont;
class IWordParagraphFormat;
class IWordSubdocuments;
class IWordSubdocument;
class IWordStoryRanges;
class IWordOptions;
class IWordTemplate;
class IWordSections;
class IWordSection;
class IWordHeadersFooters;
class IWordHeaderFooter;
class IWordSentences;
class IWordCharacters;
class IWordDocumentProperties;
class IWordDocumentProperty;
class ICommandBars;
class ICommandBar;
class ICommandBarControls;
class ICommandBarControl;
class ICommandBarButton;
class IPictureDisp;

template <class I>
using TRef = std::shared_ptr<I>;

// ----- application ----------------------------------------------------------------------------

// Application events (the application is a connection-point container with the point
// DIID_ApplicationEvents2). A sink answers that identifier either with this typed interface or
// with a dispatch interface; the latter is invoked with the dispatch ids in the comments, its
// arguments in call order (objects as dispatch objects, var Booleans as by-reference slots).
// Activating a document: WindowDeactivate of the one that was active, WindowActivate,
// DocumentChange. A document made or opened: NewDocument or DocumentOpen, then it is activated
// (one opened invisibly is not: DocumentChange alone). Closing one: DocumentBeforeClose (Cancel
// keeps it open), WindowActivate of the document that becomes active when it was the active
// one, DocumentChange. Save and SaveAs: DocumentBeforeSave (Cancel skips the save). A member
// that moves the selection of the active document: WindowSelectionChange. Quit: each document
// closes, then Quit. What a sink raises stays with it.
class IWordApplicationEvents2 : public virtual IComObject {
 public:
  virtual void Startup() {}
  virtual void Quit() {}
  virtual void DocumentChange() {}
  virtual void DocumentOpen(const TRef<IWordDocument>& doc) {}
  virtual void DocumentBeforeClose(const TRef<IWordDocument>& doc, bool& cancel) {}
  virtual void DocumentBeforePrint(const TRef<IWordDocument>& doc, bool& cancel) {}
  virtual void DocumentBeforeSave(const TRef<IWordDocument>& doc, bool& saveAsUI, bool& cancel) {}
  virtual void NewDocument(const TRef<IWordDocument>& doc) {}
  virtual void WindowActivate(const TRef<IWordDocument>& doc, const TRef<IWordWindow>& wn) {}
  virtual void WindowDeactivate(const TRef<IWordDocument>& doc, const TRef<IWordWindow>& wn) {}
  virtual void WindowSelectionChange(const TRef<IWordSelection>& sel) {}
  virtual void WindowBeforeRightClick(const TRef<IWordSelection>& sel, bool& cancel) {}
  virtual void WindowBeforeDoubleClick(const TRef<IWordSelection>& sel, bool& cancel) {}
};
// The dispatch ids of the events.
enum WdApplicationEvent : DISPID {
  wdeStartup = 1,
  wdeQuit = 2,
  wdeDocumentChange = 3,
  wdeDocumentOpen = 4,
  wdeDocumentBeforeClose = 6,
  wdeDocumentBeforePrint = 7,
  wdeDocumentBeforeSave = 8,
  wdeNewDocument = 9,
  wdeWindowActivate = 10,
  wdeWindowDeactivate = 11,
  wdeWindowSelectionChange = 12,
  wdeWindowBeforeRightClick = 13,
  wdeWindowBeforeDoubleClick = 14,
};

class IWordApplication : public virtual IComObject {
 public:
  virtual qz::WideString Name() = 0;     // "Microsoft Word"
  virtual qz::WideString Version() = 0;  // "16.0"
  virtual TRef<IWordDocuments> Documents() = 0;
  // Raise 4248 "This command is not available because no document is open." without one.
  virtual TRef<IWordDocument> ActiveDocument() = 0;
  virtual TRef<IWordSelection> Selection() = 0;
  virtual TRef<IWordWindow> ActiveWindow() = 0;
  virtual bool ScreenUpdating() = 0;
  virtual void SetScreenUpdating(bool value) = 0;
  virtual bool Visible() = 0;
  virtual void SetVisible(bool value) = 0;
  virtual TRef<IWordOptions> Options() = 0;
  virtual TRef<IWordTemplate> NormalTemplate() = 0;
  virtual TRef<ICommandBars> CommandBars() = 0;
  // Deletes the item name of the kind object (command bars only) from the template whose full
  // name is source.
  virtual void OrganizerDelete(qz::WideStringView source, qz::WideStringView name,
                               int32_t object) = 0;
  virtual void Activate() = 0;
  // Closes every document (each may cancel, which ends the quitting), then quits.
  virtual void Quit(int32_t saveChanges = wdDoNotSaveChanges) = 0;
};

class IWordOptions : public virtual IComObject {
 public:
  virtual bool SmartCutPaste() = 0;
  virtual void SetSmartCutPaste(bool value) = 0;
};

class IWordTemplate : public virtual IComObject {
 public:
  virtual qz::WideString Name() = 0;
  virtual qz::WideString FullName() = 0;
};

class IWordDocuments : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<IWordDocument> Item(int32_t index) = 0;  // from 1, in the order they opened
  // A new empty document ("Document1", ...), made active.
  virtual TRef<IWordDocument> Add() = 0;
  // A new document ("Document1", ...) with the content of a template file (RTF, or plain text),
  // which stays as it is: the new document has no file yet. NewDocument is fired as for Add();
  // 5174 when the file cannot be read.
  virtual TRef<IWordDocument> Add(qz::WideStringView templateFile) = 0;
  // Opens a document file (RTF, or plain text); one already open is answered again. A visible
  // document is made active; an invisible one is opened without becoming active.
  virtual TRef<IWordDocument> Open(qz::WideStringView fileName, bool visible = true) = 0;
};

// ----- document -------------------------------------------------------------------------------

class IWordDocument : public virtual IComObject {
 public:
  virtual qz::WideString FullName() = 0;  // the file, or "Document1" before it was saved
  virtual qz::WideString Name() = 0;      // without its folder
  virtual int32_t Creator() = 0;          // wdCreatorCode
  virtual double DefaultTabStop() = 0;    // points
  virtual void SetDefaultTabStop(double points) = 0;
  virtual TRef<IWordVariables> Variables() = 0;
  virtual TRef<IWordFields> Fields() = 0;                          // of the main text
  virtual TRef<IWordRange> Range(int32_t start, int32_t end) = 0;  // of the main text
  virtual TRef<IWordRange> Content() = 0;                          // the whole main text
  virtual TRef<IWordStoryRanges> StoryRanges() = 0;
  virtual TRef<IWordBookmarks> Bookmarks() = 0;
  virtual TRef<IWordFootnotes> Footnotes() = 0;
  virtual TRef<IWordStyles> Styles() = 0;
  virtual TRef<IWordSubdocuments> Subdocuments() = 0;
  virtual TRef<IWordWindow> ActiveWindow() = 0;
  virtual void Activate() = 0;
  // RTF, written atomically (a failed save leaves the file as it was and raises). Save raises
  // for a document that has no file yet.
  virtual void Save() = 0;
  virtual void SaveAs(qz::WideStringView fileName) = 0;
  // wdSaveChanges saves a document that has a file; the others do not save (nobody is asked).
  virtual void Close(int32_t saveChanges = wdPromptToSaveChanges) = 0;

  // ----- what a paper template needs (sections, sentences, properties)
  virtual TRef<IWordSections> Sections() = 0;
  // The sentences of the main text (the rule is at IWordSentences).
  virtual TRef<IWordSentences> Sentences() = 0;
  // Also late-bound: the document's dispatch answers BuiltInDocumentProperties(index), an object
  // whose Value is the property's text.
  virtual TRef<IWordDocumentProperties> BuiltInDocumentProperties() = 0;
};

// Sections. The main text is cut into sections by section breaks: each break is one unit U+000C
// (the character Word shows for it; a page break is the same character without a section) that
// ends its section, and the last section has none. A break stands after the paragraph mark of
// its section's last paragraph (the RTF reader and the markup put one there when it is missing),
// so no paragraph is cut by it. A section's range runs from the end of the previous break to the
// end of its own (to the end of the main text for the last). Deleting a break joins its section
// to the next one, which keeps the next one's headers and footers.
class IWordSections : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<IWordSection> Item(int32_t index) = 0;  // from 1; 5941 out of range
};

class IWordSection : public virtual IComObject {
 public:
  virtual TRef<IWordRange> Range() = 0;
  virtual int32_t Index() = 0;  // from 1; 5825 "Object has been deleted." once its break is gone
  virtual TRef<IWordHeadersFooters> Headers() = 0;
  virtual TRef<IWordHeadersFooters> Footers() = 0;
};

// The headers (or footers) of one section. Only the primary one (wdHeaderFooterPrimary) is kept;
// the first-page and even-page ones answer 5941.
class IWordHeadersFooters : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;  // 1
  virtual TRef<IWordHeaderFooter> Item(int32_t index) = 0;
};

// A section's header or footer. A section that has none of its own is linked to the previous
// section's and shows that story (the first section's is made, empty, when first asked for).
class IWordHeaderFooter : public virtual IComObject {
 public:
  virtual TRef<IWordRange> Range() = 0;  // the whole story (wdPrimaryHeaderStory or ...Footer...)
  virtual int32_t Index() = 0;           // wdHeaderFooterPrimary
  virtual bool LinkToPrevious() = 0;
  virtual bool Exists() = 0;  // true: the primary one always exists
};

// The sentences of the main text as live ranges, made on each request. A sentence ends
//  - after ".", "!" or "?" followed by one or more blanks (U+0020), the blanks included; when a
//    paragraph mark follows those blanks it ends the sentence instead (so no sentence is a bare
//    mark after the end of another);
//  - after a paragraph mark, together with the section breaks right after it;
//  - at the end of the main text.
// A field lies whole in one sentence: nothing between its begin and end markers ends one.
class IWordSentences : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<IWordRange> Item(int32_t index) = 0;  // from 1; 5941 out of range
};

// The characters of a range: one range per code unit.
class IWordCharacters : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<IWordRange> Item(int32_t index) = 0;  // from 1; 5941 out of range
};

// The built-in document properties by number (WdBuiltInProperty): 1 title, 2 subject, 3 author,
// 4 keywords, 5 comments; others answer 5941. Their values are text, empty when not set.
class IWordDocumentProperties : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;  // 5
  virtual TRef<IWordDocumentProperty> Item(int32_t index) = 0;
};

class IWordDocumentProperty : public virtual IComObject {
 public:
  virtual qz::WideString Name() = 0;  // "Title", "Subject", "Author", "Keywords", "Comments"
  virtual qz::WideString Value() = 0;
  virtual void SetValue(qz::WideStringView value) = 0;
};

class IWordStoryRanges : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  // The first story of the type; 5941 "The requested member of the collection does not exist."
  // when the document has none (the notes story exists while there are notes; the primary
  // header and footer stories while a section has its own: the first such section's is
  // answered). Endnotes, even-page and first-page headers and footers are never kept.
  virtual TRef<IWordRange> Item(int32_t storyType) = 0;
};

// ----- range ----------------------------------------------------------------------------------

class IWordRange : public virtual IComObject {
 public:
  virtual int32_t Start() = 0;
  virtual void SetStart(int32_t value) = 0;  // an end before it moves with it
  virtual int32_t End() = 0;
  virtual void SetEnd(int32_t value) = 0;  // a start after it moves with it
  virtual void SetRange(int32_t start, int32_t end) = 0;
  virtual qz::WideString Text() = 0;
  // Replaces the range's text (CR LF and LF become paragraph marks; markers are dropped); the
  // range then covers the new text.
  virtual void SetText(qz::WideStringView text) = 0;
  virtual void Collapse(int32_t direction = wdCollapseStart) = 0;
  virtual int32_t Expand(int32_t unit) = 0;
  virtual int32_t MoveEnd(int32_t unit = wdCharacter, int32_t count = 1) = 0;
  virtual bool InRange(IWordRange& other) = 0;
  virtual TRef<IWordFields> Fields() = 0;
  virtual TRef<IWordFootnotes> Footnotes() = 0;
  virtual TRef<IWordBookmarks> Bookmarks() = 0;
  virtual TRef<IWordFont> Font() = 0;
  virtual TRef<IWordParagraphFormat> ParagraphFormat() = 0;
  // wdActiveEndPageNumber (and wdActiveEndAdjustedPageNumber): the page of the range's end;
  // wdNumberOfPagesInDocument. Pages: see TWordDocModel::PageOf.
  virtual int32_t Information(int32_t type) = 0;
  virtual int32_t StoryType() = 0;
  // The next story of the same type (text frames; the primary header or footer of the next
  // section that has its own); nullptr when there is none.
  virtual TRef<IWordRange> NextStoryRange() = 0;
  // Replaces the range by the clipboard's "Rich Text Format", else its text; the range then
  // covers what was pasted. 4605 when the clipboard holds neither.
  virtual void Paste() = 0;
  virtual int32_t Delete() = 0;  // the units deleted
  virtual void Select() = 0;
  virtual TRef<IWordDocument> Document() = 0;
  virtual TRef<IWordApplication> Application() = 0;

  // ----- what a paper template needs
  // The text as a reader sees it: field results, not codes or field markers.
  virtual qz::WideString VisibleText() = 0;
  virtual TRef<IWordCharacters> Characters() = 0;
  // The paragraph style of the paragraphs the range touches ("Normal" unless one was given);
  // nullptr where they differ (a late-bound read of Style.NameLocal then fails).
  virtual TRef<IWordStyle> Style() = 0;
};

// Character format of a range; reads answer wdUndefined (a name: empty) where the range mixes
// values; an empty range answers the format text typed there would take.
class IWordFont : public virtual IComObject {
 public:
  virtual qz::WideString Name() = 0;
  virtual void SetName(qz::WideStringView value) = 0;
  virtual double Size() = 0;  // points
  virtual void SetSize(double points) = 0;
  virtual int32_t Hidden() = 0;  // -1 true, 0 false
  virtual void SetHidden(bool value) = 0;
  // -1 true, 0 false, wdUndefined mixed, as Hidden.
  virtual int32_t Bold() = 0;
  virtual void SetBold(bool value) = 0;
  virtual int32_t Italic() = 0;
  virtual void SetItalic(bool value) = 0;
  virtual int32_t SmallCaps() = 0;
  virtual void SetSmallCaps(bool value) = 0;
  virtual int32_t Subscript() = 0;
  virtual void SetSubscript(bool value) = 0;
  virtual int32_t Superscript() = 0;
  virtual void SetSuperscript(bool value) = 0;
  // wdUnderlineNone or wdUnderlineSingle (every kind of underline reads as single).
  virtual int32_t Underline() = 0;
  virtual void SetUnderline(int32_t value) = 0;
  // Red in the low byte, then green and blue; wdColorAutomatic; wdUndefined mixed.
  virtual int32_t Color() = 0;
  virtual void SetColor(int32_t value) = 0;
};

// Paragraph format of the paragraphs a range touches, in points.
class IWordParagraphFormat : public virtual IComObject {
 public:
  virtual double LeftIndent() = 0;
  virtual void SetLeftIndent(double points) = 0;
  virtual double FirstLineIndent() = 0;
  virtual void SetFirstLineIndent(double points) = 0;
};

// ----- fields ---------------------------------------------------------------------------------

class IWordFields : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<IWordField> Item(int32_t index) = 0;  // from 1
  // A field over the range (which it replaces): its code is " " + the type's keyword + " " +
  // text + " " (+ "\* MERGEFORMAT " when preserving the format), or text alone for
  // wdFieldEmpty; its result is empty.
  virtual TRef<IWordField> Add(IWordRange& range, int32_t type = wdFieldEmpty,
                               qz::WideStringView text = {}, bool preserveFormatting = false) = 0;
};

class IWordField : public virtual IComObject {
 public:
  virtual TRef<IWordRange> Code() = 0;
  virtual TRef<IWordRange> Result() = 0;
  // The type given at Add, or read from the code's first word when the document was opened or
  // the field updated.
  virtual int32_t Type() = 0;
  virtual int32_t Kind() = 0;  // wdFieldKindWarm with a result, wdFieldKindNone without
  virtual qz::WideString Data() = 0;
  virtual void SetData(qz::WideStringView value) = 0;
  virtual int32_t Index() = 0;          // from 1 among the fields of its story
  virtual TRef<IWordField> Next() = 0;  // in its story; nullptr after the last
  virtual TRef<IWordField> Previous() = 0;
  virtual void Select() = 0;
  virtual void Delete() = 0;
  virtual void Unlink() = 0;  // the result stays as text
  virtual bool Update() = 0;
};

// ----- selection, windows, panes, views -------------------------------------------------------

class IWordSelection : public virtual IComObject {
 public:
  virtual TRef<IWordRange> Range() = 0;  // a new range over the selection
  virtual int32_t Start() = 0;
  virtual void SetStart(int32_t value) = 0;
  virtual int32_t End() = 0;
  virtual void SetEnd(int32_t value) = 0;
  virtual void SetRange(int32_t start, int32_t end) = 0;
  virtual int32_t Type() = 0;  // wdSelectionIP or wdSelectionNormal
  virtual qz::WideString Text() = 0;
  virtual int32_t StoryType() = 0;
  virtual TRef<IWordFields> Fields() = 0;
  virtual TRef<IWordBookmarks> Bookmarks() = 0;
  virtual void Collapse(int32_t direction = wdCollapseStart) = 0;
  // Collapses to the end (count > 0) or start and moves count units; answers how far it went.
  virtual int32_t Move(int32_t unit = wdCharacter, int32_t count = 1) = 0;
  // Selects the bookmark (wdGoToBookmark) in its story; 5101 "This bookmark does not exist."
  virtual TRef<IWordRange> GoTo(int32_t what, qz::WideStringView name) = 0;
  // Pastes over the selection, which then stands after what was pasted.
  virtual void Paste() = 0;
  virtual TRef<IWordDocument> Document() = 0;
  // A typed backspace: a selection that holds text loses it; an insertion point loses the unit
  // before it (a whole field or note reference when that unit belongs to one, by the edit
  // rules), nothing at the start of its story.
  virtual void TypeBackspace() = 0;
};

class IWordWindow : public virtual IComObject {
 public:
  virtual qz::WideString Caption() = 0;
  virtual TRef<IWordView> View() = 0;
  virtual TRef<IWordPane> ActivePane() = 0;
  virtual TRef<IWordPanes> Panes() = 0;
  virtual TRef<IWordSelection> Selection() = 0;
  virtual TRef<IWordDocument> Document() = 0;
  virtual void Activate() = 0;
};

class IWordPanes : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;  // 2 while a special pane is split off
  virtual TRef<IWordPane> Item(int32_t index) = 0;
};

class IWordPane : public virtual IComObject {
 public:
  virtual TRef<IWordView> View() = 0;
  // Closes the special pane (the second); the first cannot be closed (4198 "Command failed").
  virtual void Close() = 0;
};

class IWordView : public virtual IComObject {
 public:
  virtual int32_t Type() = 0;  // wdPrintView at first
  virtual void SetType(int32_t value) = 0;
  // Which story the view edits; setting it raises 4605 in the normal and outline views.
  virtual int32_t SeekView() = 0;
  virtual void SetSeekView(int32_t value) = 0;
  virtual int32_t SplitSpecial() = 0;  // wdPaneNone or the split-off special pane
  virtual void SetSplitSpecial(int32_t value) = 0;
  virtual bool ShowHiddenText() = 0;
  virtual void SetShowHiddenText(bool value) = 0;
};

// ----- bookmarks, variables, notes, styles, subdocuments --------------------------------------

class IWordBookmarks : public virtual IComObject {
 public:
  // The listed bookmarks (hidden ones only while ShowHidden is on): of the document by name,
  // of a range by start.
  virtual int32_t Count() = 0;
  virtual TRef<IWordBookmark> Item(int32_t index) = 0;
  // Any bookmark of that name (names compare without regard to case); 5941 when none.
  virtual TRef<IWordBookmark> Item(qz::WideStringView name) = 0;
  // Adds a bookmark over the range, or moves the one of that name there; 5828 "Bad bookmark
  // name." for a name that is not 1 to 40 letters, digits and "_" beginning with a letter or "_".
  virtual TRef<IWordBookmark> Add(qz::WideStringView name, IWordRange& range) = 0;
  virtual bool Exists(qz::WideStringView name) = 0;
  // The document's: setting it on any collection of the document sets it for all.
  virtual bool ShowHidden() = 0;
  virtual void SetShowHidden(bool value) = 0;
};

class IWordBookmark : public virtual IComObject {
 public:
  virtual qz::WideString Name() = 0;
  virtual TRef<IWordRange> Range() = 0;
  virtual int32_t Start() = 0;
  virtual int32_t End() = 0;
  virtual int32_t StoryType() = 0;
  virtual void Select() = 0;
  virtual void Delete() = 0;
};

class IWordVariables : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<IWordVariable> Item(int32_t index) = 0;  // from 1, in the order they were added
  // The variable of that name, also before it exists: reading its value then raises 5825
  // "Object has been deleted.", setting it creates it.
  virtual TRef<IWordVariable> Item(qz::WideStringView name) = 0;
  // 5903 "The variable name already exists." when it does.
  virtual TRef<IWordVariable> Add(qz::WideStringView name, qz::WideStringView value) = 0;
};

class IWordVariable : public virtual IComObject {
 public:
  virtual qz::WideString Name() = 0;
  virtual qz::WideString Value() = 0;
  virtual void SetValue(qz::WideStringView value) = 0;
  virtual int32_t Index() = 0;
  virtual void Delete() = 0;
};

class IWordFootnotes : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<IWordFootnote> Item(int32_t index) = 0;
  // A note whose reference goes at the range's end: an automatically numbered one, or one with
  // the custom mark reference (at most ten units); its text follows its mark and a blank.
  virtual TRef<IWordFootnote> Add(IWordRange& range, qz::WideStringView reference = {},
                                  qz::WideStringView text = {}) = 0;
};

class IWordFootnote : public virtual IComObject {
 public:
  virtual TRef<IWordRange> Range() = 0;      // the note's text, in the notes story
  virtual TRef<IWordRange> Reference() = 0;  // the reference, in the main text
  virtual int32_t Index() = 0;
  virtual void Delete() = 0;
};

class IWordStyles : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<IWordStyle> Item(int32_t index) = 0;
  virtual TRef<IWordStyle> Item(qz::WideStringView name) = 0;  // 5941 when none
};

class IWordStyle : public virtual IComObject {
 public:
  virtual qz::WideString NameLocal() = 0;
  virtual TRef<IWordFont> Font() = 0;
};

class IWordSubdocuments : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<IWordSubdocument> Item(int32_t index) = 0;
  virtual TRef<IWordSubdocument> AddFromFile(qz::WideStringView fileName) = 0;
};

class IWordSubdocument : public virtual IComObject {
 public:
  // True while set so, or while its file is open as a document of its own.
  virtual bool Locked() = 0;
  virtual void SetLocked(bool value) = 0;
  virtual qz::WideString Name() = 0;  // the subdocument's file
};

// ----- command bars ---------------------------------------------------------------------------

// A picture as the platform's picture factory makes it from a bitmap's bytes.
class IPictureDisp : public virtual IComObject {
 public:
  virtual std::vector<uint8_t> Bits() = 0;
};
TRef<IPictureDisp> CreatePicture(std::vector<uint8_t> bits);

class ICommandBars : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<ICommandBar> Item(int32_t index) = 0;
  virtual TRef<ICommandBar> Item(qz::WideStringView name) = 0;  // 5941 when none
  // A bar that is not temporary stays in the normal template from one run to the next.
  virtual TRef<ICommandBar> Add(qz::WideStringView name, int32_t position = msoBarTop,
                                bool menuBar = false, bool temporary = false) = 0;
};

class ICommandBar : public virtual IComObject {
 public:
  virtual qz::WideString Name() = 0;
  virtual void SetName(qz::WideStringView value) = 0;
  virtual bool Visible() = 0;
  virtual void SetVisible(bool value) = 0;
  virtual TRef<ICommandBarControls> Controls() = 0;
  // The first control of the type (0: any), id (0: any) and tag (empty: any; exact), visible
  // ones only when asked; nullptr when none. (The bars hold no sub-bars, so recursive changes
  // nothing.)
  virtual TRef<ICommandBarControl> FindControl(int32_t type, int32_t id, qz::WideStringView tag,
                                               bool visibleOnly, bool recursive) = 0;
  virtual void Delete() = 0;
};

class ICommandBarControls : public virtual IComObject {
 public:
  virtual int32_t Count() = 0;
  virtual TRef<ICommandBarControl> Item(int32_t index) = 0;
  // A control in front of the control numbered before (0: at the end).
  virtual TRef<ICommandBarControl> Add(int32_t type = msoControlButton, int32_t id = 1,
                                       int32_t before = 0, bool temporary = false) = 0;
};

class ICommandBarControl : public virtual IComObject {
 public:
  virtual int32_t Type() = 0;
  virtual int32_t Id() = 0;
  virtual qz::WideString Tag() = 0;
  virtual void SetTag(qz::WideStringView value) = 0;
  virtual qz::WideString TooltipText() = 0;
  virtual void SetTooltipText(qz::WideStringView value) = 0;
  virtual qz::WideString Caption() = 0;
  virtual void SetCaption(qz::WideStringView value) = 0;
  virtual bool Visible() = 0;
  virtual void SetVisible(bool value) = 0;
  virtual void Delete() = 0;
  // What a click does: the button's Click event to its sinks.
  virtual void Execute() = 0;
};

// A button is a connection-point container with DIID_CommandBarButtonEvents; a dispatch sink is
// invoked with dispatch id 1 and the arguments (button, by-reference CancelDefault).
class ICommandBarButton : public virtual ICommandBarControl {
 public:
  virtual int32_t Style() = 0;
  virtual void SetStyle(int32_t value) = 0;
  virtual int32_t FaceId() = 0;
  virtual void SetFaceId(int32_t value) = 0;
  virtual TRef<IPictureDisp> Picture() = 0;  // nullptr when none
  virtual void SetPicture(const TRef<IPictureDisp>& value) = 0;
  virtual TRef<IPictureDisp> Mask() = 0;
  virtual void SetMask(const TRef<IPictureDisp>& value) = 0;
  // The face through the clipboard, as a device-independent bitmap (format 8): PasteFace takes
  // it from there (4605 when the clipboard has none), CopyFace puts it there.
  virtual void PasteFace() = 0;
  virtual void CopyFace() = 0;
};

class ICommandBarButtonEvents : public virtual IComObject {
 public:
  virtual void Click(const TRef<ICommandBarButton>& ctrl, bool& cancelDefault) {}
};

}  // namespace qz::hosts::word
