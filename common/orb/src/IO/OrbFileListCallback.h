// What the debug list of the file manager's files does with a picked file:
// an image file opens in a texture viewer.
#pragma once

#include "Debug/GUI/OrbGUIListView.h"

#include <string>

namespace Orb::IO {

class FileListCallback : public DebugGUI::ListView::ListViewCallback {
public:
    FileListCallback() = default;
    ~FileListCallback() override = default;

    // Opens a texture viewer of the item at the shared next-viewer place when
    // its extension is exactly "dds", "png", "bmp", "tga", "jpg" or "jpeg".
    void OpenItem(const std::string& item) override;

    // The one instance, alive for the whole run.
    static FileListCallback& GetInstance();
};

} // namespace Orb::IO
