// How a document carries the add-ins' citations, shared by the classic add-in and the web host so
// that a document written by one is read by the other:
//
//  - every add-in field is a word-processor field whose code reads " ADDIN " + kind word, and,
//    once it has an ID, " ADDIN " + kind word + "." + braced GUID (38 characters);
//  - a field's data lives in the document variable kind word + ID (44 characters), whose value
//    is the complete code text with the data appended: " ADDIN QZ.Ref.{...}" + data; it holds
//    at most kMaxFieldDataLength characters;
//  - documents of older versions keep the same complete text in the field's own Data; it is
//    copied into the variable when first read and left where it was;
//  - each open document keeps a map from ID to variable value (IFieldDataCache), rebuilt after
//    every enumeration of its fields and updated whenever a field's data is written.
//
// The two add-ins differ only in the values of TWordStorePolicy. A document's variables, field
// codes and Data are outside input: nothing here fails on what they hold.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "foundation/addin/QZAddinConsts.h"
#include "hosts/word/WordObjectModel.h"
#include "platform/ThreadSleep.h"

namespace qz::wordstore {

template <class I>
using TRef = qz::hosts::word::TRef<I>;

inline constexpr size_t kMaxFieldDataLength = 65000;
// The length of a field-data variable's name: "QZ." + three letters + the braced ID.
inline constexpr size_t kFieldDataNameLength = 44;
inline constexpr WideStringView kTooManyReferences =
    u"Can not insert too many references in one citation";
inline constexpr WideStringView kVariableErrorTrace =
    u"Occur Exception when access varibles in document, message is [%s]";
inline constexpr WideStringView kCopyVariablesBookmark = u"CopyVariablesBookmark";

// Whether the word processor is version 15 or later, read from it once and kept by whoever
// holds it (the add-in module, the web host), so each loaded add-in asks once.
struct TWordVersionMemo {
  std::optional<bool> NewWord;
};

// Where the add-ins differ in driving the word processor.
struct TWordStorePolicy {
  // Pasting: how often a paste is tried, a failed try waiting PasteRetryPause milliseconds
  // through Sleeper (nullptr: the platform services' sleeper) before the next.
  int PasteAttempts = 19;
  unsigned PasteRetryPause = 50;
  platform::IThreadSleep* Sleeper = nullptr;
  // The clipboard guard is entered around putting RTF on the clipboard and pasting it.
  bool ClipboardGuard = true;
  // Variables are found by their exact name (true), or by the word processor's own comparison
  // of names, which ignores case (false).
  bool ExactVariableNames = true;
  // The repair test of an enumeration answers "no repair" when the word processor fails while
  // it looks at a field (true), or lets the failure pass (false).
  bool RepairTestIgnoresErrors = false;
  // The footnote style is looked up only when the document's style collection is not empty.
  bool FootnoteStyleNeedsStyles = false;
  // Under WPS Office: one more hidden character per custom footnote mark, no smart cut and paste
  // option, and subdocuments are not looked at.
  bool WPSHost = false;
  // Raises the failure of a citation too large to store (the classic add-in's own exception;
  // a warning in the web host). When it returns, EWarning is raised.
  std::function<void(const WideString& message)> RaiseTooLarge;
  // The word processor's version, read once.
  std::shared_ptr<TWordVersionMemo> Version = std::make_shared<TWordVersionMemo>();

  platform::IThreadSleep& Sleep() const;
};

// The classic add-in's values, and the web host's: one paste attempt, no clipboard guard,
// variables by name, failures of the repair test ignored, the footnote style only with styles.
TWordStorePolicy ClassicWordPolicy();
TWordStorePolicy WebHostWordPolicy();

// ----- the field-data map ---------------------------------------------------------------------

class IFieldDataCache {
 public:
  virtual ~IFieldDataCache() = default;
  virtual void Clear() = 0;
  // Stores a value under an ID; an ID already there gets the new value. IDs compare exactly. The
  // value is taken over: a stored text is most of a citation's data.
  virtual void Store(const WideString& id, WideString value) = 0;
  // The value under an ID; empty when absent.
  virtual WideString Find(const WideString& id) const = 0;
};

class TFieldDataMap final : public IFieldDataCache {
 public:
  void Clear() override { FMap.clear(); }
  void Store(const WideString& id, WideString value) override { FMap[id] = std::move(value); }
  WideString Find(const WideString& id) const override;
  size_t Count() const noexcept { return FMap.size(); }

