// The citations of one format system, kept in document order: made by enumeration, insertion
// and lookup, formatted through the system's shared formatters.
#pragma once

#include <vector>

#include "webhost/addin/QZW.WA.Addin.Citation.h"
#include "webhost/addin/QZW.WA.Addin.FormatManager.h"

namespace qzw::wa::addin {

class TCitationManager : public TFormatManager, public ICitationContainer {
 public:
  explicit TCitationManager(IFormatManagerEnvironment* env);
  ~TCitationManager() override;

  // ----- what each kind does
  virtual void BeforeInsertReferences(::qz::TReferences& references) {}
  virtual std::unique_ptr<TCitation> CreateCitation(TQZOleField* field) = 0;
  // The citation of the field at the cursor; takes the field object (field becomes empty) when
  // a citation now uses it.
  virtual TCitation* GetCurrentCitation(std::unique_ptr<TQZOleField>& field) { return nullptr; }
  virtual oleaddin::TQZOleFieldsOfDocument& GetFormatFields() = 0;
  virtual void CitationFormatted(int32_t index) {}
  void PrepareFormat() override {}
  virtual bool BreakAllGroups() { return false; }
  virtual void Clear() { FCitations.clear(); }
  virtual void FormatRelativeAsNeeded(TCitation* citation) {}
  virtual ::qz::TSCLayerFormatType LayerFormatType() const = 0;
  virtual bool NeedFullFormat() = 0;

  // ----- ICitationContainer
  TAddinReferences* GetAddinRefs() override { return Env()->GetAddinRefs(); }
  ::qz::TCitationFormater* GetCitationFormater() override { return Env()->GetCitationFormater(); }
  ::qz::TFootnoteFormater* GetFootnoteFormater() override { return Env()->GetFootnoteFormater(); }
  TQZOleDocument* GetOleDoc() override { return Env()->GetOleDoc(); }
  ::qz::TStyleConfigFile* GetStyle() override { return Env()->GetStyle(); }
  void ActivateCorrespondingStyleLayerFormatType() override {
    Env()->ActivateCorrespondingStyleLayerFormatType();
  }
  void CitaionRefsAndGroupLoaded(TCitation* citation, std::unique_ptr<TFmtRefGroup> group,
                                 TFmtReferences& refs) override {
    Env()->CitaionRefsAndGroupLoaded(citation, std::move(group), refs);
  }
  void DeleteCitationGroups(TCitation* citation) override { Env()->DeleteCitationGroups(citation); }
  // The nearest citation before this one that holds a group that is no mirror; nullptr when
  // none does.
  TCitation* GetPrevCitationWithNonMirrorGroup(TCitation* citation) override;
  // The footnote formatter sees every group of the system.
  void SetFootnoteFormaterRefGroups() override;

  // ----- the citations
  // A new citation of the field (not owned), appended, its data loaded.
  TCitation* AddCitation(TQZOleField* field);
  // A citation in a new field at the selection.
  TCitation* NewCitation();
  // The citation of the field's ID, or (also always without live formatting) a new one that
  // takes the field object over.
  TCitation* GetCitation(std::unique_ptr<TQZOleField>& field);
  bool FindCitation(const WideString& fieldUID, TCitation*& found);
  TCitation* FindCitation(const ::qz::TGUID& refUID);
  void DeleteCitation(TCitation* citation);
  void DeleteCitation(const WideString& fieldUID);
  // Inserts the references at the cursor: into the citation there or into a new one, which
  // then takes its place in document order; stores and formats it. Answers the citation
  // (nullptr when the cursor stands in a field of another kind) and its field's ID.
  TCitation* InsertCitation(::qz::TReferences& references, WideString& fieldID,
                            const WideString& param);
  // False when the last bibliography field or any citation field no longer validates.
  bool CheckFiledValid();
  // After the user edited the citation: formats what it touches, then puts the cursor behind
  // the citation that now stands where it stood.
  void CitationChanged(TCitation* citation);
  void SaveAllData();
  bool DoFormat() override;
  void DoOutput() override;

  int32_t Count() const noexcept { return static_cast<int32_t>(FCitations.size()); }
  TCitation* Items(int32_t index) const { return FCitations.at(index).get(); }
  int32_t IndexOf(const TCitation* citation) const;
  ::qz::TStyleConfigFile* Style() { return GetStyle(); }
  oleaddin::TQZOleFieldsOfDocument& FormatFields() { return GetFormatFields(); }

 protected:
  // Takes the field object into the document's citation fields, which own it.
  TQZOleField* AdoptField(std::unique_ptr<TQZOleField> field);

  std::vector<std::unique_ptr<TCitation>> FCitations;
  ::qz::TCitationFormater* FFormaterCt;
};

}  // namespace qzw::wa::addin
