/*
 * Follows images through the engine, from files and packs read by FileManager to texture resources
 * in ResourceManager, and on to the records that OXTEX_Load makes for drawing. The fixture
 * registers the read callbacks that turn loaded data into resources, and gives each test its own
 * game folder. Loads are either queued, in which case the test waits for idle, or finished on
 * return, so that their outcome is checked at once. Refusals are recognised by their log lines,
 * results by resource lookups and by pixels read from the back buffer. Records borrow the texture
 * of their resource, except dynamic ones, which own theirs.
 */
#include "Debug/OrbLogger.h"
#include "GraphicsSupport.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/OrbTexture.h"
#include "IO/FileReadCallback/OrbPackFileReadCallback.h"
#include "IO/FileReadCallback/OrbTextureReadCallback.h"
#include "IO/OrbFileManager.h"
#include "IO/Resource/OrbPackResource.h"
#include "IO/Resource/OrbResouceManager.h"
#include "IO/Resource/OrbTextureResource.h"
#include "ImageFiles.h"
#include "Utility/OrbHash.h"

#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace imagefiles;
using lvtest::Pixel;
using Orb::Path;
using Orb::IO::FileManager;
using Orb::IO::Resource::ResourceManager;
using Orb::IO::Resource::TextureResource;
using Orb::IO::Resource::TYPE_ANY;

// Managers, record table and id remap are shared by the whole process, so SetUp and TearDown bring
// them up and down around each test.
class EngineTextureTest : public lvtest::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(OpenDevice());
        mRoot = DataHome() + "/game";
        ASSERT_EQ(mkdir(mRoot.c_str(), 0755), 0);
        // The callbacks are registered before a test loads its first file; without them packs
        // would not be opened and images would not become textures.
        FileManager::Initialize();
        FileManager::RegistReadCallback(new Orb::IO::PackFileReadCallback);
        FileManager::RegistReadCallback(new Orb::IO::TextureReadCallback);
        ResourceManager::Initialize();
    }
    void TearDown() override
    {
        // The table may be an array local to the test body, which is gone by now, and the remap
        // would change the ids of later tests.
        OXTEX_SetTable(nullptr, 0);
        OXTEX_SetIdRemap(nullptr);
        // Both managers finish before the base class tears down, because resources hold textures
        // of its device.
        FileManager::Finalize();
        ResourceManager::Finalize();
        GraphicsTest::TearDown();
    }

    // Writes a file below mRoot and returns its full path, making the folders on the way. For
    // data/a/x.png the loop makes data, then data/a; the search starts behind the root's own
    // slash. The result of mkdir is ignored because a folder may exist from an earlier call.
    std::string Make(const std::string& name, const Bytes& bytes)
    {
        const std::string path = mRoot + "/" + name;
        for (std::size_t slash = path.find('/', mRoot.size() + 1); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            mkdir(path.substr(0, slash).c_str(), 0755);
        }
        EXPECT_TRUE(lvtest::WriteFile(path, std::string(bytes.begin(), bytes.end())));
        return path;
    }
    // Searches everything logged so far, so a match does not tell which step wrote it.
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    static bool WaitForIdle()
    {
        // Polls up to a limit, so that a stuck load thread fails the test instead of hanging it.
        // The steady clock is not moved by changes of the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (FileManager::GetStatus() != FileManager::STATE_IDLE) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Resources go by file name without folder: data/a/x.png is found as x.png.
    static TextureResource* Texture(const std::string& name)
    {
        return ResourceManager::GetResource<TextureResource>(name, TYPE_ANY);
    }
    // Draws the record's texels 1:1 at (x, y) through OXTEX_Draw and reads
    // the frame back: the source rectangle starts half a texel before the
    // first texel so that each pixel samples a texel centre.
    std::vector<Pixel> DrawOneToOne(const _OX2DOBJ_T* object, float x, float y)
    {
        IDirect3DDevice9* device = OXDX_GetDevice();
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        // The opaque black background lets a test see whether drawing spilled past the record's
        // edges.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        const float destination[4] = {x, y, object->width, object->height};
        const float source[4] = {-0.5f, -0.5f, object->width + 1.0f, object->height + 1.0f};
        OXTEX_Draw(object, destination, source, 0xFFFFFFFF);
        // A bound texture would keep the device alive past the test.
        OXDX_SetTexture(0, nullptr);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return ReadBackBuffer();
    }

    std::string mRoot;
};

