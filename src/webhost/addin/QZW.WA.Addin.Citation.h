// The citation of either kind: its stored data (an XML document in the field's data), its
// formatting through the manager's formatters, and its output into the field.
#pragma once

#include <memory>
#include <vector>

#include "foundation/xml/QZXXml.h"
#include "webhost/addin/QZW.WA.Addin.BaseCitation.h"
#include "webhost/addin/QZW.WA.Addin.Footnote.h"

namespace qzw::wa::addin {

class TCitation : public TBaseCitation {
 public:
  TCitation(ICitationContainer* container, TQZOleField* field);
  ~TCitation() override;

  // ----- what each kind does
  virtual bool FormatCitation() { return false; }
  virtual void LoadFromNode(::qz::TXmlNode root) = 0;
  virtual WideString OutputCitation() { return {}; }
  virtual void SaveToNode(::qz::TXmlNode root) = 0;
  virtual WideString GetTypeName() const { return {}; }
  virtual bool GetHandleGroups() = 0;
  virtual bool GetHandleMirrorGroups() = 0;
  virtual void ExtraInfosAdd(const TFmtReferences& references) {}
  virtual void ExtraInfosBackup() {}
  virtual void ExtraInfosClear() {}
  virtual void ExtraInfosRestore() {}
  // The details this citation gives the reference of oldUID now belong to newUID.
  virtual void ExtraInfosRenameUID(const ::qz::TGUID& oldUID, const ::qz::TGUID& newUID) {}
  // The citation stands inside a note of the document's own, in a style that makes notes of
  // such citations: it writes its note's text there (its groups are InNote).
  virtual bool WritesInNote() { return false; }

  bool DoFormat() override;
  void DoFormatEx() override;
  void DoOutput() override;
  void DoOutputEx() override;

  // The groups emptied, then the field's data read and parsed; unreadable or foreign data (a
  // root of another kind) leave the citation without groups.
  void LoadData();
  // Nothing without a group; otherwise the citation's XML becomes the field's data when it holds
  // a group.
  void SaveData();
  // The handler for one stored group: its references go through the pool to the group manager.
  void LoadGroupReferences(std::unique_ptr<TFmtRefGroup> group, ::qz::TXmlNode node);
  bool HasAnyReferences() const;
  bool HasReference(const TFmtReference& reference) const { return HasReference(reference.UID()); }
  bool HasReference(const ::qz::TGUID& uid) const;

  const WideString& Param() const noexcept { return FParam; }
  void SetParam(WideString value) { FParam = std::move(value); }
  const WideString& OutputText() const noexcept { return FOutputText; }
  void SetOutputText(WideString value) { FOutputText = std::move(value); }
  // The field's place in the document.
  int32_t Index() { return Field()->Index(); }
  // Some group makes a note of its own (neither a mirror nor in a note).
  bool ContainNonMirrorGroup() const;
  bool HandleGroups() { return GetHandleGroups(); }
  bool HandleMirrorGroups() { return GetHandleMirrorGroups(); }
  TFootnote* Footnote() const noexcept { return FFootnote.get(); }

  // A new empty group appended to the citation's groups. Until the group manager takes it
  // (TakeNewGroups) the citation keeps it, and frees it when it goes or reads its data again.
  TFmtRefGroup* AddNewGroup();
  std::vector<std::unique_ptr<TFmtRefGroup>> TakeNewGroups() { return std::move(FNewGroups); }
  // The new groups leave the citation's groups and are freed.
  void DropNewGroups();

 private:
  std::unique_ptr<TFootnote> FFootnote;
  std::vector<std::unique_ptr<TFmtRefGroup>> FNewGroups;
  WideString FOutputText;
  WideString FParam;
};

// What an editor of the citation changes at once, as it was when the editor opened: a
// cancelled editor leaves the citation exactly as it found it (the same groups, in the group
// manager where they were, with their prefixes and suffixes; the secondary templates; the
// references' display options).
class TCitationEditBackup {
 public:
  explicit TCitationEditBackup(TCitation& citation);
  void Restore();

 private:
  struct TGroupOptions {
    TFmtRefGroup* Group;
    WideString Prefix;
    WideString Suffix;
  };
  TCitation& FCitation;
  std::vector<TGroupOptions> FGroups;
  bool FUseSecondaryTemplates = false;
};

// Whether the default layer's current format of the style writes footnotes (false without one).
bool GenFootnotes(const ::qz::TStyleConfigFile* style);

}  // namespace qzw::wa::addin
