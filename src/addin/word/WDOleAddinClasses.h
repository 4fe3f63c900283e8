// The add-in's fields and documents bound to Word: TQZWordField wraps one Word field, TQZWordDoc
// one Word document with its field-data map, TQZWordEditorInfo describes Word (or WPS Office)
// to the rest of the add-in. The storage itself (codes, variables, the map, the paste of RTF)
// is the shared one of the wordstore library, driven with the add-in's policy.
#pragma once

#include <memory>
#include <typeinfo>

#include "addin/QZOleAddinClasses.h"
#include "wordstore/WordAutomation.h"

namespace qz::addin {

// A citation too large to store in its document.
QZ_DECLARE_EXCEPTION(EQZWordFieldExpcetion, Exception);

// The classic add-in's storage policy: a too-large citation raises EQZWordFieldExpcetion;
// retries wait through sleeper (nullptr: the platform's); wps for the add-in inside WPS Office.
std::shared_ptr<wordstore::TWordStorePolicy> WordAddinPolicy(platform::IThreadSleep* sleeper,
                                                             bool wps);

class TQZWordDoc;

class TQZWordField : public TQZOleField {
 public:
  TQZWordField(TQZOleDoc* document, TOleFieldType kind);

  void ReadCode(WideString& code) override;
  // The data by the storage's order of places; the ID and code follow what was found.
  void ReadData(WideString& data) override;
  int32_t ReadIndex() override;
  // A field made in this command is deleted when its data is too large; any other keeps its
  // citation, and the same failure is raised.
  void WriteData(const WideString& data) override;
  void WriteCode(const WideString& id, const WideString& code) override;
  void DoWriteFootnotes(const TQZFootnoteResults& results) override;
  void DoWriteResult(const WideString& text, bool isRTF) override;
  WideString GetResult() override;
  // False, and the Word field let go, when Word no longer has it.
  bool GetValidate() override;
  void DeleteWorker() override;
  void GetFieldFont(WideString& fontName, double& size) override;
  void Locate() override;
  void MoveCursor() override;
  // The next (previous) citation or comment field, for a citation or comment; else nullptr.
  std::unique_ptr<TQZOleField> Next() override;
  std::unique_ptr<TQZOleField> Prev() override;
  void Unlink() override;

  // The Word field; nullptr once it is gone.
  qz::hosts::word::TRef<qz::hosts::word::IWordField> WordFieldWorker() const;
  // Made by this command (InsertEditorField); cleared when a new command starts.
  bool CreatedInCommand() const noexcept { return FCreatedInCommand; }
  void SetCreatedInCommand(bool value) noexcept { FCreatedInCommand = value; }

 private:
  TQZWordDoc& WordDoc() const;
  std::unique_ptr<TQZOleField> Neighbour(bool next);

  bool FCreatedInCommand = false;
  // The last cast of the worker to the Word field. The same object of the same class casts the
  // same way, and a field is asked for its Word field several times in each command.
  mutable const qz::hosts::IComObject* FCastOf = nullptr;
  mutable const std::type_info* FCastClass = nullptr;
  mutable qz::hosts::word::IWordField* FCast = nullptr;
};

class TQZWordDoc : public TQZOleDoc {
 public:
  TQZWordDoc(TCreateKey key, TOleWorker worker, std::shared_ptr<const TQZOleEditorInfo> editorInfo,
             std::shared_ptr<const wordstore::TWordStorePolicy> policy);
  ~TQZWordDoc() override;

  void AfterCreateField(TOleFieldType kind, TOleFieldPos position, const TOleWorker& range,
                        TQZOleField& field) override;
  TOleWorker GetInsertRange(TOleFieldPos position) override;
  std::unique_ptr<TQZOleField> InsertEditorField(TOleFieldType kind,
                                                 const TOleWorker& range) override;
  void DoBeginUpdate() override;
  void DoEndUpdate() override;
  // The fields of the main text, the notes and (with the user setting on) the text frames;
  // emptied citations and bibliographies are made again; then the map is rebuilt.
  void CollectAllFields(TQZOleFields& list) override;
  WideString GetCurrentBibUID() override;
  std::unique_ptr<TQZOleField> GetCurrentField() override;
  TQZOleFieldClass FieldClass() const override;
  bool GetIsValid() override;
  TQZCustomProducerClass ProducerClass() const override;
  TOleEditorProp& GetOleEditorProp() override;
  void RestoreTempBookmark(const WideString& name) override;
  void SetTempBookmark(const WideString& name) override;
  void Activate() override;
  bool CheckSubDocumentOpened() override;
  WideString FindFieldData(const WideString& fieldID) override;
  WideString GetDocID(const TOleWorker& worker) const override;
  void GetFieldExtraPageNumber(TQZOleField& field) override;
  void GetFieldExtraPageNumbers(TQZOleFields& fields) override;
  void GetFootnoteFont(WideString& fontName, double& size) override;
  bool InsertRTF(const RawByteString& rtf) override;
  bool LocateBookmark(const WideString& name) override;
  // Positions are read again, and no field counts as made in this command any more.
  void NewSession() override;
  WideString ReadDocVarible(const WideString& name) override;
  void WriteDocVarible(const WideString& name, const WideString& value) override;

  qz::hosts::word::TRef<qz::hosts::word::IWordDocument> WordDocument() const;
  qz::hosts::word::TRef<qz::hosts::word::IWordApplication> WordApplication() const;
  wordstore::IFieldDataCache& FieldData() noexcept { return FFieldData; }
  const wordstore::TWordStorePolicy& Policy() const noexcept { return *FPolicy; }

 private:
  std::shared_ptr<const wordstore::TWordStorePolicy> FPolicy;
  wordstore::TFieldDataMap FFieldData;
  bool FSavedSmartCutPaste = false;
};

class TQZWordEditorInfo final : public TQZOleEditorInfo {
 public:
  explicit TQZWordEditorInfo(std::shared_ptr<const wordstore::TWordStorePolicy> policy);

  // "MSWord".
  WideString Name() const override;
  // "MS Word", or "WPS Word" inside WPS Office; translated.
  WideString Caption() const override;
  TQZOleDocClass DocClass() const override;
  bool DocNeedUpgrade() const override { return true; }
  bool FootnoteRequireDefaultFont() const override { return true; }

 private:
  std::shared_ptr<const wordstore::TWordStorePolicy> FPolicy;
};

}  // namespace qz::addin