// Opaque throughout, so drawn pixels can be compared with the texels unchanged. With 16 texels the
// largest red is 0x10 + 15 * 13 = 211, within a byte.
Argbs Pattern(int width, int height)
{
    Argbs texels;
    for (int i = 0; i < width * height; ++i) {
        texels.push_back(Argb(0xFF, 0x10 + i * 13, 0xF0 - i * 7, 0x33 + i * 5));
    }
    return texels;
}

TEST_F(EngineTextureTest, ImagesOfAQueuedPackBecomeTextureResourcesOnTheLoadThread)
{
    const Argbs texels = Pattern(4, 2);
    Make("src/data/tex/title_nmip.png", MakePng(4, 2, texels));
    Make("src/data/tex/title.png", MakePng(4, 2, texels));
    Make("src/data/script/st0.stx", Bytes{'s', 't', 'x'});
    // Runs the pack writer and waits for it. With src as the root, members are named from there,
    // such as data/tex/title.png.
    ASSERT_EQ(lvtest::RunProgram(LUMIVEX_PACKWRITER,
                                 {"--scramble", "--root", mRoot + "/src", mRoot + "/data/0001.orp", mRoot + "/src"}, {}),
              0);
    // With false the load is queued, so nothing may be looked up before WaitForIdle returns.
    ASSERT_NE(FileManager::Load(Path(mRoot + "/data/0001.orp"), false), FileManager::INVALID_HANDLE);
    ASSERT_TRUE(WaitForIdle());

    TextureResource* single = Texture("title_nmip.png");
    TextureResource* chain = Texture("title.png");
    ASSERT_NE(single, nullptr);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(single->GetType(), Orb::IO::Resource::TYPE_TEXTURE_MEMORY);
    // The two images differ in name alone: _nmip gives a single level, the plain name the full
    // chain of 4 x 2, 2 x 1 and 1 x 1.
    EXPECT_EQ(single->GetTexture()->GetLevelCount(), 1u);
    EXPECT_EQ(chain->GetTexture()->GetLevelCount(), 3u);
    EXPECT_EQ(chain->GetWidth(), 4u);
    EXPECT_EQ(chain->GetHeight(), 2u);
    EXPECT_EQ(chain->GetFormat(), D3DFMT_A8R8G8B8);
    // The size is that of the PNG file, not of the unpacked texels.
    EXPECT_EQ(chain->GetSize(), MakePng(4, 2, texels).size());
    // The texture is the only copy: the member keeps its size, not its bytes.
    EXPECT_EQ(FileManager::GetSize(Path("data/tex/title.png")), chain->GetSize());
    EXPECT_FALSE(ResourceManager::IsExist("st0.stx", TYPE_ANY));

    // Made on the load thread, drawn on this one.
    _OX2DOBJ_T* record = OXTEX_Load("data/tex/title.png");
    ASSERT_NE(record, nullptr);
    const std::vector<Pixel> pixels = DrawOneToOne(record, 20, 10);
    for (int i = 0; i < 8; ++i) {
        // The back buffer is 320 pixels wide and stored row by row: texel 5 is column 1 of row 1,
        // so pixel (21, 11) at index 3541.
        EXPECT_EQ(pixels[(10 + i / 4) * 320 + 20 + i % 4], texels[i]) << i;
    }
    // Deleted before the pack is released, since the record's texture belongs to a resource that
    // goes with the pack.
    OXTEX_Delete(&record);

    // Releasing the pack releases its texture resources.
    FileManager::Release(Path(mRoot + "/data/0001.orp"));
    EXPECT_FALSE(ResourceManager::IsExist("title.png", TYPE_ANY));
    EXPECT_FALSE(ResourceManager::IsExist("title_nmip.png", TYPE_ANY));
}