 private:
  std::unordered_map<WideString, WideString> FMap;
};

// ----- variables ------------------------------------------------------------------------------

// The value of the variable of that name; empty for no document, a missing variable, or one the
// word processor fails to read (the failure goes to the debug trace).
WideString ReadDocVariableValue(qz::hosts::word::IWordDocument* doc, WideStringView name,
                                const TWordStorePolicy& policy);
// Sets the variable, adding it when missing; nothing for no document. A failure on an existing
// variable goes to the debug trace; the classic add-in lets a failure to add one pass, the web
// host traces it too.
void WriteDocVariableValue(qz::hosts::word::IWordDocument* doc, WideStringView name, WideStringView value,
                           const TWordStorePolicy& policy);
// A name of 44 characters that begins "QZ." and holds a brace at its 7th and 44th character.
bool IsFieldDataVariableName(WideStringView name) noexcept;
// Clears the map, then adds (braced ID, value) for every field-data variable with a value, in
// the order of the document's variables (a later one with the same ID wins). A variable the
// word processor fails to list or read is skipped.
void RebuildFieldDataMap(qz::hosts::word::IWordDocument& doc, IFieldDataCache& cache);

// ----- a field's data -------------------------------------------------------------------------

// What reading a field's data gives: the data after the ID, and the ID and code text parsed from
// the stored text (all empty when no stored text parses).
struct TFieldDataText {
  WideString Data;
  WideString ID;
  WideString Code;
};

// Asks the other open documents for the stored text of a field ID; empty when none has it.
using TCrossDocumentData = std::function<WideString(const WideString& id)>;

// Reads the data of the field of that kind and ID in doc: the map; else the document's variable
// of the field (stored into the map); else the field's own Data (a failure reads as empty); else
// crossDocument (when given). A text found in Data or in
// another document is stored in the variable (failures ignored) and the map. The text is then
// parsed as a field code.
TFieldDataText ReadFieldData(qz::hosts::word::IWordField& field, qz::hosts::word::IWordDocument& doc,
                             TOleFieldType kind, const WideString& id, IFieldDataCache& cache,
                             const TWordStorePolicy& policy,
                             const TCrossDocumentData& crossDocument = {});

// Writes the data of the field of that kind (oftCitation to oftCheckReport, else an internal
// error) and ID: the field's code becomes " ADDIN " + kind + "." + ID, the complete text goes to
// the variable (failures ignored) and, when not empty, the map. A complete text longer than
// kMaxFieldDataLength stores nothing and raises the policy's failure; the field is deleted only
// when createdNow says this command made it, so an existing citation never vanishes.
void WriteFieldData(qz::hosts::word::IWordField& field, qz::hosts::word::IWordDocument& doc, TOleFieldType kind,
                    const WideString& id, const WideString& data, IFieldDataCache& cache,
                    const TWordStorePolicy& policy, bool createdNow);

// What a field object's cached code becomes once the field's data are written: a citation's or a
// comment's data go under the kind's code with its ID (id is asked only then), which a field made
// by an insertion did not carry when its code was first read, so that the citation is found by
// the code the document shows. Other kinds keep the code they had.
void FollowWrittenCode(TOleFieldType kind, WideString& code, const std::function<WideString()>& id);

// ----- enumerating the fields -----------------------------------------------------------------

struct TCollectOptions {
  // The text-frame stories too.
  bool IncludeTextFrames = false;
  // Emptied citations and bibliographies are made again over their code.
  bool RepairEmptied = true;
  // Told before each field: the number of fields of its story range and its number in it.
  std::function<void(int32_t total, int32_t current)> OnProgress;
};

// A field that needs repair: of none of the types 9, 13, 73, 74, with an empty result, and a
// code holding "ADDIN QZ.Ref.{" or "ADDIN QZ.Bib.{".
bool FieldNeedsRepair(qz::hosts::word::IWordField& field, const TWordStorePolicy& policy);
// Deletes the field and makes a new one with the same code where it was, in its own story;
// answers the new field.
TRef<qz::hosts::word::IWordField> RepairField(qz::hosts::word::IWordDocument& doc, qz::hosts::word::IWordField& field);

// Visits the fields of the main text, the notes and (when asked) the text frames, in that order
// and in document order within each story range, repairing emptied ones on the way; then
// rebuilds the map. A story the word processor cannot give is skipped.
void CollectWordFields(
    qz::hosts::word::IWordDocument& doc, const TCollectOptions& options, const TWordStorePolicy& policy,
    IFieldDataCache& cache,
    const std::function<void(TRef<qz::hosts::word::IWordField> field, TOleFieldStory story)>& onField);

// ----- master documents -----------------------------------------------------------------------

// True while a subdocument is locked (open in a window of its own); otherwise, when there are
// subdocuments, their variables are copied into the master and the answer is false. Under WPS
// Office: false without looking.
bool CheckSubDocumentOpened(qz::hosts::word::IWordApplication& app, qz::hosts::word::IWordDocument& master,
                            const TWordStorePolicy& policy);
// The cursor kept in "CopyVariablesBookmark" (and put back); the master saved when it has
// subdocuments; each subdocument locked, its file opened invisibly, every variable the master
// lacks (exact names) added to the master, the file closed unsaved and the lock released.
void CopySubdocumentVariables(qz::hosts::word::IWordApplication& app, qz::hosts::word::IWordDocument& master,
                              const TWordStorePolicy& policy);

}  // namespace qz::wordstore
