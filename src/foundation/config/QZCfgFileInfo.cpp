#include "foundation/config/QZCfgFileInfo.h"

#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"

namespace qz {

bool IsValidConfigFileName(WideStringView name) noexcept {
  if (name == u"." || name == u"..") return false;
  return name.find_first_of(WideStringView(u"/\\\0", 3)) == WideStringView::npos;
}

void CheckConfigFileName(WideStringView name) {
  if (IsValidConfigFileName(name)) return;
  WideString shown(name);
  for (WideChar& c : shown) {
    if (c == 0) c = u'?';
  }
  throw EConfigFileName(
      Format(Translate(u"Invalid configuration file name \"%s\": a name may not hold a path "
                       u"separator or be \".\" or \"..\""),
             {shown}));
}

namespace {

WideString AfterFirstBlank(const WideString& s) {
  const size_t blank = s.find(u' ');
  return blank == WideString::npos ? s : s.substr(blank + 1);
}

bool EnsureFolder(const WideString& folder) {
  const bool ok = WideDirectoryExists(folder) || WideForceDirectories(folder);
  QZ_CHECK_MSG(ok, Format(u"Cannot create folder \"%s\"", {folder}));
  return ok;
}

}  // namespace

WideString TCfgFileInfoMatrix::CaptionShort() const { return AfterFirstBlank(Caption()); }
WideString TCfgFileInfoMatrix::CaptionShortPlur() const { return AfterFirstBlank(CaptionPlur()); }
WideString TCfgFileInfoMatrix::RelDir() const {
  return WideExcludeTrailingPathDelimiter(RelPath());
}

WideString TCfgFileInfoMatrix::PathSysBase() const { return GetSystemDataFolder(); }
WideString TCfgFileInfoMatrix::PathDataBase() const { return GetProductDataFolder(); }
WideString TCfgFileInfoMatrix::PathUserBase() const { return GetProductDocumentsFolder(); }
WideString TCfgFileInfoMatrix::PathSys() const { return PathSysBase() + RelPath(); }
WideString TCfgFileInfoMatrix::PathData() const { return PathDataBase() + RelPath(); }
WideString TCfgFileInfoMatrix::PathUser() const { return PathUserBase() + RelPath(); }

bool TCfgFileInfoMatrix::EnsurePathData() const { return EnsureFolder(PathData()); }
bool TCfgFileInfoMatrix::EnsurePathUser() const { return EnsureFolder(PathUser()); }

WideString TCfgFileInfoMatrix::FileNameSys(WideStringView itemName) const {
  CheckConfigFileName(itemName);
  return PathSys() + WideString(itemName) + FileExt();
}

WideString TCfgFileInfoMatrix::FileNameUser(WideStringView itemName) const {
  CheckConfigFileName(itemName);
  return PathUser() + WideString(itemName) + FileExt();
}

WideString TCfgFileInfoMatrix::FileName(WideStringView itemName, bool isUser) const {
  return isUser ? FileNameUser(itemName) : FileNameSys(itemName);
}

WideString TCfgFileInfoMatrix::FileNameData(WideStringView dataFileName) const {
  CheckConfigFileName(dataFileName);
  return PathData() + WideString(dataFileName);
}

bool TCfgFileInfoMatrix::FileExistsSys(WideStringView itemName) const {
  return IsValidConfigFileName(itemName) && WideFileExists(FileNameSys(itemName));
}

bool TCfgFileInfoMatrix::FileExistsUser(WideStringView itemName) const {
  return IsValidConfigFileName(itemName) && WideFileExists(FileNameUser(itemName));
}

bool TCfgFileInfoMatrix::FileExists(WideStringView itemName, bool* isUser) const {
  if (FileExistsSys(itemName)) {
    if (isUser != nullptr) *isUser = false;
    return true;
  }
  if (FileExistsUser(itemName)) {
    if (isUser != nullptr) *isUser = true;
    return true;
  }
  return false;
}

WideString TCfgFileInfoMatrix::MsgFileNameNotEmpty() const {
  return Format(Translate(u"Please input a name for %s."), {Caption()});
}

WideString TCfgFileInfoMatrix::MsgModifySysFile() const {
  return Format(Translate(u"Modifications to a system %s file will be discarded in the next "
                          u"installation, continue?\r\n(It is recommended to use <Save As> to "
                          u"create a certain user %0:s file.)"),
                {Caption()});
}

WideString TCfgFileInfoMatrix::MsgNameAlreadyExists(WideStringView itemName) const {
  return Format(Translate(u"%s file \"%s%s\" already exists"), {Caption(), itemName, FileExt()});
}

WideString TCfgFileInfoMatrix::MsgNewFileName() const {
  return Format(Translate(u"New %s File Name:"), {Caption()});
}

WideString TCfgFileInfoMatrix::MsgNewName() const {
  return Format(Translate(u"Please enter a name for your new %s"), {Caption()});
}

WideString TCfgFileInfoMatrix::MsgNewTitle() const {
  return Format(Translate(u"New %s Title:"), {Caption()});
}

// ----- the kinds ------------------------------------------------------------------------------

#define QZ_DEFINE_CFG_FILE_INFO_MATRIX(Name, caption, captionPlur, captionBoth, filter, ext, rel) \
  constinit const Name Name::FClass;                                                              \
  WideString Name::Caption() const { return Translate(caption); }                                 \
  WideString Name::CaptionPlur() const { return Translate(captionPlur); }                         \
  WideString Name::CaptionBoth() const { return Translate(captionBoth); }                         \
  WideString Name::DlgFilter() const { return Translate(filter); }                                \
  WideString Name::FileExt() const { return ext; }                                                \
  WideString Name::RelPath() const { return rel; }

WideString TCfgFileInfoMatrixNull::Caption() const { return WideString(); }
WideString TCfgFileInfoMatrixNull::CaptionPlur() const { return WideString(); }
WideString TCfgFileInfoMatrixNull::CaptionBoth() const { return WideString(); }
WideString TCfgFileInfoMatrixNull::DlgFilter() const { return WideString(); }
WideString TCfgFileInfoMatrixNull::FileExt() const { return WideString(); }
WideString TCfgFileInfoMatrixNull::RelPath() const { return WideString(); }
constinit const TCfgFileInfoMatrixNull TCfgFileInfoMatrixNull::FClass;

QZ_DEFINE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixConn, u"Online Database", u"Online Databases",
                               u"Online Database(s)", u"Online Database File|*.qzc|Any File|*.*",
                               u".qzc", u"Connections/")
