#include "base/QZBuildProfile.h"

#include <atomic>

namespace qz {

namespace {
std::atomic<TBuildProfile> gProfile{TBuildProfile::bpWordAddinX64};
}

TBuildProfile GetBuildProfile() noexcept { return gProfile.load(); }
void SetBuildProfile(TBuildProfile profile) noexcept { gProfile.store(profile); }

}  // namespace qz
