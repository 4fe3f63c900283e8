/*
 * Creates a document's reference citations, sets up their shared formatter and decides how much to
 * format again after a change. PrepareFormat empties FCitedRefUIDs and lends the list to the
 * formatter; CitationFormatted then fills it with the references of citations outside notes, so it
 * must not be cleared in the middle of a pass. NumberedCitations steers the choice between full
 * and smaller passes. BreakAllGroups changes the citations' lists and the shared group store
 * together, because both must name the same groups.
 */
#include "webhost/addin/QZW.WA.Addin.RefCitationManager.h"

#include <algorithm>

#include "formatter/QZCitationFormater.h"
#include "formatter/QZFmtPassDocument.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "webhost/addin/QZW.WA.Addin.RefCitation.h"

namespace qzw::wa::addin {

TRefCitationManager::TRefCitationManager(IFormatManagerEnvironment* env) : TCitationManager(env) {
  // Sorted and ignoring duplicates, the list works as a set: a reference cited three times is
  // stored once.
  FCitedRefUIDs.SetSorted(true);
  FCitedRefUIDs.SetDuplicates(::qz::TDuplicates::dupIgnore);
}

std::unique_ptr<TCitation> TRefCitationManager::CreateCitation(TQZOleField* field) {
  return std::make_unique<TRefCitation>(this, field);
}

TCitation* TRefCitationManager::GetCurrentCitation(std::unique_ptr<TQZOleField>& field) {
  switch (field->FieldType()) {
    case ::qz::oftCitation:
      return GetCitation(field);
    case ::qz::oftComment:
      // The insertion has put the cursor behind the comment, a place the field-under-cursor
      // rule still gives the comment: the references go into a new citation there.
      return NewCitation();
    default:
      return nullptr;
  }
}

oleaddin::TQZOleFieldsOfDocument& TRefCitationManager::GetFormatFields() {
  return OleDoc()->RefFields();
}

void TRefCitationManager::CitationFormatted(int32_t index) {
  // A citation in a note counts for no later citation.
  if (::qz::StandsInNote(Items(index)->Groups())) return;
  for (const TFmtRefGroup* group : Items(index)->Groups()) {
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      FCitedRefUIDs.Add(::qz::GUIDToWideString(group->References().Items(i)->UID()));
    }
  }
}

void TRefCitationManager::PrepareFormat() {
  FFormaterCt->SetStyle(Style());
  FFormaterCt->SetReferences(&GetAddinRefs()->References());
  // Each preparation starts with nothing cited, so UIDs from an earlier pass do not carry over.
  FCitedRefUIDs.Clear();
  FFormaterCt->SetCitedRefUIDs(&FCitedRefUIDs);
  FFormaterCt->DoPrepareForAll();
  FFormaterCt->SetAllRefGroups(&Env()->GetRefGroups()->View());
  if (::qz::TStyleConfigFile* style = FFormaterCt->Style()) {
    const ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
    // The user's colours are written into the style object itself, for every layer, replacing the
    // colours it held.
    for (int i = 0; i < style->Layers().Count(); ++i) {
      ::qz::TQZStyleCitation& citation = style->Layers().Items(i).References().Citation();
      citation.SetSecondaryColor(static_cast<::qz::TColor>(settings.SecondTemplateColor()));
      citation.SetColor(static_cast<::qz::TColor>(settings.TemplateColor()));
    }
  }
}

bool TRefCitationManager::NumberedCitations() {
  const ::qz::TStyleConfigFile* style = Style();
  // DefaultLayer is read only once a layer is known to exist; likewise the count is tested before
  // Items(0) below.
  if (!style || style->Layers().Count() == 0) return false;
  const ::qz::TQZStyleTemplates& templates =
      style->DefaultLayer().References().Citation().Templates();
  return templates.Count() > 0 &&
         templates.Items(0).Fields().IndexOfFieldType(::qz::scftBibNum) >= 0;
}

bool TRefCitationManager::NeedFullFormat() {
  if (!Env()->GetLiveFormat()) return false;
  // The build for WPS Office does not look at the fields.
  if (OleDoc()->GetWPSFlavour()) return NumberedCitations();
  // The fields are checked only when the style is not numbered, since numbering alone already asks
  // for a full format.
  return NumberedCitations() || !CheckFiledValid();
}

void TRefCitationManager::FormatRelativeAsNeeded(TCitation* citation) {
  // Report generation takes precedence: the whole document is formatted even when live formatting
  // is off.
  if (::qz::AddinUserConfig().GenerateReport()) {
    Env()->FullFormatDocument();
  } else if (Env()->GetLiveFormat()) {
    if (NumberedCitations()) {
      Env()->FullFormatDocument();
    } else {
      // A citation's year letter, added names and first-citation form follow the citations
      // around it, so every citation is formatted; only the results that changed are written.
      Format();
      Env()->FormatBib(true);
    }
  } else if (NumberedCitations()) {
    // The bibliography goes before the citations here, because a numbered citation prints
    // bibliography numbers.
    Env()->FormatBib(false);
    Format();
  } else if (citation) {
    // With neither live formatting nor numbering, only the given citation is formatted; a null one
    // leaves the document as it is.
    citation->Format();
  }
}

bool TRefCitationManager::BreakAllGroups() {
  // The citations and their groups have to be enumerated before they can be split.
  if (!Env()->GetEnumerated()) Env()->Enumerate(true);
  ::qz::TFmtRefGroupStore& all = *Env()->GetRefGroups();
  bool split = false;
  for (auto& citation : FCitations) {
    ::qz::TFmtRefGroups& groups = citation->Groups();
    // Runs backwards because pieces are inserted at g + 1: they land behind the groups still to be
    // visited and are not visited themselves.
    for (int32_t g = groups.Count() - 1; g >= 0; --g) {
      TFmtRefGroup* group = groups.Items(g);
      if (group->References().Count() < 2) continue;
      split = true;
      const WideString suffix = group->Suffix();
      bool last = true;
      // References are taken from the end and each piece goes directly behind the original group,
      // which keeps their order. A group of A, B, C first gives C behind it, then B between them,
      // so the result is A, B, C. The original group keeps A, and C, the first piece made, takes
      // the suffix.
      while (group->References().Count() > 1) {
        const int32_t r = group->References().Count() - 1;
        ::qz::TItemPtr<TFmtReference> ref(group->References().Items(r));
        // The pointer in ref holds the reference while it belongs to neither group.
        group->References().Delete(r);
        auto& backLinks = ref->Groups();
        // Drops the link to the group it has left, so the reference no longer names a group that
        // does not list it.
        backLinks.erase(std::remove(backLinks.begin(), backLinks.end(), group), backLinks.end());
        auto piece = TFmtRefGroup::New();
        piece->SetCitation(citation.get());
        piece->SetPageNumber(group->PageNumber());
        piece->AddReference(ref.get());
        if (last) {
          piece->SetSuffix(suffix);
          group->SetSuffix({});
          last = false;
        }
        // The position comes from IndexOf, since the stored Index values are out of date until the
        // renumbering at the end. The store owns the piece; the citation's list gets only the raw
        // pointer.
        TFmtRefGroup* raw = all.Insert(std::move(piece), all.IndexOf(group) + 1);
        groups.Insert(raw, g + 1);
      }
    }
  }
  for (int32_t i = 0; i < all.Count(); ++i) all.Items(i)->SetIndex(i);
  return split;
}

}  // namespace qzw::wa::addin
