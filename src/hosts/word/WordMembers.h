// The members of the stand-in word processor's object model, each named once: every member asks
// its failure injection (WordFailures.h) under its constant, and a test that names a member
// which does not exist is told so instead of injecting a failure nobody meets.
#pragma once

#include <algorithm>
#include <array>

#include "base/QZXBase.h"

namespace qz::hosts::wm {

// Names the members of a word processor's object model as "Object.Member" strings and answers
// whether a given string is one of them. The constants feed two tables, one for the main set and
// one for the members a paper template needs, and IsMember looks a string up in the first and then
// in the second. Both lookups are binary searches, so each table must stay in ascending order of
// the strings themselves. Everything is a compile-time constant without mutable state, so no call
// has to come before another.
inline constexpr qz::WideStringView kApplicationActivate = u"Application.Activate";
// Adding a member to this group takes three edits: the constant, its entry at the sorted place in
// kAllMembers, and the array's size. A size left too small does not compile. A size too large does
// compile, but fills the tail with empty names, which sort before every real one and so break the
// order that the search needs.
inline constexpr qz::WideStringView kApplicationActiveDocument = u"Application.ActiveDocument";
inline constexpr qz::WideStringView kApplicationActiveWindow = u"Application.ActiveWindow";
inline constexpr qz::WideStringView kApplicationCommandBars = u"Application.CommandBars";
inline constexpr qz::WideStringView kApplicationDocuments = u"Application.Documents";
inline constexpr qz::WideStringView kApplicationName = u"Application.Name";
inline constexpr qz::WideStringView kApplicationNormalTemplate = u"Application.NormalTemplate";
inline constexpr qz::WideStringView kApplicationOptions = u"Application.Options";
inline constexpr qz::WideStringView kApplicationOrganizerDelete = u"Application.OrganizerDelete";
inline constexpr qz::WideStringView kApplicationQuit = u"Application.Quit";
inline constexpr qz::WideStringView kApplicationScreenUpdating = u"Application.ScreenUpdating";
inline constexpr qz::WideStringView kApplicationSelection = u"Application.Selection";
inline constexpr qz::WideStringView kApplicationVersion = u"Application.Version";
inline constexpr qz::WideStringView kApplicationVisible = u"Application.Visible";
// The string names one object, "Bookmark", while "Bookmarks" further down names the collection.
// The dot (0x2E) sorts before every letter, so all "Bookmark." members come before the first
// "Bookmarks." one, and the same holds for the other pairs of object and collection, such as Field
// and Fields.
inline constexpr qz::WideStringView kBookmarkDelete = u"Bookmark.Delete";
inline constexpr qz::WideStringView kBookmarkEnd = u"Bookmark.End";
inline constexpr qz::WideStringView kBookmarkName = u"Bookmark.Name";
inline constexpr qz::WideStringView kBookmarkRange = u"Bookmark.Range";
inline constexpr qz::WideStringView kBookmarkSelect = u"Bookmark.Select";
inline constexpr qz::WideStringView kBookmarkStart = u"Bookmark.Start";
inline constexpr qz::WideStringView kBookmarkStoryType = u"Bookmark.StoryType";
inline constexpr qz::WideStringView kBookmarksAdd = u"Bookmarks.Add";
inline constexpr qz::WideStringView kBookmarksCount = u"Bookmarks.Count";
inline constexpr qz::WideStringView kBookmarksExists = u"Bookmarks.Exists";
// A Word collection counts its items from 1, and reaching an element passes through the
// collection's Item before any member of the element. A failure named "Bookmarks.Item" therefore
// belongs to an earlier step than one named "Bookmark.Range".
inline constexpr qz::WideStringView kBookmarksItem = u"Bookmarks.Item";
// In Word a bookmark whose name begins with an underscore, as "_qzb1" in the markup's example, is
// hidden, and this property decides whether the collection shows such bookmarks.
inline constexpr qz::WideStringView kBookmarksShowHidden = u"Bookmarks.ShowHidden";
// The constant's name drops the dot, so it does not show where the object ends. This one is the
// member Controls of "CommandBar", whereas kCommandBarControlsAdd is the member Add of
// "CommandBarControls". Read the string, not the identifier, when choosing a constant.
inline constexpr qz::WideStringView kCommandBarControls = u"CommandBar.Controls";
inline constexpr qz::WideStringView kCommandBarDelete = u"CommandBar.Delete";
inline constexpr qz::WideStringView kCommandBarFindControl = u"CommandBar.FindControl";
inline constexpr qz::WideStringView kCommandBarName = u"CommandBar.Name";
inline constexpr qz::WideStringView kCommandBarVisible = u"CommandBar.Visible";
// The tables follow the strings, not the identifiers. "CommandBar.Visible" comes before
// "CommandBarButton.CopyFace" because '.' is less than 'B', although kCommandBarButtonCopyFace
// would come before kCommandBarVisible if the identifiers were sorted. Sorting the table's lines
// in an editor would therefore put entries where the binary search misses them.
inline constexpr qz::WideStringView kCommandBarButtonCopyFace = u"CommandBarButton.CopyFace";
inline constexpr qz::WideStringView kCommandBarButtonFaceId = u"CommandBarButton.FaceId";
inline constexpr qz::WideStringView kCommandBarButtonMask = u"CommandBarButton.Mask";
inline constexpr qz::WideStringView kCommandBarButtonPasteFace = u"CommandBarButton.PasteFace";
inline constexpr qz::WideStringView kCommandBarButtonPicture = u"CommandBarButton.Picture";
inline constexpr qz::WideStringView kCommandBarButtonStyle = u"CommandBarButton.Style";
inline constexpr qz::WideStringView kCommandBarControlCaption = u"CommandBarControl.Caption";
inline constexpr qz::WideStringView kCommandBarControlDelete = u"CommandBarControl.Delete";
inline constexpr qz::WideStringView kCommandBarControlExecute = u"CommandBarControl.Execute";
inline constexpr qz::WideStringView kCommandBarControlId = u"CommandBarControl.Id";
inline constexpr qz::WideStringView kCommandBarControlTag = u"CommandBarControl.Tag";
inline constexpr qz::WideStringView kCommandBarControlTooltipText = u"CommandBarControl.TooltipText";
inline constexpr qz::WideStringView kCommandBarControlType = u"CommandBarControl.Type";
inline constexpr qz::WideStringView kCommandBarControlVisible = u"CommandBarControl.Visible";
// "CommandBarControls.Add" sorts before "CommandBars.Add": the two agree up to "CommandBar", and
// then 'C' is less than 's'. The members of the controls collection thus stand between those of a
// single control and those of the bars collection.
inline constexpr qz::WideStringView kCommandBarControlsAdd = u"CommandBarControls.Add";
inline constexpr qz::WideStringView kCommandBarControlsCount = u"CommandBarControls.Count";
inline constexpr qz::WideStringView kCommandBarControlsItem = u"CommandBarControls.Item";
inline constexpr qz::WideStringView kCommandBarsAdd = u"CommandBars.Add";
inline constexpr qz::WideStringView kCommandBarsCount = u"CommandBars.Count";
inline constexpr qz::WideStringView kCommandBarsItem = u"CommandBars.Item";
inline constexpr qz::WideStringView kDocumentActivate = u"Document.Activate";
inline constexpr qz::WideStringView kDocumentActiveWindow = u"Document.ActiveWindow";
inline constexpr qz::WideStringView kDocumentBookmarks = u"Document.Bookmarks";
inline constexpr qz::WideStringView kDocumentClose = u"Document.Close";
inline constexpr qz::WideStringView kDocumentContent = u"Document.Content";
inline constexpr qz::WideStringView kDocumentCreator = u"Document.Creator";
// Word gives this distance in points, while the markup's {D:tab=720} is in twips, twenty to the
// point: 720 twips are 36 points. A test that compares the two has to convert.
inline constexpr qz::WideStringView kDocumentDefaultTabStop = u"Document.DefaultTabStop";
// In Word the document's own Fields collection covers the main text only. Fields in notes, headers
// or text frames are reached through a range of their story, which asks "Range.Fields" instead, so
// a failure injected under one name does not stand for the other.
inline constexpr qz::WideStringView kDocumentFields = u"Document.Fields";
inline constexpr qz::WideStringView kDocumentFootnotes = u"Document.Footnotes";
inline constexpr qz::WideStringView kDocumentFullName = u"Document.FullName";
inline constexpr qz::WideStringView kDocumentName = u"Document.Name";
inline constexpr qz::WideStringView kDocumentRange = u"Document.Range";
inline constexpr qz::WideStringView kDocumentSave = u"Document.Save";
// "Document.Save" is a prefix of this name and sorts directly before it, since a shorter string
// precedes a longer one that begins with it. The lookup compares whole strings, so the two are
// never taken for each other.
inline constexpr qz::WideStringView kDocumentSaveAs = u"Document.SaveAs";
inline constexpr qz::WideStringView kDocumentStoryRanges = u"Document.StoryRanges";
inline constexpr qz::WideStringView kDocumentStyles = u"Document.Styles";
inline constexpr qz::WideStringView kDocumentSubdocuments = u"Document.Subdocuments";
inline constexpr qz::WideStringView kDocumentVariables = u"Document.Variables";
inline constexpr qz::WideStringView kDocumentsAdd = u"Documents.Add";
inline constexpr qz::WideStringView kDocumentsCount = u"Documents.Count";
inline constexpr qz::WideStringView kDocumentsItem = u"Documents.Item";
inline constexpr qz::WideStringView kDocumentsOpen = u"Documents.Open";
inline constexpr qz::WideStringView kFieldCode = u"Field.Code";
// Word keeps data for ADDIN fields apart from the code and the result. It is the third part of the
// markup's {F|code|result|data}.
inline constexpr qz::WideStringView kFieldData = u"Field.Data";
inline constexpr qz::WideStringView kFieldDelete = u"Field.Delete";
inline constexpr qz::WideStringView kFieldIndex = u"Field.Index";
// Not the same as Type: in Word, Kind tells how a field's result comes about and is refreshed,
// while Type tells which field it is, the number that the markup's {F:19|...} sets.
inline constexpr qz::WideStringView kFieldKind = u"Field.Kind";
inline constexpr qz::WideStringView kFieldNext = u"Field.Next";
inline constexpr qz::WideStringView kFieldPrevious = u"Field.Previous";
inline constexpr qz::WideStringView kFieldResult = u"Field.Result";
inline constexpr qz::WideStringView kFieldSelect = u"Field.Select";
inline constexpr qz::WideStringView kFieldType = u"Field.Type";
// In Word this replaces the field with its result as plain text, whereas Field.Delete removes the
// result along with the field. They are separate members, so a test has to name the one that the
// tested code calls.
inline constexpr qz::WideStringView kFieldUnlink = u"Field.Unlink";
inline constexpr qz::WideStringView kFieldUpdate = u"Field.Update";
inline constexpr qz::WideStringView kFieldsAdd = u"Fields.Add";
inline constexpr qz::WideStringView kFieldsCount = u"Fields.Count";
inline constexpr qz::WideStringView kFieldsItem = u"Fields.Item";
inline constexpr qz::WideStringView kFontHidden = u"Font.Hidden";
inline constexpr qz::WideStringView kFontName = u"Font.Name";
// Word measures the size in points and the markup's fs in half points, so fs=24 reads as 12 here.
inline constexpr qz::WideStringView kFontSize = u"Font.Size";
inline constexpr qz::WideStringView kFootnoteDelete = u"Footnote.Delete";
inline constexpr qz::WideStringView kFootnoteIndex = u"Footnote.Index";
// In Word this is the text of the note, in the footnote story; Footnote.Reference is the place of
// the mark in the main text. Positions taken from the two belong to different stories and cannot
// be compared.
inline constexpr qz::WideStringView kFootnoteRange = u"Footnote.Range";
inline constexpr qz::WideStringView kFootnoteReference = u"Footnote.Reference";
inline constexpr qz::WideStringView kFootnotesAdd = u"Footnotes.Add";
inline constexpr qz::WideStringView kFootnotesCount = u"Footnotes.Count";
inline constexpr qz::WideStringView kFootnotesItem = u"Footnotes.Item";
inline constexpr qz::WideStringView kOptionsSmartCutPaste = u"Options.SmartCutPaste";
inline constexpr qz::WideStringView kPaneClose = u"Pane.Close";
inline constexpr qz::WideStringView kPaneView = u"Pane.View";
inline constexpr qz::WideStringView kPanesCount = u"Panes.Count";
inline constexpr qz::WideStringView kPanesItem = u"Panes.Item";
// Word gives indents in points and counts the first line's from the left indent. The markup's
// {¶:li=720,fi=-720} is therefore a LeftIndent of 36 and a FirstLineIndent of -36, a hanging
// indent whose first line starts at the margin.
inline constexpr qz::WideStringView kParagraphFormatFirstLineIndent = u"ParagraphFormat.FirstLineIndent";
inline constexpr qz::WideStringView kParagraphFormatLeftIndent = u"ParagraphFormat.LeftIndent";
inline constexpr qz::WideStringView kRangeApplication = u"Range.Application";
inline constexpr qz::WideStringView kRangeBookmarks = u"Range.Bookmarks";
inline constexpr qz::WideStringView kRangeCollapse = u"Range.Collapse";
inline constexpr qz::WideStringView kRangeDelete = u"Range.Delete";
inline constexpr qz::WideStringView kRangeDocument = u"Range.Document";
inline constexpr qz::WideStringView kRangeEnd = u"Range.End";
inline constexpr qz::WideStringView kRangeExpand = u"Range.Expand";
inline constexpr qz::WideStringView kRangeFields = u"Range.Fields";
// This is the step from a range to its font; reading the name or size afterwards is a member of
// its own, "Font.Name" or "Font.Size". The choice of constant decides at which step of such a
// chain a failure is met.
inline constexpr qz::WideStringView kRangeFont = u"Range.Font";
inline constexpr qz::WideStringView kRangeFootnotes = u"Range.Footnotes";
// The order is by character code and so tells capitals from small letters. "Range.InRange"
// precedes "Range.Information" because 'R' (0x52) is less than 'f' (0x66); an order that ignores
// case would swap them, and the search could then miss one.
inline constexpr qz::WideStringView kRangeInRange = u"Range.InRange";
inline constexpr qz::WideStringView kRangeInformation = u"Range.Information";
inline constexpr qz::WideStringView kRangeMoveEnd = u"Range.MoveEnd";
// In Word, StoryRanges yields the first story of each type, and further ones of that type, such as
// the headers of later sections or more text frames, are reached by following this member until it
// gives nothing.
inline constexpr qz::WideStringView kRangeNextStoryRange = u"Range.NextStoryRange";
inline constexpr qz::WideStringView kRangeParagraphFormat = u"Range.ParagraphFormat";
inline constexpr qz::WideStringView kRangePaste = u"Range.Paste";
inline constexpr qz::WideStringView kRangeSelect = u"Range.Select";
inline constexpr qz::WideStringView kRangeSetRange = u"Range.SetRange";
inline constexpr qz::WideStringView kRangeStart = u"Range.Start";
inline constexpr qz::WideStringView kRangeStoryType = u"Range.StoryType";
// A property has one name here, with nothing in it to tell reading from writing, so the name alone
// cannot pick out only one of the two.
inline constexpr qz::WideStringView kRangeText = u"Range.Text";
inline constexpr qz::WideStringView kSelectionBookmarks = u"Selection.Bookmarks";
inline constexpr qz::WideStringView kSelectionCollapse = u"Selection.Collapse";
inline constexpr qz::WideStringView kSelectionDocument = u"Selection.Document";
inline constexpr qz::WideStringView kSelectionEnd = u"Selection.End";
inline constexpr qz::WideStringView kSelectionFields = u"Selection.Fields";
inline constexpr qz::WideStringView kSelectionGoTo = u"Selection.GoTo";
inline constexpr qz::WideStringView kSelectionMove = u"Selection.Move";
inline constexpr qz::WideStringView kSelectionPaste = u"Selection.Paste";
inline constexpr qz::WideStringView kSelectionRange = u"Selection.Range";
inline constexpr qz::WideStringView kSelectionSetRange = u"Selection.SetRange";
inline constexpr qz::WideStringView kSelectionStart = u"Selection.Start";
inline constexpr qz::WideStringView kSelectionStoryType = u"Selection.StoryType";
inline constexpr qz::WideStringView kSelectionText = u"Selection.Text";
inline constexpr qz::WideStringView kSelectionType = u"Selection.Type";
inline constexpr qz::WideStringView kStoryRangesCount = u"StoryRanges.Count";
inline constexpr qz::WideStringView kStoryRangesItem = u"StoryRanges.Item";
inline constexpr qz::WideStringView kStyleFont = u"Style.Font";
inline constexpr qz::WideStringView kStyleNameLocal = u"Style.NameLocal";
inline constexpr qz::WideStringView kStylesCount = u"Styles.Count";
inline constexpr qz::WideStringView kStylesItem = u"Styles.Item";
inline constexpr qz::WideStringView kSubdocumentLocked = u"Subdocument.Locked";
inline constexpr qz::WideStringView kSubdocumentName = u"Subdocument.Name";
inline constexpr qz::WideStringView kSubdocumentsAddFromFile = u"Subdocuments.AddFromFile";
inline constexpr qz::WideStringView kSubdocumentsCount = u"Subdocuments.Count";
inline constexpr qz::WideStringView kSubdocumentsItem = u"Subdocuments.Item";
inline constexpr qz::WideStringView kTemplateFullName = u"Template.FullName";
inline constexpr qz::WideStringView kTemplateName = u"Template.Name";
inline constexpr qz::WideStringView kVariableDelete = u"Variable.Delete";
inline constexpr qz::WideStringView kVariableIndex = u"Variable.Index";
inline constexpr qz::WideStringView kVariableName = u"Variable.Name";
inline constexpr qz::WideStringView kVariableValue = u"Variable.Value";
inline constexpr qz::WideStringView kVariablesAdd = u"Variables.Add";
inline constexpr qz::WideStringView kVariablesCount = u"Variables.Count";
inline constexpr qz::WideStringView kVariablesItem = u"Variables.Item";
inline constexpr qz::WideStringView kViewSeekView = u"View.SeekView";
inline constexpr qz::WideStringView kViewShowHiddenText = u"View.ShowHiddenText";
inline constexpr qz::WideStringView kViewSplitSpecial = u"View.SplitSpecial";
inline constexpr qz::WideStringView kViewType = u"View.Type";
inline constexpr qz::WideStringView kWindowActivate = u"Window.Activate";
inline constexpr qz::WideStringView kWindowActivePane = u"Window.ActivePane";
inline constexpr qz::WideStringView kWindowCaption = u"Window.Caption";
inline constexpr qz::WideStringView kWindowDocument = u"Window.Document";
inline constexpr qz::WideStringView kWindowPanes = u"Window.Panes";
inline constexpr qz::WideStringView kWindowSelection = u"Window.Selection";
// The last of the 171 constants that kAllMembers lists, and its last entry too, as no other string
// there sorts after "Window.View".
inline constexpr qz::WideStringView kWindowView = u"Window.View";

// Every member, in ascending order of its name.
inline constexpr std::array<qz::WideStringView, 171> kAllMembers = {
    kApplicationActivate,
    kApplicationActiveDocument,
    kApplicationActiveWindow,
    kApplicationCommandBars,
    kApplicationDocuments,
    kApplicationName,
    kApplicationNormalTemplate,
    kApplicationOptions,
    kApplicationOrganizerDelete,
    kApplicationQuit,
    kApplicationScreenUpdating,
    kApplicationSelection,
    kApplicationVersion,
    kApplicationVisible,
    kBookmarkDelete,
    kBookmarkEnd,
    kBookmarkName,
    kBookmarkRange,
    kBookmarkSelect,
    kBookmarkStart,
    kBookmarkStoryType,
    kBookmarksAdd,
    kBookmarksCount,
    kBookmarksExists,
    kBookmarksItem,
    kBookmarksShowHidden,
    kCommandBarControls,
    kCommandBarDelete,
    kCommandBarFindControl,
    kCommandBarName,
    kCommandBarVisible,
    kCommandBarButtonCopyFace,
    kCommandBarButtonFaceId,
    kCommandBarButtonMask,
    kCommandBarButtonPasteFace,
    kCommandBarButtonPicture,
    kCommandBarButtonStyle,
    kCommandBarControlCaption,
    kCommandBarControlDelete,
    kCommandBarControlExecute,
    kCommandBarControlId,
    kCommandBarControlTag,
    kCommandBarControlTooltipText,
    kCommandBarControlType,
    kCommandBarControlVisible,
    kCommandBarControlsAdd,
    kCommandBarControlsCount,
    kCommandBarControlsItem,
    kCommandBarsAdd,
    kCommandBarsCount,
    kCommandBarsItem,
    kDocumentActivate,
    kDocumentActiveWindow,
    kDocumentBookmarks,
    kDocumentClose,
    kDocumentContent,
    kDocumentCreator,
    kDocumentDefaultTabStop,
    kDocumentFields,
    kDocumentFootnotes,
    kDocumentFullName,
    kDocumentName,
    kDocumentRange,
    kDocumentSave,
    kDocumentSaveAs,
    kDocumentStoryRanges,
    kDocumentStyles,
    kDocumentSubdocuments,
    kDocumentVariables,
    kDocumentsAdd,
    kDocumentsCount,
    kDocumentsItem,
    kDocumentsOpen,
    kFieldCode,
    kFieldData,
    kFieldDelete,
    kFieldIndex,
    kFieldKind,
    kFieldNext,
    kFieldPrevious,
    kFieldResult,
    kFieldSelect,
    kFieldType,
    kFieldUnlink,
    kFieldUpdate,
    kFieldsAdd,
    kFieldsCount,
    kFieldsItem,
    kFontHidden,
    kFontName,
    kFontSize,
    kFootnoteDelete,
    kFootnoteIndex,
    kFootnoteRange,
    kFootnoteReference,
    kFootnotesAdd,
    kFootnotesCount,
    kFootnotesItem,
    kOptionsSmartCutPaste,
    kPaneClose,
    kPaneView,
    kPanesCount,
    kPanesItem,
    kParagraphFormatFirstLineIndent,
    kParagraphFormatLeftIndent,
    kRangeApplication,
    kRangeBookmarks,
    kRangeCollapse,
    kRangeDelete,
    kRangeDocument,
    kRangeEnd,
    kRangeExpand,
    kRangeFields,
    kRangeFont,
    kRangeFootnotes,
    kRangeInRange,
    kRangeInformation,
    kRangeMoveEnd,
    kRangeNextStoryRange,
    kRangeParagraphFormat,
    kRangePaste,
    kRangeSelect,
    kRangeSetRange,
    kRangeStart,
    kRangeStoryType,
    kRangeText,
    kSelectionBookmarks,
    kSelectionCollapse,
    kSelectionDocument,
    kSelectionEnd,
    kSelectionFields,
    kSelectionGoTo,
    kSelectionMove,
    kSelectionPaste,
    kSelectionRange,
    kSelectionSetRange,
    kSelectionStart,
    kSelectionStoryType,
    kSelectionText,
    kSelectionType,
    kStoryRangesCount,
    kStoryRangesItem,
    kStyleFont,
    kStyleNameLocal,
    kStylesCount,
    kStylesItem,
    kSubdocumentLocked,
    kSubdocumentName,
    kSubdocumentsAddFromFile,
    kSubdocumentsCount,
    kSubdocumentsItem,
    kTemplateFullName,
    kTemplateName,
    kVariableDelete,
    kVariableIndex,
    kVariableName,
    kVariableValue,
    kVariablesAdd,
    kVariablesCount,
    kVariablesItem,
    kViewSeekView,
    kViewShowHiddenText,
    kViewSplitSpecial,
    kViewType,
    kWindowActivate,
    kWindowActivePane,
    kWindowCaption,
    kWindowDocument,
    kWindowPanes,
    kWindowSelection,
    kWindowView,
};

// ----- members a paper template needs (sections, sentences, fonts, properties) ------------------

inline constexpr qz::WideStringView kCharactersCount = u"Characters.Count";
// The constants of this group go into kPaperMembers, not kAllMembers. The two tables cannot simply
// be joined end to end: "Characters.Count" would then follow "Window.View" and break the order.
// Code that walks kAllMembers alone does not see these 34 names.
inline constexpr qz::WideStringView kCharactersItem = u"Characters.Item";
// The markup's {P:5|text} sets such a property by number. Reading it back in Word goes through
// this member, then "DocumentProperties.Item" and then "DocumentProperty.Value", three names at
// which a failure can be placed.
inline constexpr qz::WideStringView kDocumentBuiltInDocumentProperties = u"Document.BuiltInDocumentProperties";
inline constexpr qz::WideStringView kDocumentSections = u"Document.Sections";
inline constexpr qz::WideStringView kDocumentSentences = u"Document.Sentences";
inline constexpr qz::WideStringView kDocumentPropertiesCount = u"DocumentProperties.Count";
inline constexpr qz::WideStringView kDocumentPropertiesItem = u"DocumentProperties.Item";
// "DocumentProperties" sorts before "DocumentProperty" because 'i' is less than 'y', so here the
// collection comes before its element, unlike Bookmark and Bookmarks.
inline constexpr qz::WideStringView kDocumentPropertyName = u"DocumentProperty.Name";
inline constexpr qz::WideStringView kDocumentPropertyValue = u"DocumentProperty.Value";
inline constexpr qz::WideStringView kFontBold = u"Font.Bold";
// Word holds a colour as a number with red in the lowest byte, the reverse of the markup's
// cf=RRGGBB: cf=FF0000, pure red, is 255 here.
inline constexpr qz::WideStringView kFontColor = u"Font.Color";
inline constexpr qz::WideStringView kFontItalic = u"Font.Italic";
inline constexpr qz::WideStringView kFontSmallCaps = u"Font.SmallCaps";
inline constexpr qz::WideStringView kFontSubscript = u"Font.Subscript";
inline constexpr qz::WideStringView kFontSuperscript = u"Font.Superscript";
inline constexpr qz::WideStringView kFontUnderline = u"Font.Underline";
inline constexpr qz::WideStringView kHeaderFooterExists = u"HeaderFooter.Exists";
inline constexpr qz::WideStringView kHeaderFooterIndex = u"HeaderFooter.Index";
// While this is set in Word, a section shows the header or footer of the section before it. It is
// the state the markup describes by leaving {H|...} out of a section.
inline constexpr qz::WideStringView kHeaderFooterLinkToPrevious = u"HeaderFooter.LinkToPrevious";
inline constexpr qz::WideStringView kHeaderFooterRange = u"HeaderFooter.Range";
inline constexpr qz::WideStringView kHeadersFootersCount = u"HeadersFooters.Count";
inline constexpr qz::WideStringView kHeadersFootersItem = u"HeadersFooters.Item";
inline constexpr qz::WideStringView kRangeCharacters = u"Range.Characters";
inline constexpr qz::WideStringView kRangeStyle = u"Range.Style";
inline constexpr qz::WideStringView kRangeVisibleText = u"Range.VisibleText";
inline constexpr qz::WideStringView kSectionFooters = u"Section.Footers";
inline constexpr qz::WideStringView kSectionHeaders = u"Section.Headers";
inline constexpr qz::WideStringView kSectionIndex = u"Section.Index";
inline constexpr qz::WideStringView kSectionRange = u"Section.Range";
inline constexpr qz::WideStringView kSectionsCount = u"Sections.Count";
inline constexpr qz::WideStringView kSectionsItem = u"Sections.Item";
// Begins with the whole of "Selection.Type", which is a different member and stands in the other
// table. Both are found, each by its exact string in its own table.
inline constexpr qz::WideStringView kSelectionTypeBackspace = u"Selection.TypeBackspace";
inline constexpr qz::WideStringView kSentencesCount = u"Sentences.Count";
// The last of the 34 names in kPaperMembers. A further one needs its sorted place there and a
// larger size, and must not repeat a name from the first table, or two constants would stand for
// one member.
inline constexpr qz::WideStringView kSentencesItem = u"Sentences.Item";

// Those members, in ascending order of their names.
inline constexpr std::array<qz::WideStringView, 34> kPaperMembers = {
    kCharactersCount,
    kCharactersItem,
    kDocumentBuiltInDocumentProperties,
    kDocumentSections,
    kDocumentSentences,
    kDocumentPropertiesCount,
    kDocumentPropertiesItem,
    kDocumentPropertyName,
    kDocumentPropertyValue,
    kFontBold,
    kFontColor,
    kFontItalic,
    kFontSmallCaps,
    kFontSubscript,
    kFontSuperscript,
    kFontUnderline,
    kHeaderFooterExists,
    kHeaderFooterIndex,
    kHeaderFooterLinkToPrevious,
    kHeaderFooterRange,
    kHeadersFootersCount,
    kHeadersFootersItem,
    kRangeCharacters,
    kRangeStyle,
    kRangeVisibleText,
    kSectionFooters,
    kSectionHeaders,
    kSectionIndex,
    kSectionRange,
    kSectionsCount,
    kSectionsItem,
    kSelectionTypeBackspace,
    kSentencesCount,
    kSentencesItem,
};

// Only an exact match counts, including case and the dot: "Font.Bold" is a member, "Font.bold" and
// "FontBold" are not. An empty string gives false, since it sorts before every entry and equals
// none.
inline bool IsMember(qz::WideStringView member) {
  // Each search halves its range, so 171 names take about eight comparisons and 34 about six.
  // "Range.Style" shows the path: the first search ends between "Range.StoryType" and "Range.Text"
  // without a match, and the second finds it. A name found in the first table skips the second
  // search.
  return std::binary_search(kAllMembers.begin(), kAllMembers.end(), member) ||
         std::binary_search(kPaperMembers.begin(), kPaperMembers.end(), member);
}

}  // namespace qz::hosts::wm
