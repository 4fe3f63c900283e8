// Resetting objects to the declared defaults of their published properties: what a settings
// tree is brought back to before it is read, so that an element missing from a file yields the
// default and not a value left over from creation or an earlier load.
#pragma once

#include "foundation/xml/QZXPublished.h"

namespace qz {

// One property back to its declared default: ordinals to the default (a property without one to
// its first value, false or 0), floats and 64-bit integers to 0, texts to empty, string lists
// emptied, nested objects through ResetPersistent. An integer without default takes the marker
// kNoDefault, as the file format has always done, and a set without one ends empty. A property
// that cannot be both read and written is skipped, whatever its kind.
void ResetProperty(TPersistent& instance, const TPropInfo& prop);
// ResetProperty for every published property that is stored at the moment it is reached, in the
// order of the property table.
void ResetProperties(TPersistent& instance);
// Empties a collection, then ResetProperties. A missing object fails an internal check.
void ResetPersistent(TPersistent* instance);

}  // namespace qz
