// What a HANDLE of the OS layer points at. Every kernel object that
// CloseHandle may close derives from KernelObject.
#pragma once

namespace os {

struct KernelObject {
    virtual ~KernelObject() = default;
};

// An open file: a descriptor and whether it was opened for writing.
struct FileObject : KernelObject {
    int fd = -1;
    bool writable = false;
    ~FileObject() override;
};

} // namespace os
