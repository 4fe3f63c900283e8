/*
 * Builds and runs one format system: it owns the references, formatters and managers, and is
 * itself the environment through which the managers reach each other and the document.
 * AfterEnumerate rebuilds citations, groups and references from the document's fields; DoFormat
 * then works out the texts and DoOutput writes them, both in the order bibliography, citations,
 * report. The document's two systems share one style, so its layer format type must be set to this
 * system's kind before the style is used.
 */
#include "webhost/addin/QZW.WA.Addin.FormatSystem.h"

#include "base/QZScopeGuard.h"
#include "formatter/QZCitationFormater.h"
#include "formatter/QZFootnoteFormater.h"
#include "formatter/QZRtfProducer.h"
#include "webhost/addin/QZW.WA.Addin.CmtCitationManager.h"
#include "webhost/addin/QZW.WA.Addin.RefCitationManager.h"
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"
#include "wordstore/CitationModel.h"
#include "wordstore/StoredReferences.h"

namespace qzw::wa::addin {

// Returns a maker instead of a manager, because the manager needs the format system as its
// environment and that exists only once the constructor runs.
TCitationManagerClass RefCitationManagerClass() {
  return [](IFormatManagerEnvironment* env) -> std::unique_ptr<TCitationManager> {
    return std::make_unique<TRefCitationManager>(env);
  };
}

TCitationManagerClass CmtCitationManagerClass() {
  return [](IFormatManagerEnvironment* env) -> std::unique_ptr<TCitationManager> {
    return std::make_unique<TCmtCitationManager>(env);
  };
}

TFormatSystem::TFormatSystem(IFormatSystemEnvironment* env,
                             const TCitationManagerClass& citMgrClass)
    : FEnv(env) {
  FAddinRefs = std::make_unique<TAddinReferences>();
  FFormaterCt = CreateCitationFormater();
  FProducerEN = env->GetOleDoc()->CreateProducer();
  FFormaterEN = CreateEndnoteFormater();
  FFormaterEN->SetProducer(FProducerEN.get());
  FProducerFN = env->GetOleDoc()->CreateProducer();
  FFormaterFN = CreateFootnoteFormater();
  FFormaterFN->SetProducer(FProducerFN.get());
  // The managers receive this object while it is still being built, so the references, producers
  // and formatters they can ask it for are made before them.
  FBibMgr = std::make_unique<TBibManager>(this);
  FBibMgr->SetProgress(env->GetProgress());
  FReportMgr = std::make_unique<TReportManager>(this);
  FCitationMgr = citMgrClass(this);
  FGroupMgr = std::make_unique<TGroupManager>(this);
}

// The managers go first because they point back to this object, and each formatter goes before the
// producer it was given.
TFormatSystem::~TFormatSystem() {
  FGroupMgr.reset();
  FCitationMgr.reset();
  FReportMgr.reset();
  FBibMgr.reset();
  FAddinRefs.reset();
  FFormaterFN.reset();
  FProducerFN.reset();
  FFormaterEN.reset();
  FProducerEN.reset();
  FFormaterCt.reset();
}

std::unique_ptr<::qz::TCitationFormater> TFormatSystem::CreateCitationFormater() {
  return std::make_unique<::qz::TCitationFormater>();
}
std::unique_ptr<::qz::TEndnoteFormater> TFormatSystem::CreateEndnoteFormater() {
  return std::make_unique<::qz::TEndnoteFormater>();
}
std::unique_ptr<::qz::TFootnoteFormater> TFormatSystem::CreateFootnoteFormater() {
  return std::make_unique<::qz::TFootnoteFormater>();
}

oleaddin::TQZOleFieldsOfDocument* TFormatSystem::GetFormatFields() {
  return &FCitationMgr->FormatFields();
}

::qz::TFmtRefGroupStore* TFormatSystem::GetRefGroups() { return &FGroupMgr->Groups(); }

void TFormatSystem::ActivateCorrespondingStyleLayerFormatType() {
  if (::qz::TStyleConfigFile* style = GetStyle()) {
    style->SetLayerFormatType(FCitationMgr->LayerFormatType());
  }
}

void TFormatSystem::CitaionRefsAndGroupLoaded(TCitation* citation,
                                              std::unique_ptr<TFmtRefGroup> group,
                                              TFmtReferences& refs) {
  FGroupMgr->AddRefsAndGroup(std::move(group), citation, refs);
}

void TFormatSystem::DeleteCitationGroups(TCitation* citation) {
  FGroupMgr->DeleteCitationGroups(citation);
}

TCitation* TFormatSystem::FindCitation(const ::qz::TGUID& uid) {
  return FCitationMgr->FindCitation(uid);
}

void TFormatSystem::FormatBib(bool full) {
  if (full) {
    // Written outside a full format: the references that joined since, or were read from the
    // document since, lack the large values the list prints.
    RefreshFromHost(true);
    FBibMgr->Format();
  } else {
    // The short way leaves the host alone and only formats, so the large values must have been
    // fetched already.
    FBibMgr->DoFormatEx();
  }
}

void TFormatSystem::InsertCitationGroups(TCitation* citation) {
  FGroupMgr->InsertCitation(citation);
}

void TFormatSystem::PrepareCitationFormat() { FCitationMgr->PrepareFormat(); }

void TFormatSystem::SortGroups() { FGroupMgr->Sort(); }

void TFormatSystem::AfterEnumerate() {
  // Emptied before anything is added, so that a repeated enumeration does not hold citations,
  // groups or references twice.
  FCitationMgr->Clear();
  FGroupMgr->Groups().Clear();
  FAddinRefs->Clear();
  ActivateCorrespondingStyleLayerFormatType();
  oleaddin::TQZOleFields& fields = FCitationMgr->FormatFields().CitationFields();
  for (int32_t i = 0; i < fields.Count(); ++i) {
    if (TQZOleField* field = fields.Fields(i)) {
      TCitation* citation = FCitationMgr->AddCitation(field);
      // The field's data are loaded by the time AddCitation returns, so a citation without groups
      // is one whose data gave none. It stays in the list and is only reported.
      if (citation->Groups().Count() == 0) FEnv->BrokenCitationDetected(citation);
    }
  }
}

void TFormatSystem::NewSession() {
  oleaddin::TQZOleFields& fields = FCitationMgr->FormatFields().CitationFields();
  // Runs backwards because deleting shortens the list: going up, the removal of item 1 would move
  // item 2 into its place and the loop would step over it.
  for (int32_t i = FCitationMgr->Count() - 1; i >= 0; --i) {
    TCitation* citation = FCitationMgr->Items(i);
    if (fields.IndexOf(citation->Field()) < 0) FCitationMgr->DeleteCitation(citation);
  }
}

void TFormatSystem::DecideEnabled() {
  ::qz::TStyleConfigFile* style = GetStyle();
  if (!style || style->Layers().Count() == 0) {
    SetEnabled(false);
    return;
  }
  const ::qz::TSCLayerFormatType remembered = style->LayerFormatType();
  // The style is shared, so its kind is put back on leaving. That happens at the end of the
  // method, so the footnote font and the note check below still see this system's kind.
  const auto restore = ::qz::OnScopeExit([style, remembered] { style->SetLayerFormatType(remembered); });
  ActivateCorrespondingStyleLayerFormatType();
  bool enabled = style->DefaultLayer().Current().Enabled();
  // One unsuitable layer is enough to disable the system: with two layers, if the second has no
  // bibliography template, or a first template without fields, the result is false.
  for (int i = 0; enabled && i < style->Layers().Count(); ++i) {
    const ::qz::TQZStyleTemplates& templates =
        style->Layers().Items(i).Current().Bibliography().Templates();
    enabled = templates.Count() > 0 && templates.Items(0).Fields().Count() > 0;
  }
  SetEnabled(enabled);
  if (enabled) PrepareFootnoteFont();
  // Which citations write their text in a note goes with the style.
  for (int32_t i = 0; i < FCitationMgr->Count(); ++i) {
    TCitation* citation = FCitationMgr->Items(i);
    const bool inNote = citation->WritesInNote();
    for (TFmtRefGroup* group : citation->Groups()) group->SetInNote(inNote);
  }
}

void TFormatSystem::PrepareFootnoteFont() {
  oleaddin::TQZOleDocument* doc = GetOleDoc();
  const ::qz::TStyleConfigFile* style = GetStyle();
  auto* producer = dynamic_cast<::qz::TQZRtfProducer*>(FProducerFN.get());
  if (!doc->GetFootnoteRequireDefaultFont() || !style->DefaultLayer().Current().GenFootnotes() ||
      !producer) {
    return;
  }
  WideString name;
  double size = 0;
  doc->GetFootnoteFont(name, size);
  // Without a font name the default font is switched off, which also undoes a setting left from an
  // earlier call.
  producer->SetUseDefaultFont(!name.empty());
  producer->SetDefaultFontName(name);
  producer->SetDefaultFontSizeRTF(static_cast<int32_t>(size));
}

void TFormatSystem::Unformat() {
  for (int32_t i = 0; i < FCitationMgr->Count(); ++i) {
    // The number is the citation's place in the list, counted from 1, and not its reference: two
    // citations of one reference become "{#1}" and "{#2}".
    FCitationMgr->Items(i)->Field()->WriteResult(::qz::Format(u"{#%d}", {i + 1}), false);
  }
  FBibMgr->DeleteField();
  FReportMgr->DeleteField();
}

void TFormatSystem::RefreshFromHost(bool onlyMissing) {
  host::IHostManager* host = FEnv->GetHostManager();
  if (!host) return;
  host->EnsureHost();
  const ::qz::TStyleConfigFile* style = GetStyle();
  // The style decides which large values are printed and so worth fetching; without one there is
  // nothing to ask for.
  if (!style) return;
  ::qz::wordstore::FetchPrintedHugeItems(
      *style, FAddinRefs->References(),
      [host](const TFmtReference& ref, const WideString& name) {
        return host->GetReferenceField(ref, name);
      },
      onlyMissing);
}

// The caller keeps both flags, so passing the same pair on to a second call spares the user the
// same question. Without a host no reference is touched, but the citations' data are still saved.
void TFormatSystem::UpdateReferences(bool& confirmed, bool& answer) {
  host::IHostManager* host = FEnv->GetHostManager();
  bool renamed = false;
  for (int32_t i = 0; host && i < FAddinRefs->Count(); ++i) {
    TFmtReference* ref = FAddinRefs->Items(i);
    // Kept from before the update, because the host may overwrite it while filling the reference;
    // it is put back afterwards.
    const WideString dbuid = ref->DBUID();
    const ::qz::TGUID uid = ref->UID();
    bool updated = host->UpdateReference(*ref);
    if (updated) {
      ref->SetDBUID(dbuid);
    } else {
      if (!confirmed) {
        answer = pub::AskYesNo(
            ::qz::Translate(u"You are trying to update references from none original library "
                            u"(maybe not open) which may cause damages to your document. "
                            u"Continue?"),
            true);
        confirmed = true;
      }
      // After a No, this and later references the host can't update stay as they are, without
      // another question.
      if (answer) {
        if (auto found = host->FindSpecReference(ref->Author(), ref->Title(), ref->Year())) {
          ::qz::wordstore::TakeFoundReference(*ref, *found);
          updated = true;
        }
      }
    }
    // The large values belong to the old state of the reference; once dropped, they count as
    // missing and are fetched again.
    if (updated) ref->ClearHugeItems();
    if (ref->UID() != uid) {
      // What each citation gives the reference (pages, prefix, ...) follows it to its new UID.
      for (int32_t c = 0; c < FCitationMgr->Count(); ++c) {
        FCitationMgr->Items(c)->ExtraInfosRenameUID(uid, ref->UID());
      }
      renamed = true;
    }
  }
  // Must come before AfterEnumerate, which reads the citations back from their fields: unsaved
  // updates and new UIDs would be lost there.
  FCitationMgr->SaveAllData();
  // A reference that took another UID may now be one the pool holds already: the citations are
  // made again from what they saved, so the pool holds each reference once.
  if (renamed) AfterEnumerate();
}

bool TFormatSystem::DoFormat() {
  // Comes first because the managers below print the values fetched here.
  RefreshFromHost();
  ActivateCorrespondingStyleLayerFormatType();
  FBibMgr->DoFormatEx();
  FCitationMgr->DoFormatEx();
  FReportMgr->DoFormatEx();
  return true;
}

void TFormatSystem::DoOutput() {
  // Set again although DoFormat did so, since the other system may have switched the shared style
  // in between.
  ActivateCorrespondingStyleLayerFormatType();
  FBibMgr->DoOutputEx();
  FCitationMgr->DoOutputEx();
  FReportMgr->DoOutputEx();
}

}  // namespace qzw::wa::addin
