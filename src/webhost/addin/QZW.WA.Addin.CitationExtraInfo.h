// The details one citation gives each of its references (pages, prefix, suffix, whether the
// authors or the year are left out): kept beside the shared pooled reference, whose own copy of
// them belongs to whichever citation formatted last.
#pragma once

#include <vector>

#include "formatter/QZFmtReferences.h"

namespace qzw::wa::addin {

using ::qz::TFmtReference;
using ::qz::WideString;

class TCitationExtraInfo {
 public:
  bool OmitAuthor = false;
  bool OmitYear = false;
  WideString Pages;
  WideString Prefix;
  WideString Suffix;
  ::qz::TGUID UID{};

  void Assign(const TCitationExtraInfo& source) { *this = source; }
  // The UID and the reference's five citation settings.
  void LoadFromItem(const TFmtReference& item);
  // The five settings into the reference, only when the UIDs are equal.
  void SaveToItem(TFmtReference& item) const;
};

class TCitationExtraInfos {
 public:
  TCitationExtraInfo& Add() { return FItems.emplace_back(); }
  void Clear() { FItems.clear(); }
  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  TCitationExtraInfo& Items(int32_t index) { return FItems.at(index); }
  const TCitationExtraInfo& Items(int32_t index) const { return FItems.at(index); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  std::vector<TCitationExtraInfo> FItems;
};

}  // namespace qzw::wa::addin
