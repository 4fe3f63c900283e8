// A citation: one add-in field of the document with the reference groups it cites, and the
// interface by which it reaches its manager.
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

using ::qz::TFmtRefGroups;
using ::qz::WideString;
using oleaddin::TQZOleDocument;
using oleaddin::TQZOleField;

class TCitation;

class ICitationContainer {
 public:
  virtual ~ICitationContainer() = default;
  virtual TAddinReferences* GetAddinRefs() = 0;
  virtual ::qz::TCitationFormater* GetCitationFormater() = 0;
  virtual ::qz::TFootnoteFormater* GetFootnoteFormater() = 0;
  virtual TQZOleDocument* GetOleDoc() = 0;
  virtual ::qz::TStyleConfigFile* GetStyle() = 0;
  virtual void ActivateCorrespondingStyleLayerFormatType() = 0;
  // Hands a group read from the citation's data, with the pooled references it read, to the
  // group manager, which fills it and registers it, or drops it when it ends empty.
  virtual void CitaionRefsAndGroupLoaded(TCitation* citation, std::unique_ptr<TFmtRefGroup> group,
                                         TFmtReferences& refs) = 0;
  // The citation's registered groups leave the group manager and the pool.
  virtual void DeleteCitationGroups(TCitation* citation) = 0;
  virtual TCitation* GetPrevCitationWithNonMirrorGroup(TCitation* citation) = 0;
  virtual void PrepareFormat() = 0;
  virtual void SetFootnoteFormaterRefGroups() = 0;
};

class TBaseCitation : public TFormatable, public ::qz::TObject {
 public:
  // container is the citation's manager; field is not owned.
  TBaseCitation(ICitationContainer* container, TQZOleField* field);
  ~TBaseCitation() override;

  ICitationContainer* Container() const noexcept { return FContainer; }
  TQZOleField* Field() const noexcept { return FField; }
  void SetField(TQZOleField* field) noexcept { FField = field; }
  // The citation's groups in citation order; the group manager owns them.
  TFmtRefGroups& Groups() noexcept { return FGroups; }
  const TFmtRefGroups& Groups() const noexcept { return FGroups; }

 private:
  ICitationContainer* FContainer;
  TQZOleField* FField;
  TFmtRefGroups FGroups;
};

}  // namespace qzw::wa::addin
