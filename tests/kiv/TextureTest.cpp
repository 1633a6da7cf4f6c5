// The shared texture table: counted loads by name, releases, the bound
// texture, failures and a full table.
#include "ImageFiles.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Texture.h"
#include "KivFixture.h"

#include <string>

namespace lvtest {
namespace {

using namespace imagefiles;

// Loads tiny images made in memory through the shared texture table and follows each one in its
// slot, by texture pointer, use count and name. Two counts are at work: the slot's refCount counts
// loads, and the texture's own COM count is tested by holding an extra reference across the
// table's release. The tests then cover the cached stage 0 binding, which a release has to clear
// together with the device's, and loads that fail or find no free slot.
class KivTextureTest : public KivLayerTest {
protected:
    static Bytes Image(uint32_t argb = 0xFF336699) { return MakePng(2, 2, Argbs(4, argb)); }
    // Finds a slot by its pointer, or gives -1. With null it would find the first free slot, so
    // callers check the texture first.
    static int SlotOf(IDirect3DTexture9* texture)
    {
        for (int i = 0; i < KIV_TEXTURE_SLOT_COUNT; ++i) {
            if (KIV_GetTexSlot(i)->texture == texture) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(KivTextureTest, OneTextureIsSharedByNameInAnyCaseAndFreedWithItsLastUse)
{
    AddFile("data/image/chara/body.png", Image());
    IDirect3DTexture9* first = KIV_LoadTexture("DATA/IMAGE/CHARA/BODY.PNG");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetLevelCount(), 2u) << "a full mip chain";
    // The other spelling finds the same slot, so there is one texture with a count of 2 and not a
    // second copy.
    IDirect3DTexture9* second = KIV_LoadTexture("data/image/chara/body.png");
    EXPECT_EQ(second, first);
    const int slot = SlotOf(first);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(KIV_GetTexSlot(slot)->refCount, 2);
    EXPECT_STREQ(KIV_GetTexSlot(slot)->name, "DATA/IMAGE/CHARA/BODY.PNG");

    // Our own reference keeps the texture alive after the table lets go, so the final Release can
    // report whether any other is left.
    first->AddRef();
    KIV_ReleaseTexture(first);
    EXPECT_EQ(KIV_GetTexSlot(slot)->refCount, 1);
    KIV_ReleaseTexture(first);
    EXPECT_EQ(KIV_GetTexSlot(slot)->texture, nullptr);
    EXPECT_EQ(KIV_GetTexSlot(slot)->refCount, 0);
    // A freed slot is known by its null texture, not by its name, which outlives the texture.
    EXPECT_STREQ(KIV_GetTexSlot(slot)->name, "DATA/IMAGE/CHARA/BODY.PNG") << "the name stays";
    EXPECT_EQ(first->Release(), 0u) << "the table gave its reference back";
}

TEST_F(KivTextureTest, OnlyAnExactTargaExtensionAsksForAlpha)
{
    // The same opaque image under three names.
    const Bytes bmp = MakeBmp(2, 2, Argbs(4, 0xFF102030));
    // The bytes are BMP data under Targa names, so decoding goes by content and the extension only
    // chooses the format. ".TGA" and ".tga" get an alpha channel, the mixed-case ".Tga" does not.
    AddFile("a.TGA", bmp);
    AddFile("b.tga", bmp);
    AddFile("c.Tga", bmp);
    const std::pair<const char*, D3DFORMAT> cases[] = {
        {"a.TGA", D3DFMT_A8R8G8B8}, {"b.tga", D3DFMT_A8R8G8B8}, {"c.Tga", D3DFMT_X8R8G8B8}};
    for (const auto& [name, format] : cases) {
        IDirect3DTexture9* texture = KIV_LoadTexture(name);
        ASSERT_NE(texture, nullptr) << name;
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, format) << name;
    }
}

TEST_F(KivTextureTest, ReleasingUnbindsTheBoundTextureAndForeignTexturesAreReleasedOnce)
{
    AddFile("t.png", Image(0xFFFF0000));
    AddFile("u.png", Image(0xFF00FF00));
    IDirect3DTexture9* texture = KIV_LoadTexture("t.png");
    IDirect3DTexture9* other = KIV_LoadTexture("u.png");
    ASSERT_NE(texture, nullptr);
    KIV_BindTexture(texture);
    EXPECT_EQ(KIV_CurrentTexture, texture);
    // The release empties stage 0 and the cached pointer together; a stale pointer there would
    // name a texture that is gone.
    KIV_ReleaseTexture(texture);
    // Starts as a bogus non-null pointer, so the null check passes only if GetTexture has written
    // to it.
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    mDevice->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(KIV_CurrentTexture, nullptr);

    // A texture bound behind the layer's back leaves the cache out of step.
    KIV_BindTexture(other);
    mDevice->SetTexture(0, nullptr);
    // The cache still names this texture, so the call does nothing. Code that sets stage 0
    // directly has to bring KIV_CurrentTexture in line as well.
    KIV_BindTexture(other);
    mDevice->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr) << "the cached texture is not bound again";