QZ_DEFINE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixFilter, u"Filter", u"Filters", u"Filter(s)",
                               u"Filter File|*.qzf|Any File|*.*", u".qzf", u"Filters/")
QZ_DEFINE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixStyle, u"Style", u"Styles", u"Style(s)",
                               u"Style File|*.qzs|Any File|*.*", u".qzs", u"Styles/")
QZ_DEFINE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixTheme, u"Theme", u"Themes", u"Theme(s)",
                               u"Theme File|*.qzm|Any File|*.*", u".qzm", u"Themes/")
QZ_DEFINE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixFTDB, u"Fulltext Database", u"Fulltext Databases",
                               u"Fulltext Database(s)",
                               u"Fulltext Database File|*.qzu|Any File|*.*", u".qzu",
                               u"FulltextDBs/")
QZ_DEFINE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixRecognizer, u"Recognizer", u"Recognizers",
                               u"Recognizer(s)", u"Recognizer File|*.qzr|Any File|*.*", u".qzr",
                               u"Recognizers/")

#undef QZ_DEFINE_CFG_FILE_INFO_MATRIX

constinit const std::array<TCfgFileInfoMatrixClass, ConfigFileTypeCount> CfgFileInfoMatrices = {
    &TCfgFileInfoMatrixNull::Class(),       &TCfgFileInfoMatrixConn::Class(),
    &TCfgFileInfoMatrixFilter::Class(),     &TCfgFileInfoMatrixStyle::Class(),
    &TCfgFileInfoMatrixTheme::Class(),      &TCfgFileInfoMatrixFTDB::Class(),
    &TCfgFileInfoMatrixRecognizer::Class(),
};

}  // namespace qz
