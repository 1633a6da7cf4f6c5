// One picture of many: screenshots laid out in a grid, each scaled down, so
// a person can look at a whole run at once.
#pragma once

#include <string>
#include <vector>

namespace lvtest {

// Reads the PNG files in order and writes them as one PNG of `columns`
// pictures a row, each `cellWidth` wide (height kept in proportion to the
// first picture). Pictures that cannot be read are left as black cells;
// false when nothing could be read or the sheet not written.
bool WriteContactSheet(const std::vector<std::string>& pictures, const std::string& path, int columns = 4,
                       int cellWidth = 320);

} // namespace lvtest
