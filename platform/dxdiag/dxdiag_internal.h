// The tree of containers and properties a provider serves.
#pragma once

#include "port/dxdiag.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lvdxdiag {

struct Property {
    std::wstring name;
    bool isText = true;
    std::wstring text;
    DWORD number = 0;
};

struct Node {
    std::wstring name;
    std::vector<Property> properties;
    std::vector<Node> children;
};

// Gathers the machine's tree (OpenGL strings, /proc).
Node MachineTree();
// UTF-8 to wide characters; invalid bytes become U+FFFD.
std::wstring Widen(const std::string& text);

} // namespace lvdxdiag
