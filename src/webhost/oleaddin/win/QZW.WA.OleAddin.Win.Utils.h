// The web host's word-processor routines: the suite's shared ones driven with the web host's
// storage policy (one paste attempt, no clipboard guard, variables by name, a too-large citation
// raised as the web host's EWarning), and its WPS Office flavour as a policy value.
#pragma once

#include <memory>

#include "wordstore/WordAutomation.h"

namespace qzw::wa::oleaddin {

using ::qz::WideString;
using ::qz::WideStringView;
namespace word = ::qz::hosts::word;
namespace wordstore = ::qz::wordstore;

// The web host's policy; wps: the build for WPS Office.
std::shared_ptr<wordstore::TWordStorePolicy> WebHostPolicy(bool wps = false,
                                                           ::platform::IThreadSleep* sleeper = nullptr);

// Empty for no document; the variable looked up by name; any failure reads as empty.
WideString ReadDocVariableValue(word::IWordDocument* doc, WideStringView name,
                                const wordstore::TWordStorePolicy& policy);
// Nothing for no document; the word processor makes a variable that does not exist; failures go
// to the debug trace and are otherwise ignored.
void WriteDocVariableValue(word::IWordDocument* doc, WideStringView name, WideStringView value,
                           const wordstore::TWordStorePolicy& policy);
// The RTF on the clipboard, then pasted once over the range (before it on Word 15 and later);
// failures swallowed, so a rejected paste leaves the range as it was.
void PasteRTFIntoRange(word::IWordRange& range, const ::qz::RawByteString& rtf,
                       const wordstore::TWordStorePolicy& policy);

using wordstore::AddTempBookmark;
using wordstore::CloseDocument;
using wordstore::CollapseSelectionToEnd;
using wordstore::GetCurrentWordField;
using wordstore::GetStoryRange;
using wordstore::GoToAndDeleteBookmark;
using wordstore::GoToBookmark;
using wordstore::InsertAddinField;
using wordstore::MoveAfterField;
using wordstore::MoveSelectionOneCharacter;
using wordstore::OpenDocumentEx;
using wordstore::PasteBeforeRange;
using wordstore::ReplaceRangeByPaste;
using wordstore::SeekViewOfStory;
using wordstore::SwitchToStoryView;

}  // namespace qzw::wa::oleaddin
