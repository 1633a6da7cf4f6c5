/*
 * Makes zeroed memory blocks that count their references: CreateBuffer hands one out with a count
 * of one, and Release frees it at zero.
 */
#include "buffer.h"

#include <atomic>
#include <vector>

namespace d3dx {

namespace {

class Buffer final : public ID3DXBuffer {
public:
    explicit Buffer(DWORD size) : mData(size) {}

    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG Release() override
    {
        // Kept in a local because mRefs is gone after the delete.
        const long refs = --mRefs;
        if (refs == 0) {
            delete this;
        }
        return static_cast<ULONG>(refs);
    }
    LPVOID GetBufferPointer() override { return mData.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(mData.size()); }

private:
    // Private, so outside code has to go through Release.
    ~Buffer() override = default;

    std::atomic<long> mRefs{1};
    // Allocated with new's alignment (16 bytes), so records may lie in it.
    std::vector<unsigned char> mData;
};

} // namespace

ID3DXBuffer* CreateBuffer(DWORD size)
{
    return new Buffer(size);
}

} // namespace d3dx
