// The configuration file: the base of every file that the product keeps in its kind folders
// (connections, filters, output styles, themes, full-text databases, recognizers).
//
// A configuration file is one encrypted XML document whose root holds exactly two children: the
// description "Desc", an empty element with attributes only that every list can read without
// knowing the kind, and the definition "Def" that only the concrete class reads and writes. The
// base owns that layout, the description values, the format version with its in-memory upgrade
// hook, loading and saving, and the error messages of the whole configuration-file framework.
//
// Configuration files are shared objects: lists keep them in their items and callers may hold
// them across a reload of the list, so they are handled through std::shared_ptr (see
// QZXConfigList.h and QZXConfigFiles.h).
//
// "Now" comes from the clock of QZXDateTimeUtils, which tests fix.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/QZXBase.h"
#include "foundation/xml/QZXPublished.h"
#include "foundation/xml/QZXXmlFwd.h"

namespace qz {

// The exception of the configuration-file framework.
QZ_DECLARE_EXCEPTION(EQZConfigFile, Exception);

// The framework's raisers; every text passes through the translation catalogue.
[[noreturn]] void RaiseConfigFileError(const WideString& message);
// "Load config file "%s" error" with the full file name.
[[noreturn]] void RaiseLoadConfigFileError(const WideString& fileName);
// "Load config file content error".
[[noreturn]] void RaiseConfigContentError();
// "Save config file "%s" error" with the full file name, then ". " and the operating system's
// text for Error (errno) unless it is 0.
[[noreturn]] void RaiseSaveConfigFileError(const WideString& fileName, int error);
// The older-format message with the file's display title.
[[noreturn]] void RaiseUpgradeError(const WideString& displayTitle);
// The depended-module message with the file's title.
[[noreturn]] void RaiseDependedModuleError(const WideString& title);

class TIndependentConfigFile : public TPersistent {
  QZ_PUBLISHED(TIndependentConfigFile, TPersistent);

 public:
  // Version is CurrentVersion of the actual class until it is loaded or set.
  TIndependentConfigFile();
  ~TIndependentConfigFile() override;
  TIndependentConfigFile(const TIndependentConfigFile&) = delete;
  TIndependentConfigFile& operator=(const TIndependentConfigFile&) = delete;

  // From another configuration file: the description values, Name and Version, then IsDirty is
  // cleared; the definition is not copied (subclasses add their part). Any other source raises
  // the persistent base's error.
  void Assign(const TPersistent& source) override;

  // Description values. Their setters mark the file changed only when the value differs.
  const WideString& Category() const { return FCategory; }
  void SetCategory(const WideString& value);
  const WideString& Creator() const { return FCreator; }
  void SetCreator(const WideString& value);
  const WideString& Data() const { return FData; }
  void SetData(const WideString& value);
  // The module the file depends on, stored as "DepMod".
  const WideString& DependedModule() const { return FDependedModule; }
  void SetDependedModule(const WideString& value);
  const WideString& Memo() const { return FMemo; }
  void SetMemo(const WideString& value);
  const WideString& Source() const { return FSource; }
  void SetSource(const WideString& value);
  const WideString& Subject() const { return FSubject; }
  void SetSubject(const WideString& value);
  const WideString& Title() const { return FTitle; }
  void SetTitle(const WideString& value);
  TDateTime DateCreated() const { return FDateCreated; }
  TDateTime DateModified() const { return FDateModified; }
  int32_t Version() const;

  // The file name without folder and extension; never stored inside the file.
  const WideString& Name() const { return FName; }
  void SetName(const WideString& value) { FName = value; }
  bool IsDirty() const { return FIsDirty; }
  void SetIsDirty(bool value) { FIsDirty = value; }
  bool IsEmpty() const { return GetIsEmpty(); }
  // True when the last load found a version older than CurrentVersion.
  bool IsUpgradePending() const { return FUpgradePending; }

  virtual void Changed();
  // The text that names this file in messages.
  virtual WideString GetDisplayTitle() const;
  virtual bool GetIsEmpty() const;
  // The definition format version that this class writes.
  virtual int32_t CurrentVersion() const { return 200; }
  // Reads the definition element.
  virtual void ReadDef(TXmlNode node);
  virtual bool CheckRoot(TXmlNode root);
  // Prepares (names) the root element before writing.
  virtual void PrepareRoot(TXmlNode root);
  // Writes the definition element.
  virtual void WriteDef(TXmlNode node);
  // After every load from and save to a file.
  virtual void AfterFileIO(const WideString& fileName);
  virtual void SetNameFromFile(const WideString& name);
  // Converts an older definition element in memory, step by step (SetVersion with each version
  // reached, SetUpgradeErrorPending when a step cannot be done).
  virtual void UpgradeDef(TXmlNode node);

  // Loads the file. A file that cannot be read, or whose content the framework rejects, raises
  // the load error naming the file; one that does not decrypt raises EDecodeFileError; XML
  // parse errors and other exceptions of ReadDef pass through. A file of an older version is
  // upgraded in memory and written back.
  void LoadFromFile(const WideString& fileName);
  // Parses the text; errors pass through unconverted, nothing is written back.
  void LoadFromString(const WideString& text, const WideString& name);
  void LoadFromXML(TXmlNode node, const WideString& name);
  // Writes the file; a write failure raises the save error naming the file.
  void SaveToFile(const WideString& fileName);
  // The document text; AfterFileIO is not called.
  void SaveToString(WideString& text, const WideString& name);

 protected:
  void SetVersion(int32_t value);
  void SetUpgradeErrorPending() { FUpgradeErrorPending = true; }
  void LoadFromRoot(TXmlNode root);
  void ReportUpgradeError();
  bool IsLoading() const { return FLoading; }
  TNativeXml& Document() { return *FDocument; }
  // After SaveToFile wrote the file (and after AfterFileIO): a watcher of the file takes the
  // new write time here, so that it does not reload its own save.
  virtual void AfterFileSaved(const WideString& fileName);

 private:
  void ReadDesc(TXmlNode node);
  void WriteDesc(TXmlNode node);
  void WriteRoot();
  void SetText(WideString& field, const WideString& value);

  WideString FCategory;
  WideString FCreator;
  WideString FData;
  TDateTime FDateCreated = 0;
  TDateTime FDateModified = 0;
  WideString FDependedModule;
  bool FIsDirty = false;
  bool FLoading = false;
  WideString FMemo;
  WideString FName;
  WideString FSource;
  WideString FTitle;
  bool FUpgradeErrorPending = false;
  bool FUpgradePending = false;
  std::optional<int32_t> FVersion;
  WideString FSubject;
  std::unique_ptr<TNativeXml> FDocument;
};

}  // namespace qz
