// The writer of the groups XML that converted documents carry: root "Citation", one "Group" per
// group that holds references ("Prefix" and "Suffix" when set, then its references in the items
// XML).
#pragma once

#include "formatter/QZFmtRefGroups.h"

namespace qz::addin {

// The groups XML; empty text without groups, the bare root when none holds references.
WideString BuildUpgradeCitationXml(const TFmtRefGroups* groups);

}  // namespace qz::addin
