// The document sessions of the add-in object: the documents and their manager (TQZDoc,
// TQZDocManager) as the front ends and the executer use them, with the two steps of the commands
// that work on a citation's groups: the edit of a citation through its dialog and the choice of
// one of its references through the pop-up picker. Both dialogs run on the dialog context the
// command gives.
#pragma once

#include <memory>

#include "addin/QZAddInMainWord.h"
#include "addin/QZAddinSession.h"
#include "addin/doc/QZAddinDocs.h"
#include "addin/ui/QZAddinDialogDocs.h"
#include "hosts/AddinEnvironment.h"

namespace qz::addin {

class TQZDocSession final : public IQZDocSession {
 public:
  TQZDocSession(TQZDoc& doc, qz::hosts::TAddinEnvironment& environment)
      : FDoc(doc), FDialogDoc(doc), FEnvironment(environment) {}

  TQZOleDoc* OleDoc() override { return &FDoc.OleDoc(); }
  std::shared_ptr<qz::hosts::mainapp::IQZInternals>& HostSlot() override {
    return FDoc.QZHostSlot();
  }
  void NewSession() override { FDoc.NewSession(); }
  void LoadStyle(const WideString& styleName, bool force) override {
    FDoc.LoadStyle(styleName, force);
  }
  WideString StyleName() override { return FDoc.StyleName(); }
  void OleInsertCitation(const WideString& xml, const WideString& dbID) override {
    FDoc.OleInsertCitation(xml, dbID);
  }
  void OleInsertComment(const WideString& xml, const WideString& dbID,
                        const WideString& text) override {
    FDoc.OleInsertComment(xml, dbID, text);
  }
  void OleFormat() override { FDoc.OleFormat(); }
  void OleSwitchStyle(const WideString& styleName) override { FDoc.OleSwitchStyle(styleName); }
  void OleUpdate() override { FDoc.OleUpdate(); }
  void OleLocateCitation() override { FDoc.OleLocateCitation(); }
  bool OleLocateNext(const WideString& uid, bool fromTop) override;
  void OleDeleteFields(const std::vector<WideString>& fieldIDs) override {
    FDoc.OleDeleteFields(fieldIDs);
  }
  bool CommentsEnabled() override;
  bool CommentsGenerateFootnotes() override;
  WideString ChooseReference(TQZOleField& field, TAddinDialogContext& context) override;
  void EditCitation(std::unique_ptr<TQZOleField>& field, TAddinDialogContext& context) override;
  IAddinDocument* DialogDocument() override { return &FDialogDoc; }

  TQZDoc& Doc() noexcept { return FDoc; }

 private:
  TFormatManager& ManagerOf(const TQZOleField& field);

  TQZDoc& FDoc;
  TQZDocDialogDocument FDialogDoc;
  qz::hosts::TAddinEnvironment& FEnvironment;
};

class TQZDocSessions final : public IQZDocSessions {
 public:
  TQZDocSessions(std::shared_ptr<const TQZOleEditorInfo> editorInfo,
                 qz::hosts::TAddinEnvironment& environment);

  IQZDocSession* GetItems(const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& doc) override;
  void Purge() override;
  void Clear() override;
  int Count() override { return FManager.Count(); }
  void SetLiveFormat(bool value) override { FManager.SetLiveFormat(value); }
  bool LiveFormat() override { return FManager.LiveFormat(); }

  TQZDocManager& Manager() noexcept { return FManager; }

 private:
  qz::hosts::TAddinEnvironment& FEnvironment;
  TQZDocManager FManager;
  std::vector<std::pair<TQZDoc*, std::unique_ptr<TQZDocSession>>> FSessions;
};

// The maker of an add-in object's sessions: the documents of the word processor the module
// describes.
TQZAddinParts WordDocSessionParts(std::shared_ptr<const TQZOleEditorInfo> editorInfo);

}  // namespace qz::addin
