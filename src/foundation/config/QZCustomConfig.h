// Settings objects: objects whose published properties are their settings, each living in one
// encrypted XML file without a format version. The file's root element (RootName) holds one
// element named after the object's class, with the properties inside it; properties at their
// declared defaults are left out, and whatever the file lacks reads as its default.
#pragma once

#include "base/QZXBase.h"
#include "foundation/xml/QZXPublished.h"
#include "foundation/xml/QZXXmlFwd.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

class TQZCustomConfig : public TPersistent {
  QZ_PUBLISHED(TQZCustomConfig, TPersistent);

 public:
  TQZCustomConfig() = default;

  // Reads the file when it exists (LoadSuccess tells); a missing file changes nothing. An
  // existing file that cannot be read raises EFOpenError naming the file and the reason, one
  // that does not decrypt EDecodeFileError after the error box; either way the values stay as
  // they were.
  virtual void LoadFromFile(const WideString& fileName);
  // LoadFromFile of FileName, else of DefaultFileName, else nothing.
  virtual void Load();
  // Writes the file; SaveSuccess tells whether it was written (nothing is raised).
  virtual void SaveToFile(const WideString& fileName);
  // SaveToFile of FileName, else of DefaultFileName, else nothing.
  virtual void Save();

  // Reads the properties from node's child named after the class; without one nothing changes.
  virtual void LoadFromNode(TXmlNode node);
  // Appends a child named after the class to node and writes the properties into it.
  virtual void SaveToNode(TXmlNode node);

  // The root element's name; published for reading only, so it is never written.
  virtual WideString GetRootName() const;
  // The file used when FileName is empty.
  virtual WideString DefaultFileName() const;

  const WideString& FileName() const noexcept { return FFileName; }
  void SetFileName(WideString value) { FFileName = std::move(value); }
  bool LoadSuccess() const noexcept { return FLoadSuccess; }
  bool SaveSuccess() const noexcept { return FSaveSuccess; }
  // True while LoadFromFile runs.
  bool Loading() const noexcept { return FLoading; }

 protected:
  // AfterLoad and BeforeSave are passed on to the settings objects held in published
  // properties; BeforeLoad and AfterSave are not.
  virtual void AfterLoad();
  virtual void AfterSave() {}
  virtual void BeforeLoad() {}
  virtual void BeforeSave();

  // The node given to LoadFromNode or SaveToNode while it runs, else nil.
  TXmlNode NodeInWork() const noexcept { return FNodeInWork; }

 private:
  template <class Hook>
  void ForEachNestedConfig(Hook hook);

  WideString FFileName;
  bool FLoading = false;
  bool FLoadSuccess = false;
  TXmlNode FNodeInWork;
  bool FSaveSuccess = false;
};

}  // namespace qz
