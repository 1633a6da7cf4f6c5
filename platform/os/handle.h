// What a file HANDLE of the OS layer points at. Every kernel object derives
// from os::OsObject and is registered, so one CloseHandle closes them all.
#pragma once

#include "os_handle.h"

namespace os {

// An open file: a descriptor and whether it was opened for writing.
struct FileObject : OsObject {
    int fd = -1;
    bool writable = false;
    ~FileObject() override;
};

} // namespace os
