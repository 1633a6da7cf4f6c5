// Zip archives over minizip: files from disk or blocks from memory, each
// deflated at the default level.
#pragma once

#include "Core/OrbTypes.h"

#include <string>

namespace Orb::IO {

class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Closes any open archive and forgets the counts and the base folder.
    void Reset();
    // Creates the archive (replacing a file of that name), or appends to an
    // existing one when asked. Relative sources are found under `baseFolder`;
    // null means the archive's own folder, empty means the working folder.
    bool Open(const char* path, const char* baseFolder, bool append);
    // Adds a file under `folderInArchive` ("" for the root). The source is
    // deleted on request, but only once its entry is complete.
    bool AddFile(const char* sourcePath, const char* folderInArchive, bool deleteSource);
    bool AddBuffer(const void* data, u32 size, const char* nameInArchive);
    // True when the archive closed cleanly or none was open.
    bool Close();

private:
    void* mpArchive;
    std::string mBaseFolder;
    u32 mFileCount;
    u32 mTotalBytes;
};

} // namespace Orb::IO