    // A texture the table does not hold: one Release, the table unchanged.
    IDirect3DTexture9* foreign = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &foreign, nullptr), D3D_OK);
    // Creation and this AddRef make two references. The layer takes one, and our Release takes the
    // last.
    foreign->AddRef();
    KIV_ReleaseTexture(foreign);
    EXPECT_EQ(foreign->Release(), 0u);
    EXPECT_EQ(KIV_GetTexSlot(1)->texture, other);
    EXPECT_EQ(KIV_GetTexSlot(1)->refCount, 1);
}

TEST_F(KivTextureTest, FailedLoadsLeaveTheSlotFreeAndAFullTableRefuses)
{
    EXPECT_EQ(KIV_LoadTexture("missing.png"), nullptr);
    EXPECT_EQ(KIV_GetTexSlot(0)->texture, nullptr);

    // This file is found, and its first bytes look like a PNG, but it cannot be decoded. That
    // failure is logged with the name.
    AddFile("broken.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    EXPECT_EQ(KIV_LoadTexture("broken.png"), nullptr);
    EXPECT_TRUE(Logged("テクスチャ生成に失敗しました。")) << Log();
    EXPECT_TRUE(Logged("[broken.png]"));
    EXPECT_EQ(KIV_GetTexSlot(0)->texture, nullptr);

    AddFile("good.png", Image());
    IDirect3DTexture9* good = KIV_LoadTexture("good.png");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(SlotOf(good), 0) << "the failed load's slot is taken again";
    EXPECT_EQ(KIV_GetTexSlot(0)->refCount, 1);

    // Starts at 1 because "good.png" already holds slot 0.
    for (int i = 1; i < KIV_TEXTURE_SLOT_COUNT; ++i) {
        const std::string name = "fill" + std::to_string(i) + ".png";
        AddFile(name, Image());
        ASSERT_NE(KIV_LoadTexture(name.c_str()), nullptr) << i;
    }
    AddFile("onemore.png", Image());
    EXPECT_EQ(KIV_LoadTexture("onemore.png"), nullptr);
    EXPECT_TRUE(Logged("KIV_LoadTexture: テクスチャテーブルに空きがありません。[onemore.png]"));
    // The name is looked up before a free slot is sought, so a full table still serves what it
    // holds. This raises the count of slot 0 to 2.
    EXPECT_EQ(KIV_LoadTexture("GOOD.PNG"), good) << "names in the table are still found";

    // The layer's shut-down releases them all; a second start clears the
    // counts.
    KIV_ReleaseTexTable();
    // Slot 0 was loaded twice and never released, yet it is empty too: the table's release ignores
    // the counts.
    for (int i = 0; i < KIV_TEXTURE_SLOT_COUNT; ++i) {
        ASSERT_EQ(KIV_GetTexSlot(i)->texture, nullptr) << i;
        ASSERT_EQ(KIV_GetTexSlot(i)->refCount, 0) << i;
    }
}

} // namespace
} // namespace lvtest
