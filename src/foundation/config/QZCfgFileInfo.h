// The kinds of configuration files: for each kind its captions, file-dialog filter, extension,
// folders under the per-user folders, file names and the texts its dialogs show. There are no
// instances to make: each kind is one constant object, reached through CfgFileInfoMatrices or
// the kind class's Class().
#pragma once

#include <array>

#include "foundation/config/QZConsts.h"
#include "base/QZXBase.h"

namespace qz {

// A configuration-file name that would leave its folder: a path separator, NUL, "." or "..".
QZ_DECLARE_EXCEPTION(EConfigFileName, EArgumentError);

// Names of configuration files come from documents and other users' files; they must name a
// file inside the kind's folder.
bool IsValidConfigFileName(WideStringView name) noexcept;
// Raises EConfigFileName naming the refused name.
void CheckConfigFileName(WideStringView name);

class TCfgFileInfoMatrix {
 public:
  virtual ~TCfgFileInfoMatrix() = default;
  TCfgFileInfoMatrix(const TCfgFileInfoMatrix&) = delete;
  TCfgFileInfoMatrix& operator=(const TCfgFileInfoMatrix&) = delete;

  // Answered by each kind; captions and filters are translated.
  virtual WideString Caption() const = 0;
  virtual WideString CaptionPlur() const = 0;
  virtual WideString CaptionBoth() const = 0;
  virtual WideString DlgFilter() const = 0;
  virtual WideString FileExt() const = 0;  // with its dot
  virtual WideString RelPath() const = 0;  // with a trailing "/"

  // The caption less everything up to and including its first blank.
  WideString CaptionShort() const;
  WideString CaptionShortPlur() const;
  // RelPath without its trailing delimiter.
  WideString RelDir() const;

  // System files and the per-user data file of a kind lie under the data folder; the user's own
  // files under the documents folder.
  WideString PathSysBase() const;
  WideString PathDataBase() const;
  WideString PathUserBase() const;
  WideString PathSys() const;
  WideString PathData() const;
  WideString PathUser() const;
  // True when the folder exists or could be made; an internal error otherwise.
  bool EnsurePathData() const;
  bool EnsurePathUser() const;

  // File names; a name that would leave the folder raises EConfigFileName.
  WideString FileNameSys(WideStringView itemName) const;
  WideString FileNameUser(WideStringView itemName) const;
  WideString FileName(WideStringView itemName, bool isUser) const;
  WideString FileNameData(WideStringView dataFileName) const;

  // Whether a file (not a folder) of that name exists; a name that would leave the folder exists
  // nowhere.
  bool FileExistsSys(WideStringView itemName) const;
  bool FileExistsUser(WideStringView itemName) const;
  // The system file first, then the user file; *isUser tells which (written only on true).
  bool FileExists(WideStringView itemName, bool* isUser = nullptr) const;

  // Dialog texts, translated and formatted with the kind's caption.
  WideString MsgFileNameNotEmpty() const;
  WideString MsgModifySysFile() const;
  WideString MsgNameAlreadyExists(WideStringView itemName) const;
  WideString MsgNewFileName() const;
  WideString MsgNewName() const;
  WideString MsgNewTitle() const;

 protected:
  constexpr TCfgFileInfoMatrix() = default;
};

using TCfgFileInfoMatrixClass = const TCfgFileInfoMatrix*;

#define QZ_DECLARE_CFG_FILE_INFO_MATRIX(Name)               \
  class Name final : public TCfgFileInfoMatrix {            \
   public:                                                  \
    static constexpr const Name& Class() { return FClass; } \
    WideString Caption() const override;                    \
    WideString CaptionPlur() const override;                \
    WideString CaptionBoth() const override;                \
    WideString DlgFilter() const override;                  \
    WideString FileExt() const override;                    \
    WideString RelPath() const override;                    \
                                                            \
   private:                                                 \
    constexpr Name() = default;                             \
    static const Name FClass;                               \
  }

QZ_DECLARE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixNull);
QZ_DECLARE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixConn);
QZ_DECLARE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixFilter);
QZ_DECLARE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixStyle);
QZ_DECLARE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixTheme);
QZ_DECLARE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixFTDB);
QZ_DECLARE_CFG_FILE_INFO_MATRIX(TCfgFileInfoMatrixRecognizer);

#undef QZ_DECLARE_CFG_FILE_INFO_MATRIX

// The kind class of each TQZConfigFileType, in the order of the enumeration; never changes.
extern const std::array<TCfgFileInfoMatrixClass, ConfigFileTypeCount> CfgFileInfoMatrices;

}  // namespace qz
