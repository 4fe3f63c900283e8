// A citation's stored references, read the same way by both add-ins.
#pragma once

#include <functional>

#include "formatter/QZFmtReferences.h"
#include "foundation/xml/QZXXml.h"

namespace qz::wordstore {

// Whether the document's reference pool already holds the reference of that UID.
using TPooledTest = std::function<bool(const TGUID&)>;

// Reads the items under a citation's "References" node into read, in their order (nothing for a
// missing node or one of another name). A reference the pool already holds is read only for its
// UID and what this citation gives it (its extra values): the pool keeps its first reading, so
// the rest of the item would be read and dropped. Items the short reading cannot take (too few
// parts) go through the whole item reader, which refuses them as it always has.
void ReadStoredReferences(TXmlNode refsNode, const TPooledTest& pooled, TFmtReferences& read);

}  // namespace qz::wordstore
