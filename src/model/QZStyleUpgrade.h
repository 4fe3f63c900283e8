// The conversions that bring the definition part of a style file written by an older version of
// the product up to the current version. They work on the "Def" element as it was read, before
// the properties are; elements the conversion leaves behind name no property and are ignored.
//
// A style file is outside input: a definition that lacks what a conversion needs raises
// EAssertionFailed ("Internal error, please contact us: ..."), never crashes, and the caller
// does not save the file back.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/xml/QZXXmlFwd.h"

namespace qz {

inline constexpr int32_t StyleVersionBase = 200;
inline constexpr int32_t StyleVersionCurrent = 213;

// Runs every step whose start version the definition has reached (200 -> 210 -> 211 -> 212 ->
// 213) and answers the version it ends at; any other version is answered unchanged. Each version
// reached is told to `reached` before the next step runs.
int32_t UpgradeStyleDef(TXmlNode def, int32_t version,
                        const std::function<void(int32_t)>& reached = {});

// The single steps.
void UpgradeStyleDef200To210(TXmlNode def);
void UpgradeStyleDef210To211(TXmlNode def);
void UpgradeStyleDef211To212(TXmlNode def);
// Multiplies each non-zero "LineSpacingSetValue" by 100 in 64 bits; a value whose product does
// not fit in 32 bits stays as it was. Answers the number of such values left alone.
int UpgradeStyleDef212To213(TXmlNode def);

}  // namespace qz
