// The count of fragments shaded per frame (port/d3d9.h,
// D3D9_CountFragments), kept by the device's Present.
#pragma once

#include "port/d3d9.h"

#include <cstdint>

namespace lvd3d {

// Ends the frame's count and starts the next one's (when counting is on);
// `presentCount` is the number of Presents so far.
void FragmentCountPresent(std::uint64_t presentCount);
// The device goes: the running count ends and what is pending is collected.
void FragmentCountRelease();

} // namespace lvd3d