TEST_F(EngineTextureTest, DuplicateNamesAndBrokenImagesLeaveNoTexture)
{
    const Bytes png = MakePng(2, 2, Pattern(2, 2));
    ASSERT_NE(FileManager::Load(Path(Make("data/a/x.png", png)), true), FileManager::INVALID_HANDLE);
    TextureResource* first = Texture("x.png");
    ASSERT_NE(first, nullptr);
    // Loading the second file succeeds, but its name is taken: the first resource stays registered
    // and the log tells of the clash.
    ASSERT_NE(FileManager::Load(Path(Make("data/b/x.png", png)), true), FileManager::INVALID_HANDLE);
    EXPECT_TRUE(Logged("すでに同名のリソースが登録されています [x.png]"));
    EXPECT_EQ(Texture("x.png"), first);
    // The extension is given without its dot, matched in any letter case and as a whole.
    EXPECT_TRUE(Orb::IO::TextureReadCallback().CheckExtension("Png"));
    EXPECT_FALSE(Orb::IO::TextureReadCallback().CheckExtension("pngx"));

    const std::string broken = Make("data/broken.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    // The file is read, so the handle is valid; it is making the texture that fails, which shows
    // in the log and in the missing resource.
    ASSERT_NE(FileManager::Load(Path(broken), true), FileManager::INVALID_HANDLE);
    EXPECT_TRUE(Logged("テクスチャ生成失敗[" + broken + "] D3DXERR_INVALIDDATA"));
    EXPECT_FALSE(ResourceManager::IsExist("broken.png", TYPE_ANY));

    // A texture made from a file on disk names itself after the file.
    TextureResource fromDisk;
    ASSERT_TRUE(fromDisk.CreateFromFile(mRoot + "/data/a/x.png"));
    EXPECT_EQ(fromDisk.GetName(), "x.png");
    // The type tells a texture made from a path from one made out of loaded bytes, which is
    // TYPE_TEXTURE_MEMORY.
    EXPECT_EQ(fromDisk.GetType(), Orb::IO::Resource::TYPE_TEXTURE_FILE);
    EXPECT_EQ(fromDisk.GetWidth(), 2u);
    EXPECT_FALSE(TextureResource().CreateFromFile(mRoot + "/data/none.png"));
}

TEST_F(EngineTextureTest, RecordsAreFoundByFileStemInAnyLetterCase)
{
    Make("data/tex/title.dds", MakeDds(2, 2, 0, kDdsArgb, BgraBytes(Pattern(2, 2))));
    Make("TITLE.PNG", MakePng(4, 4, Pattern(4, 4)));
    Make("data/notes.stx", Bytes{'n'});
    // Nothing has loaded this file yet, so OXTEX_Load reads it by itself and logs a warning.
    _OX2DOBJ_T* dds = OXTEX_Load((mRoot + "/data/tex/title.dds").c_str());
    ASSERT_NE(dds, nullptr);
    EXPECT_TRUE(Logged("OXTEX_Load: WARNING リソースが事前にロードされていない " + mRoot + "/data/tex/title.dds"));
    _OX2DOBJ_T* png = OXTEX_Load((mRoot + "/TITLE.PNG").c_str());
    ASSERT_NE(png, nullptr);
    // The id hashes the five letters of the stem in upper case, without folder or extension, so
    // title.dds and TITLE.PNG share one id.
    const u32 title = HASH_Fnv1(reinterpret_cast<const u8*>("TITLE"), 5, 0);
    EXPECT_EQ(dds->id, title);
    EXPECT_EQ(png->id, title);
    EXPECT_EQ(png->width, 4.0f);
    EXPECT_EQ(png->format, D3DFMT_A8R8G8B8);

    EXPECT_EQ(OXTEX_GetByName("title"), nullptr) << "no table yet";
    // The empty first slot must be skipped, and as both records match, the earlier one wins: png,
    // not dds.
    _OX2DOBJ_T* table[3] = {nullptr, png, dds};
    OXTEX_SetTable(table, 3);
    EXPECT_EQ(OXTEX_GetByName("title"), png);
    EXPECT_EQ(OXTEX_Get(title), png);
    EXPECT_EQ(OXTEX_Get(0), nullptr);
    // A name of 64 letters is refused with a warning rather than looked up.
    EXPECT_EQ(OXTEX_GetByName(std::string(64, 'a').c_str()), nullptr);
    EXPECT_TRUE(Logged("OXTEX_GetByName: WARNING 名前が長すぎます"));
    // The remap is applied before the search: 7 is no record's id, yet it leads to the title.
    OXTEX_SetIdRemap([](u32 id) { return id == 7 ? HASH_Fnv1(reinterpret_cast<const u8*>("TITLE"), 5, 0) : id; });
    EXPECT_EQ(OXTEX_Get(7), png);

    // A dot in a folder's name does not cut the file name.
    const Bytes pixel = MakePng(1, 1, Pattern(1, 1));
    auto* readme = new TextureResource;
    // The resource is made from bytes under a path that has no file on disk, so the record below
    // must come from the registered resource.
    ASSERT_TRUE(readme->Create("data/v1.2/readme", pixel.data(), static_cast<u32>(pixel.size())));
    ASSERT_TRUE(ResourceManager::RegistResource(readme));
    _OX2DOBJ_T* readmeRecord = OXTEX_Load("data/v1.2/readme");
    ASSERT_NE(readmeRecord, nullptr);
    EXPECT_EQ(readmeRecord->id, HASH_Fnv1(reinterpret_cast<const u8*>("README"), 6, 0));
    OXTEX_Delete(&readmeRecord);

    // A file that loads but makes no texture.
    EXPECT_EQ(OXTEX_Load((mRoot + "/data/notes.stx").c_str()), nullptr);
    EXPECT_TRUE(Logged("OXTEX_Load: WARNING テクスチャが作られませんでした " + mRoot + "/data/notes.stx"));
    // A resource that is not a texture.
    ASSERT_NE(FileManager::Load(Path(Make("0000.orp", Bytes{'O', 'R', 'P', '0', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
                                true),
              FileManager::INVALID_HANDLE);
    EXPECT_EQ(OXTEX_Load("0000.orp"), nullptr);
    EXPECT_TRUE(Logged("OXTEX_Load: WARNING テクスチャではありません 0000.orp"));

    // Deleted after the last lookup, because the table lists these records. The pointer passed in
    // is set to null.
    OXTEX_Delete(&png);
    OXTEX_Delete(&dds);
    EXPECT_EQ(png, nullptr);
}

TEST_F(EngineTextureTest, DrawingIsTexelExactAndDynamicTexturesOwnTheirTexture)
{
    const Argbs texels = Pattern(4, 4);
    Make("grid.png", MakePng(4, 4, texels));
    _OX2DOBJ_T* grid = OXTEX_Load((mRoot + "/grid.png").c_str());
    ASSERT_NE(grid, nullptr);
    const std::vector<Pixel> pixels = DrawOneToOne(grid, 30, 40);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixels[(40 + i / 4) * 320 + 30 + i % 4], texels[i]) << i;
    }
    // The record covers columns 30 to 33; its neighbours 29 and 34 must still show the background.
    EXPECT_EQ(pixels[40 * 320 + 29], 0xFF000000u);
    EXPECT_EQ(pixels[40 * 320 + 34], 0xFF000000u);

    IDirect3DDevice9* device = OXDX_GetDevice();
    DWORD value = 0;
    // The top byte of the colour decides: 0xFE, just short of opaque, turns blending on, and 0xFF
    // turns it off.
    OXTEX_SetDrawState(0xFEFFFFFF);
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    OXTEX_SetDrawState(0xFFFFFFFF);
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));

    // A loaded record's texture belongs to its resource.
    IDirect3DTexture9* shared = grid->texture;
    shared->AddRef();
    // Release returns the count that is left, so a pair of AddRef and Release reads it without
    // changing it. The same count after OXTEX_Delete shows that the record gave up no reference.
    const ULONG references = shared->Release();
    OXTEX_Delete(&grid);
    EXPECT_EQ(grid, nullptr);
    shared->AddRef();
    EXPECT_EQ(shared->Release(), references);

    // The record keeps the fractions while the texture drops them: 100.7 becomes 100, where
    // rounding would give 101.
    _OX2DOBJ_T* dynamic = OXTEX_CreateDynamic(100.7f, 50.2f, D3DFMT_A8R8G8B8);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->width, 100.7f);
    EXPECT_EQ(dynamic->height, 50.2f);
    EXPECT_EQ(dynamic->id, OXTEX_DYNAMIC_ID);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(dynamic->texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 100u);
    EXPECT_EQ(desc.Height, 50u);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(dynamic->texture->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface9* copy = nullptr;
    // A default-pool render target texture cannot be locked, so its texels are copied to a system
    // memory surface, which must have the same size and format.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(100, 50, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(level, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const u32*>(locked.pBits)[0], 0u) << "cleared to 0";
    copy->UnlockRect();
    copy->Release();
    // The level surface refers to its texture, so it is released before the record that owns the
    // texture is deleted.
    level->Release();
    OXTEX_Delete(&dynamic);
    EXPECT_EQ(dynamic, nullptr);
}

} // namespace
