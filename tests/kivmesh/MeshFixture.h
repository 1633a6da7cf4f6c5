// The KIV layer started for mesh tests: fixtures read from the build and
// source folders and registered with the file manager, and a projection in
// back-buffer pixels.
#pragma once

#include "KivFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lvtest {

using Bytes = std::vector<std::uint8_t>;

class MeshTest : public KivLayerTest {
protected:
    void SetUp() override;
    // A KMF fixture written at build time ("arm", "panel", "bare").
    static Bytes Kmf(const std::string& name);
    // A text file of the source data folder.
    static Bytes Data(const std::string& name);
    // World units are back-buffer pixels (y down), depth 0..1; no view.
    void PixelSpace();
    // A 2 x 2 image of one colour, registered under that path.
    static void AddImage(const std::string& path, std::uint32_t argb);
};

} // namespace lvtest
