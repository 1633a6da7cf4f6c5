/*
 * Loads test files as raw bytes, registers small generated images with the file manager and sets
 * the device's view and projection for drawing in pixels.
 */
#include "MeshFixture.h"

#include "ImageFiles.h"
#include "KIV/KIV_Vector.h"

namespace lvtest {

void MeshTest::SetUp()
{
    KivLayerTest::SetUp();
}

Bytes MeshTest::Kmf(const std::string& name)
{
    const std::string text = ReadFile(std::string(KMF_FIXTURE_DIR) + "/" + name + ".kmf");
    return Bytes(text.begin(), text.end());
}

Bytes MeshTest::Data(const std::string& name)
{
    const std::string text = ReadFile(std::string(MESH_DATA_DIR) + "/" + name);
    return Bytes(text.begin(), text.end());
}

void MeshTest::PixelSpace()
{
    D3DXMATRIX identity;
    KIV_MtxIdentity(&identity);
    D3DXMATRIX projection = identity;
    // Maps x to 2x / width - 1 and y to 1 - 2y / height, so pixel (0, 0) lands at clip (-1, 1),
    // the top left corner. Depth and w keep their identity values.
    projection._11 = 2.0f / static_cast<float>(mWidth);
    projection._22 = -2.0f / static_cast<float>(mHeight);
    projection._41 = -1.0f;
    projection._42 = 1.0f;
    mDevice->SetTransform(D3DTS_VIEW, &identity);
    mDevice->SetTransform(D3DTS_PROJECTION, &projection);
}

void MeshTest::AddImage(const std::string& path, std::uint32_t argb)
{
    AddFile(path, imagefiles::MakePng(2, 2, imagefiles::Argbs(4, argb)));
}

} // namespace lvtest
