// Word lists kept in plain text files of the configuration folder (name titles, name particles,
// case preferences): one term per line, looked up case-insensitively by the user's locale, kept
// sorted for binary search once a file was loaded, and reloaded when the file changes on disk.
//
// The lists hand out copies of their terms, so a reload never leaves a caller holding text that
// went away with it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/config/QZXObservers.h"

namespace qz {

class TCfgTermList {
 public:
  virtual ~TCfgTermList();
  TCfgTermList(const TCfgTermList&) = delete;
  TCfgTermList& operator=(const TCfgTermList&) = delete;

  // Makes a list of class T and loads its file. The virtual hooks of T take part in the first
  // load, which a constructor could not give them.
  template <class T, class... Args>
  static std::unique_ptr<T> Create(Args&&... args) {
    std::unique_ptr<T> list(new T(std::forward<Args>(args)...));
    list->Initialize();
    return list;
  }

  // Reads GetConfigFolder() + the file name. A missing or unreadable file changes nothing and
  // reports nothing.
  void Load();
  // Writes all terms as UTF-16LE text with a byte-order mark, each followed by CR LF. A folder
  // that cannot be written raises EFCreateError and leaves the old file as it was.
  void Save();
  // False, changing nothing, when an equal term (by the locale, ignoring case) is listed.
  bool Add(const WideString& Value);
  // Removes the term at Index; an index outside the list raises EStringListError.
  void Delete(int32_t Index);
  // The position of a term equal to Value (by the locale, ignoring case), or -1.
  int32_t IndexOf(WideStringView Value) const;
  // The empty text for a negative index; an index at or beyond Count raises EStringListError.
  WideString GetItems(int32_t AIndex) const;
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  int32_t MaxLen() const { return FMaxLen; }
  bool Sorted() const { return FSorted; }
  const WideString& FileMainName() const { return FFileMainName; }
  // The full name of the file the list reads and writes.
  WideString FileName() const;

  // Runs Load; the file observer calls it when the file's write time moved.
  virtual void Reload();

 protected:
  TCfgTermList() = default;

  virtual void DoItemAdded(int32_t Index) {}
  virtual WideString GetFileMainName() const = 0;
  virtual void DoAfterLoad() {}

  int32_t Tag(int32_t Index) const { return FList[static_cast<size_t>(Index)].Tag; }
  void SetTag(int32_t Index, int32_t Value) { FList[static_cast<size_t>(Index)].Tag = Value; }
  const WideString& Term(int32_t Index) const { return FList[static_cast<size_t>(Index)].Text; }

 private:
  struct TTerm {
    WideString Text;
    int32_t Tag = 0;
  };

  void Initialize();
  void UpdateMaxLen();
  void CheckIndex(int32_t Index) const;

  WideString FFileMainName;
  std::vector<TTerm> FList;
  int32_t FMaxLen = 0;
  bool FSorted = false;
  std::unique_ptr<TQZCfgFileObserver> FObserver;
};

// Titles that stand before or after a name ("NameTitleList.dat").
class TNameTitles : public TCfgTermList {
 protected:
  friend class TCfgTermList;
  TNameTitles() = default;
  WideString GetFileMainName() const override;
};

// Surname particles ("NameParticleList.dat"); a particle of several words (holding a blank) is
// tagged 1, others 0.
class TNameParticles : public TCfgTermList {
 public:
  // The position of the longest particle that equals the words of Value from Start on, joined
  // by single blanks, or -1. On success Len receives the number of words used; on failure it is
  // left as it was.
  int32_t GreedyIndexOf(std::span<const WideString> Value, int32_t Start, int32_t& Len) const;
  // True when S is shorter than the longest particle and some multi-word particle begins with
  // it, comparing with a-z folded only (an accented letter is not folded).
  bool IsParticleStart(WideStringView S) const;

 protected:
  friend class TCfgTermList;
  TNameParticles() = default;
  WideString GetFileMainName() const override;
  void DoItemAdded(int32_t Index) override;
  void DoAfterLoad() override;

 private:
  void UpdateItemFlag(int32_t Index);
};

// The process-wide lists (process objects), created (and loaded) on first use.
TNameTitles& GetNameTitles();
TNameParticles& GetNameParticles();

}  // namespace qz
