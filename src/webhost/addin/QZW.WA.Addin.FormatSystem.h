// One kind of citation of a document (references, or comments) with everything it needs to be
// formatted: the reference pool, the in-text, bibliography-list and footnote formatters, and
// the citation, bibliography, report and group managers. The document (its environment)
// decides when it runs; the system decides what each formatter gets and where its output goes.
#pragma once

#include <functional>
#include <memory>

#include "formatter/QZCustomProducer.h"
#include "webhost/addin/QZW.WA.Addin.BibManager.h"
#include "webhost/addin/QZW.WA.Addin.CitationManager.h"
#include "webhost/addin/QZW.WA.Addin.GroupManager.h"
#include "webhost/addin/QZW.WA.Addin.ReportManager.h"
#include "webhost/host/QZW.WA.Host.Win.Manager.h"

namespace qzw::wa::addin {

// What a format system asks of its document.
class IFormatSystemEnvironment {
 public:
  virtual ~IFormatSystemEnvironment() = default;
  virtual bool GetEnumerated() = 0;
  virtual bool GetLiveFormat() = 0;
  virtual oleaddin::TQZOleDocument* GetOleDoc() = 0;
  virtual ::qz::TStyleConfigFile* GetStyle() = 0;
  virtual void SetCitationUpdating(bool updating) = 0;
  virtual void Enumerate(bool force) = 0;
  virtual void FullFormatDocument() = 0;
  virtual ::qz::IProgress* GetProgress() = 0;
  // A citation whose data gave no group.
  virtual void BrokenCitationDetected(TCitation* citation) = 0;
  // The main-application client of the add-in.
  virtual host::IHostManager* GetHostManager() = 0;
};

// The citation manager class of a system.
using TCitationManagerClass =
    std::function<std::unique_ptr<TCitationManager>(IFormatManagerEnvironment* env)>;
TCitationManagerClass RefCitationManagerClass();
TCitationManagerClass CmtCitationManagerClass();

class TFormatSystem : public TFormatable, public IFormatManagerEnvironment {
 public:
  TFormatSystem(IFormatSystemEnvironment* env, const TCitationManagerClass& citMgrClass);
  ~TFormatSystem() override;
  TFormatSystem(const TFormatSystem&) = delete;
  TFormatSystem& operator=(const TFormatSystem&) = delete;

  virtual std::unique_ptr<::qz::TCitationFormater> CreateCitationFormater();
  virtual std::unique_ptr<::qz::TEndnoteFormater> CreateEndnoteFormater();
  virtual std::unique_ptr<::qz::TFootnoteFormater> CreateFootnoteFormater();

  // ----- IFormatManagerEnvironment
  TAddinReferences* GetAddinRefs() override { return FAddinRefs.get(); }
  ::qz::TCitationFormater* GetCitationFormater() override { return FFormaterCt.get(); }
  TCitationManager* GetCitationMgr() override { return FCitationMgr.get(); }
  bool GetEnumerated() override { return FEnv->GetEnumerated(); }
  ::qz::TFootnoteFormater* GetFootnoteFormater() override { return FFormaterFN.get(); }
  oleaddin::TQZOleFieldsOfDocument* GetFormatFields() override;
  bool GetLiveFormat() override { return FEnv->GetLiveFormat(); }
  oleaddin::TQZOleDocument* GetOleDoc() override { return FEnv->GetOleDoc(); }
  ::qz::TFmtRefGroupStore* GetRefGroups() override;
  ::qz::TStyleConfigFile* GetStyle() override { return FEnv->GetStyle(); }
  void SetCitationUpdating(bool updating) override { FEnv->SetCitationUpdating(updating); }
  // The style's layers read this system's part (references or comments) from now on.
  void ActivateCorrespondingStyleLayerFormatType() override;
  void CitaionRefsAndGroupLoaded(TCitation* citation, std::unique_ptr<TFmtRefGroup> group,
                                 TFmtReferences& refs) override;
  void DeleteCitationGroups(TCitation* citation) override;
  void Enumerate(bool force) override { FEnv->Enumerate(force); }
  TCitation* FindCitation(const ::qz::TGUID& uid) override;
  // Full: format and write; otherwise numbers and texts only.
  void FormatBib(bool full) override;
  void FullFormatDocument() override { FEnv->FullFormatDocument(); }
  void InsertCitationGroups(TCitation* citation) override;
  void PrepareCitationFormat() override;
  void SortGroups() override;

  // ----- the system
  // After the document read its fields again: citations, pool and groups made anew; a citation
  // left without group is reported broken.
  void AfterEnumerate();
  // Citations whose field object left the document's list go.
  void NewSession();
  // Enabled when the style's current format is, and every layer's bibliography has a first
  // template with at least one element; footnote fonts set up.
  void DecideEnabled();
  // "{#n}" into every citation, bibliography and report fields removed.
  void Unformat();
  // Every pooled reference refreshed from the main application; references of another library
  // only after the user agreed once (confirmed and answer carry that over to the next system).
  // Each citation keeps its own values of a reference (cited pages, prefix, ...); when a
  // reference took another UID (found by author, title and year), the citations are made again
  // from what they saved, so references found as one library reference become one.
  void UpdateReferences(bool& confirmed, bool& answer);
  // The three large detail values fetched for the styles that print them: for every pooled
  // reference, or with onlyMissing for those that do not hold them yet.
  void RefreshFromHost(bool onlyMissing = false);
  bool DoFormat() override;
  void DoOutput() override;

  TAddinReferences& AddinRefs() noexcept { return *FAddinRefs; }
  TBibManager& BibMgr() noexcept { return *FBibMgr; }
  TCitationManager& CitationMgr() noexcept { return *FCitationMgr; }
  TGroupManager& GroupMgr() noexcept { return *FGroupMgr; }
  TReportManager& ReportMgr() noexcept { return *FReportMgr; }
  IFormatSystemEnvironment* Env() const noexcept { return FEnv; }
  ::qz::TStyleConfigFile* Style() { return GetStyle(); }
  void SetOleEditorProp(const oleaddin::TQZOleEditorProp* prop) {
    if (prop) FBibMgr->SetOleEditorProp(prop);
  }

 private:
  void PrepareFootnoteFont();

  IFormatSystemEnvironment* FEnv;
  std::unique_ptr<TAddinReferences> FAddinRefs;
  std::unique_ptr<::qz::TCitationFormater> FFormaterCt;
  std::unique_ptr<::qz::TQZCustomProducer> FProducerEN;
  std::unique_ptr<::qz::TEndnoteFormater> FFormaterEN;
  std::unique_ptr<::qz::TQZCustomProducer> FProducerFN;
  std::unique_ptr<::qz::TFootnoteFormater> FFormaterFN;
  std::unique_ptr<TBibManager> FBibMgr;
  std::unique_ptr<TReportManager> FReportMgr;
  std::unique_ptr<TCitationManager> FCitationMgr;
  std::unique_ptr<TGroupManager> FGroupMgr;
};

}  // namespace qzw::wa::addin
