// The upgrade of documents written by the first generation of the product, which kept each
// citation's references as an XML document ("QZCitation", one "Item" per reference) in the
// field's own Data. Every such field becomes a citation of the current storage (a new ID, the
// groups XML with one group per old reference); each old reference is matched against the
// user's library through the main application, references the library lacks can be exported
// into a library folder, and the converted document is saved under a new file name. Only the
// x64 add-in upgrades.
#pragma once

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "addin/QZNotifier.h"
#include "formatter/QZFmtRefGroups.h"
#include "hosts/UserInterface.h"
#include "hosts/mainapp/QZHostIntf.h"
#include "wordstore/WordStorage.h"

namespace qz::addin {

// One reference found in an old citation.
class TRefInfo {
 public:
  TRefInfo();

  // The number (from 1) of the field of its story whose Data held the reference, and its
  // place (from 1) in that field's XML.
  int32_t IndexNum() const noexcept { return FIndexNum; }
  void SetIndexNum(int32_t value) noexcept { FIndexNum = value; }
  int32_t Order() const noexcept { return FOrder; }
  void SetOrder(int32_t value) noexcept { FOrder = value; }
  TFmtReference& FmtReference() const noexcept { return *FFmtReference; }
  // The old library's database ID ("DBid") and record number ("ID").
  const WideString& DBID() const noexcept { return FDBID; }
  void SetDBID(const WideString& value) { FDBID = value; }
  int32_t OrgID() const noexcept { return FOrgID; }
  void SetOrgID(int32_t value) noexcept { FOrgID = value; }

 private:
  TItemPtr<TFmtReference> FFmtReference;
  int32_t FIndexNum = 0;
  int32_t FOrder = 0;
  WideString FDBID;
  int32_t FOrgID = 0;
};

// What the upgrade needs of the add-in.
struct TUpgradeServices {
  // The main application's internal interface, started when needed; nullptr when it cannot be
  // had (nothing shown).
  std::function<std::shared_ptr<qz::hosts::mainapp::IQZInternals>()> BindHost;
  // The file-save dialog.
  qz::hosts::IUserInterface* UI = nullptr;
  // Told niMainFormVisible after an export, so the main window shows; may be nullptr.
  TNotifier* Notifier = nullptr;
};

class TUpgradeWordDoc {
 public:
  // A converter for a document open in Word.
  TUpgradeWordDoc(qz::hosts::word::TRef<qz::hosts::word::IWordDocument> document, TUpgradeServices services);
  TUpgradeWordDoc(const TUpgradeWordDoc&) = delete;
  TUpgradeWordDoc& operator=(const TUpgradeWordDoc&) = delete;

  // An XML text whose root element is "QZCitation"; false for an empty text or one that does
  // not parse.
  static bool IsQZ1FieldData(WideStringView text);
  // The groups XML of the current format ("Citation", one "Group" per group with references);
  // empty without groups.
  static WideString BuildUpgradeCitationXml(const TFmtRefGroups* groups);

  // Converts every story (main text, notes, text frames), exports the references the library
  // lacks when asked, saves a converted document over DestFileName and activates it. False
  // when the main application cannot be had ("Failed to launch Bibrix" is shown), when the
  // user's library cannot be made current, or when the save fails (its error is shown and
  // the file that was there stays).
  bool ExecuteUpGradeAuto();
  // Converts the first-generation fields of one story range.
  void UpgradeStory(qz::hosts::word::IWordRange& story);

  const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& WordDocument() const noexcept {
    return FWordDocument;
  }
  bool IsExportToLib() const noexcept { return FIsExportToLib; }
  void SetIsExportToLib(bool value) noexcept { FIsExportToLib = value; }
  const WideString& DestFileName() const noexcept { return FDestFileName; }
  void SetDestFileName(const WideString& value) { FDestFileName = value; }
  bool Modified() const noexcept { return FModified; }
  // The references gathered for the export.
  const TReferences& ExportRefs() const noexcept { return FExportRefs; }

 private:
  void ReadFieldDatas(qz::hosts::word::IWordRange& story);
  void ParseOldCitations();
  void CollectExportRefs();
  // The first-generation fields of the story read last, in place.
  void ConvertFields();
  WideString BuildGroupsXml(int32_t fieldNumber);
  void WriteUpgradedField(int32_t fieldNumber, const WideString& data);
  bool SaveUpgradedDocument();
  void ExportReferences();
  // The library's answer for a reference (author, title, year); empty when it has none or the
  // lookup fails.
  WideString FindInLibrary(const TReference& reference);

  TUpgradeServices FServices;
  qz::hosts::word::TRef<qz::hosts::word::IWordDocument> FWordDocument;
  std::vector<WideString> FFieldDatas;
  // The fields of the story being converted, asked for once: every such question walks the
  // whole story.
  qz::hosts::word::TRef<qz::hosts::word::IWordFields> FStoryFields;
  // The references read from each field of the story (by field number - 1), in their order.
  std::vector<std::vector<const TRefInfo*>> FRefInfosOfField;
  WideString FDestFileName;
  std::shared_ptr<qz::hosts::mainapp::IQZInternals> FQZHost;
  std::vector<std::unique_ptr<TRefInfo>> FRefInfos;
  bool FIsExportToLib = false;
  bool FModified = false;
  TReferences FExportRefs{true, false};
  // Author, title and year of every reference in FExportRefs, one text each.
  std::unordered_set<WideString> FExportKeys;
  WideString FCurrDBID;
};

// The dialog flow of upgrading a document open in Word: the target file (asked again while the
// user declines to overwrite one), whether to export references the library lacks, the
// conversion, and "Document Update successful!". True when the document was converted and
// saved.
bool UpgradeOpenDocument(const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& document,
                         const TUpgradeServices& services);

}  // namespace qz::addin
