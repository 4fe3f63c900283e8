/*
 * Loads, saves, formats and writes one reference citation. FormatCitation puts the citation's own
 * details back on its references and then takes one of two paths: in a footnote style, groups that
 * stand in a note go through the footnote formatter into FNoteRtf and FNoteText, while the others
 * go through FFormater and FProducer. OutputCitation writes the result of that path to the field,
 * so it must run after FormatCitation. FFormater comes from the container and is not owned here,
 * so groups, template choice and producer are set on it again for each run.
 */
#include "webhost/addin/QZW.WA.Addin.RefCitation.h"

#include "formatter/QZCitationFormater.h"
#include "formatter/QZFmtPassDocument.h"
#include "formatter/QZFootnoteFormater.h"
#include "formatter/QZRtfProducer.h"
#include "webhost/addin/QZW.WA.Addin.GroupSorter.h"
#include "wordstore/CitationModel.h"
#include "wordstore/StoredReferences.h"

namespace qzw::wa::addin {

TRefCitation::TRefCitation(ICitationContainer* container, TQZOleField* field)
    : TCitation(container, field),
      FFormater(container->GetCitationFormater()),
      FProducer(container->GetOleDoc()->CreateProducer()) {}

TRefCitation::~TRefCitation() = default;

void TRefCitation::LoadFromNode(::qz::TXmlNode root) {
  FUseSecondaryTemplates = ::qz::XmlNodeGetAttribute(root, u"SecTmpl") == u"1" ||
                           ::qz::XmlNodeGetAttribute(root, u"SecondaryTemplates") == u"1";
  Groups().LoadXML(root, [this](std::unique_ptr<TFmtRefGroup> group, ::qz::TXmlNode node,
                                ::qz::TObject*) { LoadGroupReferences(std::move(group), node); });
}

void TRefCitation::SaveToNode(::qz::TXmlNode root) {
  if (FUseSecondaryTemplates) ::qz::XmlNodeAddAttribute(root, u"SecTmpl", u"1");
  Groups().SaveXML(root, [](TFmtRefGroup& group, ::qz::TXmlNode node, ::qz::TObject*) {
    ::qz::wordstore::SaveStoredReferences(group.References(), node);
  });
}

bool TRefCitation::GetHandleGroups() {
  const ::qz::TStyleConfigFile* style = Container()->GetStyle();
  return style && style->GroupOptions().Enabled();
}

bool TRefCitation::GetHandleMirrorGroups() {
  const ::qz::TStyleConfigFile* style = Container()->GetStyle();
  // Without a style or layers, mirrors are still detected. A style whose references make notes
  // wants them only if it omits consecutive repeats.
  if (!style || style->Layers().Count() == 0) return true;
  const ::qz::TQZStyleFormat& refs = style->DefaultLayer().References();
  if (!refs.GenFootnotes()) return true;
  return refs.Footnotes().Repeated().ConsecutiveRef() == ::qz::scfcrOmit;
}

void TRefCitation::ExtraInfosAdd(const TFmtReferences& references) {
  for (int32_t i = 0; i < references.Count(); ++i) {
    if (const TFmtReference* ref = references.Items(i)) FExtraInfos.Add().LoadFromItem(*ref);
  }
}

void TRefCitation::ExtraInfosBackup() {
  // ExtraInfosAdd appends, so without this a second backup would hold every entry twice.
  FExtraInfos.Clear();
  for (const TFmtRefGroup* group : Groups()) ExtraInfosAdd(group->References());
}

void TRefCitation::ExtraInfosRestore() {
  // All details are cleared first, so a reference with no saved entry ends up with none instead of
  // keeping what was last set on it.
  for (const TFmtRefGroup* group : Groups()) {
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      group->References().Items(i)->ClearExtraInfo();
    }
  }
  for (const TCitationExtraInfo& info : FExtraInfos) {
    // An entry whose reference is no longer in the groups is passed over but stays in FExtraInfos.
    if (TFmtReference* ref = Groups().FindReference(info.UID)) info.SaveToItem(*ref);
  }
}

void TRefCitation::ExtraInfosRenameUID(const ::qz::TGUID& oldUID, const ::qz::TGUID& newUID) {
  for (int32_t i = 0; i < FExtraInfos.Count(); ++i) {
    if (FExtraInfos.Items(i).UID == oldUID) FExtraInfos.Items(i).UID = newUID;
  }
}

bool TRefCitation::Format() {
  // The container's formatter gets its style, references and cited list before the base class
  // formats.
  Container()->PrepareFormat();
  return TCitation::Format();
}

bool TRefCitation::WritesInNote() {
  return ::qz::wordstore::WritesInNote(Container()->GetStyle(), Field()->FieldStory());
}

bool TRefCitation::FormatCitation() {
  // Comes before the branch so that both paths format with this citation's details.
  ExtraInfosRestore();
  // OutputCitation chooses its path by whether FNoteRtf is empty, so text left from an earlier run
  // would be written in place of the new result.
  FNoteRtf.clear();
  FNoteText.clear();
  const ::qz::TStyleConfigFile* style = Container()->GetStyle();
  if (GenFootnotes(style) && ::qz::StandsInNote(Groups())) {
    // A note holds no note: the citation writes its note's text where it stands.
    SortRefGroups(Groups(), ::qz::scstByAppearance,
                  style->DefaultLayer().Current().Bibliography().SortOrder());
    Container()->SetFootnoteFormaterRefGroups();
    ::qz::TFootnoteFormater& notes = *Container()->GetFootnoteFormater();
    notes.SetStyle(Container()->GetStyle());
    return notes.ExecuteInNote(Groups(), FNoteRtf, FNoteText);
  }
  FFormater->SetGroups(&Groups());
  FFormater->SetUseSecondTemplates(FUseSecondaryTemplates);
  FFormater->SetProducer(FProducer.get());
  if (!FFormater->CanExecute()) return false;
  // In a footnote style the groups follow their appearance; otherwise the citation's own sort
  // settings apply, not those of the bibliography.
  if (GenFootnotes(style)) {
    const auto& bib = style->DefaultLayer().Current().Bibliography();
    SortRefGroups(Groups(), ::qz::scstByAppearance, bib.SortOrder());
  } else {
    const auto& citation = style->DefaultLayer().References().Citation();
    SortRefGroups(Groups(), citation.SortType(), citation.SortOrder());
  }
  FFormater->DoPrepare();
  WideString fontName;
  double size = 0;
  Field()->GetFieldFont(fontName, size);
  FFormater->SetCurrentPositionFontName(fontName);
  // The cast drops the fraction: a field font of 10.5 is passed on as 10.
  FFormater->SetCurrentPositionFontSize(static_cast<int32_t>(size));
  return FFormater->DoExecute();
}

WideString TRefCitation::OutputCitation() {
  // The formatter may have been given another producer since FormatCitation ran, so this
  // citation's own is set again before GetResult.
  FFormater->SetProducer(FProducer.get());
  if (!FormatSuccess()) return {};
  if (!FNoteRtf.empty()) {
    Field()->WriteResult(FNoteRtf, true);
    SetOutputText(FNoteText);
    return OutputText();
  }
  const WideString result = FFormater->GetResult();
  Field()->WriteResult(result, true);
  // Plain text is taken only from an RTF producer; with another kind the output text stays as it
  // was.
  if (auto* rtf = dynamic_cast<::qz::TQZRtfProducer*>(FProducer.get())) {
    SetOutputText(rtf->PureText());
  }
  return OutputText();
}

}  // namespace qzw::wa::addin
