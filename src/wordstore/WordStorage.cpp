#include "wordstore/WordStorage.h"

#include "base/QZScopeGuard.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/files/QZDbgUtils.h"
#include "platform/PlatformServices.h"
#include "wordstore/WordAutomation.h"

namespace qz::wordstore {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;

namespace {

void TraceVariableError(const Exception& e) { DebugTrace(kVariableErrorTrace, {e.Message()}); }

// The variable of that name when it exists (by exact name when the policy says so); nullptr
// when it does not or the word processor fails to tell.
TRef<IWordVariable> FindVariable(IWordVariables& variables, WideStringView name,
                                 const TWordStorePolicy& policy) {
  try {
    auto variable = variables.Item(name);
    const WideString found = variable->Name();  // raises for a variable that does not exist
    if (policy.ExactVariableNames && found != name) return nullptr;
    return variable;
  } catch (const Exception& e) {
    TraceVariableError(e);
    return nullptr;
  }
}

WideString AddinCode(WideStringView kindWord, WideStringView id) {
  WideString code = u" ADDIN ";
  code += kindWord;
  code += u'.';
  code += id;
  return code;
}

}  // namespace

IThreadSleep& TWordStorePolicy::Sleep() const { return Sleeper ? *Sleeper : *Services().Sleep; }

TWordStorePolicy ClassicWordPolicy() { return TWordStorePolicy{}; }

TWordStorePolicy WebHostWordPolicy() {
  TWordStorePolicy policy;
  policy.PasteAttempts = 1;
  policy.ClipboardGuard = false;
  policy.ExactVariableNames = false;
  policy.RepairTestIgnoresErrors = true;
  policy.FootnoteStyleNeedsStyles = true;
  policy.RaiseTooLarge = [](const WideString& message) { throw EWarning(message); };
  return policy;
}

WideString TFieldDataMap::Find(const WideString& id) const {
  const auto it = FMap.find(id);
  return it == FMap.end() ? WideString() : it->second;
}

// ----- variables ------------------------------------------------------------------------------

WideString ReadDocVariableValue(IWordDocument* doc, WideStringView name,
                                const TWordStorePolicy& policy) {
  if (!doc) return {};
  try {
    auto variables = doc->Variables();
    // A lookup by name answers what a walk of the collection would (names are unique without
    // regard to case), without costing time for every variable the document holds.
    auto variable = FindVariable(*variables, name, policy);
    return variable ? variable->Value() : WideString();
  } catch (const Exception& e) {
    TraceVariableError(e);
    return {};
  }
}

void WriteDocVariableValue(IWordDocument* doc, WideStringView name, WideStringView value,
                           const TWordStorePolicy& policy) {
  if (!doc) return;
  if (!policy.ExactVariableNames) {
    // The word processor makes the variable when it does not exist yet.
    try {
      doc->Variables()->Item(name)->SetValue(value);
    } catch (const Exception& e) {
      TraceVariableError(e);
    }
    return;
  }
  auto variables = doc->Variables();
  if (auto variable = FindVariable(*variables, name, policy)) {
    try {
      variable->SetValue(value);
    } catch (const Exception& e) {
      TraceVariableError(e);
    }
    return;
  }
  variables->Add(name, value);
}

bool IsFieldDataVariableName(WideStringView name) noexcept {
  return name.size() == kFieldDataNameLength && name.substr(0, 3) == u"QZ." && name[6] == u'{' &&
         name[43] == u'}';
}

void RebuildFieldDataMap(IWordDocument& doc, IFieldDataCache& cache) {
  cache.Clear();
  TRef<IWordVariables> variables;
  int32_t count = 0;
  try {
    variables = doc.Variables();
    count = variables->Count();
  } catch (const Exception& e) {
    TraceVariableError(e);
    return;
  }
  for (int32_t i = 1; i <= count; ++i) {
    try {
      auto variable = variables->Item(i);
      const WideString name = variable->Name();
      if (!IsFieldDataVariableName(name)) continue;
      WideString value = variable->Value();
      if (!value.empty()) cache.Store(name.substr(6), std::move(value));
    } catch (const Exception& e) {
      TraceVariableError(e);
    }
  }
}

// ----- a field's data -------------------------------------------------------------------------

TFieldDataText ReadFieldData(IWordField& field, IWordDocument& doc, TOleFieldType kind,
                             const WideString& id, IFieldDataCache& cache,
                             const TWordStorePolicy& policy,
                             const TCrossDocumentData& crossDocument) {
  WideString text = id.empty() ? WideString() : cache.Find(id);
  const WideStringView variableKind = FieldKindOfType(kind);
  if (text.empty() && !id.empty() && !variableKind.empty()) {
    // The map takes the document's variables when its fields are collected; a field read
    // before that (the first command on a document just opened) finds its text in its own.
    text = ReadDocVariableValue(&doc, WideString(variableKind) + id, policy);
    if (!text.empty()) cache.Store(id, text);
  }
  if (text.empty()) {
    try {
      text = field.Data();
    } catch (const Exception&) {
      text.clear();
    }
    if (text.empty() && crossDocument && !id.empty()) text = crossDocument(id);
    if (!text.empty() && !id.empty()) {
      try {
        if (!variableKind.empty()) {
          WriteDocVariableValue(&doc, WideString(variableKind) + id, text, policy);
        }
      } catch (const Exception& e) {
        TraceVariableError(e);
      }
      cache.Store(id, text);
    }
  }
  TFieldDataText result;
  WideString parsedID, normCode, kindWord;
  size_t restStart = 0;
  // The data are most of the text: the code is dropped from its front rather than the data
  // copied out of it.
  if (ParseFieldCode(text, parsedID, restStart, normCode, kindWord)) {
    text.erase(0, restStart);
    result.Data = std::move(text);
    result.ID = std::move(parsedID);
    result.Code = std::move(normCode);
  }
  return result;
}

void WriteFieldData(IWordField& field, IWordDocument& doc, TOleFieldType kind, const WideString& id,
                    const WideString& data, IFieldDataCache& cache, const TWordStorePolicy& policy,
                    bool createdNow) {
  if (kind < oftCitation || kind > oftCheckReport) RaiseInternalError();
  const WideStringView kindWord = FieldKindOfType(kind);
  const WideString code = AddinCode(kindWord, id);
  const WideString complete = code + data;
  if (complete.size() > kMaxFieldDataLength) {
    // A field that held a citation before this command keeps it; only one made for this
    // insertion goes, so the document never loses what it had.
    if (createdNow) field.Delete();
    const WideString message = Translate(kTooManyReferences);
    if (policy.RaiseTooLarge) policy.RaiseTooLarge(message);
    throw EWarning(message);
  }
  // Rewritten only when it differs: the text stays the same, and an unchanged code costs the
  // document no edit.
  auto codeRange = field.Code();
  if (codeRange->Text() != code) codeRange->SetText(code);
  try {
    WriteDocVariableValue(&doc, WideString(kindWord) + id, complete, policy);
  } catch (const Exception& e) {
    TraceVariableError(e);
  }
  if (!complete.empty()) cache.Store(id, complete);
}

void FollowWrittenCode(TOleFieldType kind, WideString& code,
                       const std::function<WideString()>& id) {
  if (kind == oftCitation || kind == oftComment) {
    code = BuildFieldCode(FieldKindOfType(kind), id(), u"");
  }
}

// ----- enumerating the fields -----------------------------------------------------------------

bool FieldNeedsRepair(IWordField& field, const TWordStorePolicy& policy) {
  auto test = [&field] {
    switch (field.Type()) {
      case wdFieldTOCEntry:
      case wdFieldTOC:
      case wdFieldTOA:
      case wdFieldTOAEntry:
        return false;
      default:
        break;
    }
    auto result = field.Result();
    if (result->Start() != result->End()) return false;
    const WideString code = field.Code()->Text();
    return code.find(u"ADDIN QZ.Ref.{") != WideString::npos ||
           code.find(u"ADDIN QZ.Bib.{") != WideString::npos;
  };
  if (!policy.RepairTestIgnoresErrors) return test();
  try {
    return test();
  } catch (const Exception&) {
    return false;
  }
}

TRef<IWordField> RepairField(IWordDocument& doc, IWordField& field) {
  // The code's own range: it lies in the field's story (a note, a text frame), and it follows
  // the edit, so the new field stands exactly where the old one stood.
  auto place = field.Code();
  const WideString code = place->Text();
  field.Delete();
  auto repaired = doc.Fields()->Add(*place, wdFieldComments, code, true);
  repaired->Code()->SetText(code);
  return repaired;
}

void CollectWordFields(
    IWordDocument& doc, const TCollectOptions& options, const TWordStorePolicy& policy,
    IFieldDataCache& cache,
    const std::function<void(TRef<IWordField> field, TOleFieldStory story)>& onField) {
  auto visit = [&](IWordRange& storyRange, TOleFieldStory story) {
    auto fields = storyRange.Fields();
    const int32_t count = fields->Count();
    for (int32_t i = 1; i <= count; ++i) {
      if (options.OnProgress) options.OnProgress(count, i);
      auto field = fields->Item(i);
      if (options.RepairEmptied && FieldNeedsRepair(*field, policy)) {
        field = RepairField(doc, *field);
      }
      onField(std::move(field), story);
    }
  };
  TRef<IWordRange> range;
  if (GetStoryRange(doc, range, wdMainTextStory)) visit(*range, ofsMainText);
  if (GetStoryRange(doc, range, wdFootnotesStory)) visit(*range, ofsFootNote);
  if (options.IncludeTextFrames && GetStoryRange(doc, range, wdTextFrameStory)) {
    while (range) {
      visit(*range, ofsTextFrame);
      try {
        range = range->NextStoryRange();
      } catch (const Exception&) {
        range = nullptr;
      }
    }
  }
  RebuildFieldDataMap(doc, cache);
}

// ----- master documents -----------------------------------------------------------------------

bool CheckSubDocumentOpened(IWordApplication& app, IWordDocument& master,
                            const TWordStorePolicy& policy) {
  if (policy.WPSHost) return false;
  auto subdocuments = master.Subdocuments();
  const int32_t count = subdocuments->Count();
  for (int32_t i = 1; i <= count; ++i) {
    if (subdocuments->Item(i)->Locked()) return true;
  }
  if (count > 0) CopySubdocumentVariables(app, master, policy);
  return false;
}

void CopySubdocumentVariables(IWordApplication& app, IWordDocument& master,
                              const TWordStorePolicy& policy) {
  AddTempBookmark(app, kCopyVariablesBookmark);
  auto restore = OnScopeExit([&] { GoToAndDeleteBookmark(app, kCopyVariablesBookmark); });
  auto subdocuments = master.Subdocuments();
  const int32_t count = subdocuments->Count();
  if (count > 0) master.Save();
  auto masterVariables = master.Variables();
  TWordStorePolicy exact = policy;
  exact.ExactVariableNames = true;
  for (int32_t i = 1; i <= count; ++i) {
    auto subdocument = subdocuments->Item(i);
    subdocument->SetLocked(true);
    auto unlock = OnScopeExit([&] { subdocument->SetLocked(false); });
    auto opened = OpenDocumentEx(app, subdocument->Name(), false);
    auto close = OnScopeExit([&] { CloseDocument(*opened, wdDoNotSaveChanges); });
    auto variables = opened->Variables();
    const int32_t variableCount = variables->Count();
    for (int32_t j = 1; j <= variableCount; ++j) {
      try {
        auto variable = variables->Item(j);
        const WideString name = variable->Name();
        if (FindVariable(*masterVariables, name, exact)) continue;
        masterVariables->Add(name, variable->Value());
      } catch (const Exception& e) {
        TraceVariableError(e);
      }
    }
  }
}

}  // namespace qz::wordstore
