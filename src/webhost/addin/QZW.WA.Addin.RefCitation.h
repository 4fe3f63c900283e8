// A reference citation: root "Citation" in its data (attribute "SecTmpl" when it uses the
// secondary templates), one "Group" per group, formatted by the in-text citation formatter.
#pragma once

#include "formatter/QZCustomProducer.h"
#include "webhost/addin/QZW.WA.Addin.Citation.h"
#include "webhost/addin/QZW.WA.Addin.CitationExtraInfo.h"

namespace qzw::wa::addin {

class TRefCitation : public TCitation {
 public:
  TRefCitation(ICitationContainer* container, TQZOleField* field);
  ~TRefCitation() override;

  bool FormatCitation() override;
  // "SecTmpl" (or the older "SecondaryTemplates") "1" chooses the secondary templates; every
  // child element is read as a group.
  void LoadFromNode(::qz::TXmlNode root) override;
  WideString OutputCitation() override;
  // "SecTmpl" "1" when the secondary templates are used, then the groups.
  void SaveToNode(::qz::TXmlNode root) override;
  WideString GetTypeName() const override { return u"Citation"; }
  bool GetHandleGroups() override;
  bool GetHandleMirrorGroups() override;
  void ExtraInfosAdd(const TFmtReferences& references) override;
  void ExtraInfosBackup() override;
  void ExtraInfosClear() override { FExtraInfos.Clear(); }
  // The citation details of its references are those of this citation again.
  void ExtraInfosRestore() override;
  void ExtraInfosRenameUID(const ::qz::TGUID& oldUID, const ::qz::TGUID& newUID) override;
  bool Format() override;
  // In a note of the document's own while the style's references make notes.
  bool WritesInNote() override;

  bool UseSecondaryTemplates() const noexcept { return FUseSecondaryTemplates; }
  void SetUseSecondaryTemplates(bool value) noexcept { FUseSecondaryTemplates = value; }
  const TCitationExtraInfos& ExtraInfos() const noexcept { return FExtraInfos; }
  ::qz::TQZCustomProducer* Producer() const noexcept { return FProducer.get(); }

 private:
  TCitationExtraInfos FExtraInfos;
  ::qz::TCitationFormater* FFormater;
  std::unique_ptr<::qz::TQZCustomProducer> FProducer;
  bool FUseSecondaryTemplates = false;
  // The text written in the note the citation stands in, RTF and plain.
  WideString FNoteRtf;
  WideString FNoteText;
};

}  // namespace qzw::wa::addin
