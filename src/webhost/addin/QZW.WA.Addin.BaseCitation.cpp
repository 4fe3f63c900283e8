/*
 * Stores the manager and field pointers of a citation, which starts without groups; the destructor
 * frees neither.
 */
#include "webhost/addin/QZW.WA.Addin.BaseCitation.h"

namespace qzw::wa::addin {

TBaseCitation::TBaseCitation(ICitationContainer* container, TQZOleField* field)
    : FContainer(container), FField(field) {}

TBaseCitation::~TBaseCitation() = default;

}  // namespace qzw::wa::addin
