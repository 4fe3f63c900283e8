// The base of the managers of one format system (citations, bibliography, report) and the
// interface by which they and the group manager reach their format system.
#pragma once

#include <memory>

#include "formatter/QZFmtRefGroups.h"
#include "model/QZStyleClasses.h"
#include "webhost/addin/QZW.WA.Addin.Formatable.h"
#include "webhost/addin/QZW.WA.Addin.References.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.Doc.h"

namespace qz {
class TCitationFormater;
class TFootnoteFormater;
}  // namespace qz

namespace qzw::wa::addin {

class TCitation;
class TCitationManager;

class IFormatManagerEnvironment {
 public:
  virtual ~IFormatManagerEnvironment() = default;
  virtual TAddinReferences* GetAddinRefs() = 0;
  virtual ::qz::TCitationFormater* GetCitationFormater() = 0;
  // The system's citations, in document order.
  virtual TCitationManager* GetCitationMgr() = 0;
  virtual bool GetEnumerated() = 0;
  virtual ::qz::TFootnoteFormater* GetFootnoteFormater() = 0;
  virtual oleaddin::TQZOleFieldsOfDocument* GetFormatFields() = 0;
  virtual bool GetLiveFormat() = 0;
  virtual oleaddin::TQZOleDocument* GetOleDoc() = 0;
  // The group manager's store of every group of the system.
  virtual ::qz::TFmtRefGroupStore* GetRefGroups() = 0;
  virtual ::qz::TStyleConfigFile* GetStyle() = 0;
  virtual void SetCitationUpdating(bool updating) = 0;
  virtual void ActivateCorrespondingStyleLayerFormatType() = 0;
  virtual void CitaionRefsAndGroupLoaded(TCitation* citation, std::unique_ptr<TFmtRefGroup> group,
                                         TFmtReferences& refs) = 0;
  virtual void DeleteCitationGroups(TCitation* citation) = 0;
  virtual void Enumerate(bool force) = 0;
  // The first citation, in document order, that holds the reference.
  virtual TCitation* FindCitation(const ::qz::TGUID& uid) = 0;
  virtual void FormatBib(bool full) = 0;
  virtual void FullFormatDocument() = 0;
  virtual void InsertCitationGroups(TCitation* citation) = 0;
  virtual void PrepareCitationFormat() = 0;
  virtual void SortGroups() = 0;
};

class TFormatManager : public TFormatable {
 public:
  // env is not owned and outlives the manager.
  explicit TFormatManager(IFormatManagerEnvironment* env) : FEnv(env) {}

  // The style's layer format switched to this system's kind first.
  void DoFormatEx() override;
  void DoOutputEx() override;

  IFormatManagerEnvironment* Env() const noexcept { return FEnv; }
  oleaddin::TQZOleDocument* OleDoc() const { return FEnv->GetOleDoc(); }

 private:
  IFormatManagerEnvironment* FEnv;
};

}  // namespace qzw::wa::addin
