// The character database of the system: general category and simple case mappings of every
// 16-bit code unit, as of Unicode 5.0.0. The system's character tests are defined on that
// version, so the table is generated from its UnicodeData.txt (tools/gen/gen_unicode_table.py)
// and does not follow the newer data of the platform's Unicode library.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

#include "base/QZXBase.h"

namespace qz {

// General categories by their fixed numbers (the numbers are what the table and category sets
// hold).
enum TCharCategory : uint16_t {
  gcCn = 0,  // unassigned
  gcLu,
  gcLl,
  gcLt,
  gcLm,
  gcLo,
  gcMn,
  gcMc,
  gcMe,
  gcNd,
  gcNl,
  gcNo,
  gcPc,
  gcPd,
  gcPs,
  gcPe,
  gcPi,
  gcPf,
  gcPo,
  gcSm,
  gcSc,
  gcSk,
  gcSo,
  gcZs,
  gcZl,
  gcZp,
  gcCc,
  gcCf,
  gcCs,
  gcCo,
};

// A set of category numbers 0 to 255.
using TCharCategorySet = std::bitset<256>;

TCharCategorySet MakeCategorySet(std::initializer_list<uint16_t> categories);

// The record of one code unit. Case mappings are code points, -1 when there is none.
struct TCharInfo {
  uint16_t Category;
  int32_t UpperCase;
  int32_t LowerCase;
  int32_t TitleCase;
  uint8_t CombiningClass;
  const char* BidiClass;      // the database's short name ("L", "AN", ...); empty when unassigned
  const char* Decomposition;  // the database's field text ("<compat> 0020 0308"), often empty
};

// The record of a code unit; never fails (unassigned units and noncharacters share record 0).
const TCharInfo& GetUnicodeInfo(WideChar C) noexcept;

}  // namespace qz
