// The web host's client of the main application: late-bound calls by member name on the
// automation object "Bibrix.QZHost2" and its internal object, behind IHostManager. It connects
// afresh for every command (EnsureHost), reads the user's selections, lets the main application
// choose a style or edit a reference, and refreshes references from the library.
#pragma once

#include <memory>

#include "formatter/QZFmtReferences.h"
#include "hosts/AddinEnvironment.h"
#include "hosts/ComVariant.h"

namespace qzw::wa::host {

using ::qz::TFmtReference;
using ::qz::TFmtReferences;
using ::qz::WideString;

inline constexpr ::qz::WideStringView kHostNotRunning =
    u"服务器运行失败，请确保QZ 和Word 权限一致";
inline constexpr ::qz::WideStringView kHostNotLaunched = u"Failed to launch Bibrix";
inline constexpr ::qz::WideStringView kEditReferenceFailed =
    u"Fail to locate the record in current database or be modifying  in Bibrix.";

class IHostManager {
 public:
  virtual ~IHostManager() = default;
  virtual int32_t GetNoteSelectionCount() = 0;
  virtual int32_t GetReferenceSelectionCount() = 0;
  // A selected note as RTF in the system code page (index is always 0).
  virtual ::qz::RawByteString GetSelectedNoteRTF(int32_t index) = 0;
  // The selected references, owned by the manager and replaced by the next call.
  virtual TFmtReferences& GetSelectedReferences() = 0;
  virtual void Activate() = 0;
  virtual void CloseHost() = 0;
  // True when the main application reports the reference changed.
  virtual bool EditReference(TFmtReference& reference) = 0;
  // Connects afresh; raises the web host's EWarning when that fails.
  virtual void EnsureHost() = 0;
  // A new reference copied from the first match; nullptr when none matches.
  virtual ::qz::TItemPtr<TFmtReference> FindSpecReference(const WideString& author,
                                                         const WideString& title,
                                                         int32_t year) = 0;
  virtual WideString GetReferenceField(const TFmtReference& reference,
                                       const WideString& fieldName) = 0;
  // The chosen style's name; empty when the user cancels.
  virtual WideString SelectStyle() = 0;
  virtual void ShowSearchWindow(const WideString& editorName) = 0;
  virtual void StartHost() = 0;
  // The library's record replaces the reference, keeping its five citation settings and its
  // database ID; false (nothing changed) for an empty answer.
  virtual bool UpdateReference(TFmtReference& reference) = 0;
};

class THostManager final : public IHostManager {
 public:
  // The automation object is made through env's COM runtime.
  explicit THostManager(::qz::hosts::TAddinEnvironment& env);
  ~THostManager() override;

  int32_t GetNoteSelectionCount() override;
  int32_t GetReferenceSelectionCount() override;
  ::qz::RawByteString GetSelectedNoteRTF(int32_t index) override;
  TFmtReferences& GetSelectedReferences() override;
  void Activate() override;
  void CloseHost() override;
  bool EditReference(TFmtReference& reference) override;
  void EnsureHost() override;
  ::qz::TItemPtr<TFmtReference> FindSpecReference(const WideString& author,
                                                 const WideString& title, int32_t year) override;
  WideString GetReferenceField(const TFmtReference& reference,
                               const WideString& fieldName) override;
  WideString SelectStyle() override;
  void ShowSearchWindow(const WideString& editorName) override;
  void StartHost() override;
  bool UpdateReference(TFmtReference& reference) override;

  // FHost holds an object (the connection gave one).
  bool IsConnected() const;

 private:
  // Makes the object and takes its internal object; false when the first answered nothing.
  // A failure raises the first warning.
  bool Connect();
  ::qz::hosts::TVariant MainForm();

  ::qz::hosts::TAddinEnvironment& FEnv;
  // Empty before any attempt, null (no object) after one that gave nothing.
  ::qz::hosts::TVariant FHost;
  bool FAttempted = false;
  std::unique_ptr<TFmtReferences> FSelectedReferences;
};

}  // namespace qzw::wa::host
