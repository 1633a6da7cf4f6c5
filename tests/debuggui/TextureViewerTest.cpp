// The file manager's debug list and the texture viewers it opens: listing,
// scrolling and picking, image files opened in a series of viewers, the
// texture drawn with its caption, and viewers of textures that are missing
// or go away.
#include "GuiFixture.h"

#include "Debug/GUI/OrbGUIListView.h"
#include "Debug/GUI/OrbGUIManager.h"
#include "Debug/GUI/OrbTextureViewer.h"
#include "Graphics/OrbGraphics.h"
#include "IO/FileReadCallback/OrbTextureReadCallback.h"
#include "IO/OrbFileManager.h"
#include "IO/Resource/OrbResouceManager.h"
#include "ImageFiles.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace {

using namespace imagefiles;
using Orb::Path;
using Orb::DebugGUI::ListView;
using Orb::DebugGUI::Manager;
using Orb::DebugGUI::TextureViewer;
using Orb::IO::FileManager;
using Orb::IO::Resource::ResourceManager;
using Rect = Orb::DebugGUI::TYPES::_rect_tag;

// Files are written to disk, loaded through the file manager and turned into textures by the read
// callback. The viewers then find those textures by name in the resource manager, which is why all
// three managers are set up here.
class TextureViewerTest : public lvtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        mRoot = DataHome() + "/game";
        ASSERT_EQ(mkdir(mRoot.c_str(), 0755), 0);
        ResourceManager::Initialize();
        FileManager::Initialize();
        // The callback is handed over with new and the fixture keeps no pointer to it. It must be
        // registered before the first Load, or the images would give no textures.
        FileManager::RegistReadCallback(new Orb::IO::TextureReadCallback);
    }
    void TearDown() override
    {
        // The GUI goes first, while the file and resource managers its lists and viewers draw from
        // still exist. A test may have finalized the file manager itself, so Finalize has to bear
        // a second call.
        Manager::Finalize();
        FileManager::Finalize();
        ResourceManager::Finalize();
        GuiTest::TearDown();
    }

    // Writes the file and loads it at once: its registered path.
    std::string Load(const std::string& name, const Bytes& bytes)
    {
        const std::string path = mRoot + "/" + name;
        // The string is built from iterators and not from a C string, so zero bytes inside an
        // image are kept.
        EXPECT_TRUE(lvtest::WriteFile(path, std::string(bytes.begin(), bytes.end())));
        EXPECT_NE(FileManager::Load(Path(path), true), FileManager::INVALID_HANDLE) << path;
        // Returns the path as Path writes it, because this is the form in which the file list and
        // the viewers name the file.
        return Path(path).GetPath();
    }

    // A click on the list's row (focusing the list), then a double click.
    void OpenRow(const ListView* list, int row)
    {
        const Rect& r = list->GetRectangle();
        const int x = static_cast<int>(r.x + 20);
        // Aims at the middle of the row: below the title bar and the margin, then 7 pixels into a
        // row of 14. The row counts from the top of what is visible, not from the first item.
        const int y = static_cast<int>(r.y + ListView::TITLE_HEIGHT + ListView::ROW_TOP + 7 + row * 14);
        Press(x, y);
        Frame();
        Release(x, y);
        Frame();
        // Each message gets a frame of its own, so the list sees a finished click before the
        // double click. The click selects the row and the double click opens it.
        DoubleClick(x, y);
        Frame();
        Release(x, y);
        Frame();
    }

    std::string mRoot;
};

// A picture of a single colour, with width x height entries in 0xAARRGGBB.
Argbs Solid(int width, int height, uint32_t argb)
{
    return Argbs(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
}

TEST_F(TextureViewerTest, TheFileListOpensImageFilesInASeriesOfViewers)
{
    const std::string wide = Load("wide.png", MakePng(8, 4, Solid(8, 4, 0xFF00FF00)));
    const std::string upper = Load("Title.PNG", MakePng(4, 4, Solid(4, 4, 0xFF0000FF)));
    const std::string script = Load("st0.stx", Bytes{'s', 't', 'x'});

    ListView* list = FileManager::ShowFileList(Rect{4, 4, 300, 120});
    ASSERT_NE(list, nullptr);
    EXPECT_THAT(list->GetItems(), ::testing::ElementsAre(wide, upper, script));
    // A second call fills the same list again.
    const std::string later = Load("later.bmp", MakeBmp(2, 2, Solid(2, 2, 0xFFFFFFFF)));
    // The second rectangle differs from the first, and the test asks only that the same list comes
    // back. OpenRow reads the list's rectangle anew on each call, so it does not depend on which
    // one holds.
    EXPECT_EQ(FileManager::ShowFileList(Rect{0, 0, 10, 10}), list);
    EXPECT_EQ(list->GetItems().size(), 4u);
    EXPECT_EQ(list->GetItems()[3], later);

    // Three times the wide image: three viewers, each 16 pixels further
    // on, widened from 320 to the texture's 2:1.
    for (int i = 0; i < 3; ++i) {
        OpenRow(list, 0);
    }
    // The extension test is case-sensitive, and a script is no image.
    OpenRow(list, 1);
    // The rows must stay clear of the viewers opened before. The clicks land at x 24 and at most
    // at y 59, while the first viewer starts at (32, 64), so they still reach the list.
    OpenRow(list, 2);

    std::vector<TextureViewer*> viewers;
    for (Orb::DebugGUI::BaseControl* control : *Manager::GetControls()) {
        // The manager lists every top-level control, the file list among them, so the cast picks
        // out the viewers.
        if (auto* viewer = dynamic_cast<TextureViewer*>(control)) {
            viewers.push_back(viewer);
        }
    }
    ASSERT_EQ(viewers.size(), 3u);
    std::vector<std::pair<float, float>> places;
    for (TextureViewer* viewer : viewers) {
        EXPECT_EQ(viewer->GetName(), wide);
        EXPECT_EQ(viewer->GetTextureName(), wide);
        // The new width is the old one times the texture's width over its height: 320 x 8 / 4 =
        // 640. The height is 320 for the picture plus 18 for the title bar.
        EXPECT_FLOAT_EQ(viewer->GetRectangle().width, 640.0f);
        EXPECT_FLOAT_EQ(viewer->GetRectangle().height, 338.0f);
        places.emplace_back(viewer->GetRectangle().x, viewer->GetRectangle().y);
    }
    // Compared without order, because the manager's list is rearranged whenever the focus changes.
    EXPECT_THAT(places, ::testing::UnorderedElementsAre(std::pair{32.0f, 64.0f}, std::pair{48.0f, 80.0f},
                                                        std::pair{64.0f, 96.0f}));
}

TEST_F(TextureViewerTest, AViewerDrawsItsTextureWithACaptionOfSizeAndFormat)
{
    Load("red.png", MakePng(4, 4, Solid(4, 4, 0xFFFF0000)));
    Load("grey.bmp", MakeBmp(6, 3, Solid(6, 3, 0xFF808080)));
    TextureViewer* viewer = TextureViewer::Create("red", Rect{20, 20, 100, 100});
    viewer->SetTexture("some/folder/red.png");
    EXPECT_FLOAT_EQ(viewer->GetRectangle().width, 100.0f) << "a square texture keeps the width";
    Manager::DrawAll();
    const auto texts = Texts();
    // The list is kept in a variable because Find returns a pointer into it. The caption starts 7
    // pixels inside the window and just below the title bar, at (20 + 7, 20 + 18).
    const lvtest::TextDraw* caption = lvtest::Find(texts, "4*4 [A8R8G8B8]");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->x, 27);
    EXPECT_EQ(caption->y, 38);
    EXPECT_EQ(caption->colour, 0xFFFFFFFFu);
    std::vector<lvtest::Pixel> pixels = DrawShapes();
    // The texture fills the client area below the title bar.
    EXPECT_TRUE(lvtest::ColourNear(At(pixels, 70, 90), 0xFFFF0000, 2));
    // A second point near the lower right corner shows that the picture is stretched over the
    // whole client area and not drawn at its own 4 x 4 pixels.
    EXPECT_TRUE(lvtest::ColourNear(At(pixels, 110, 110), 0xFFFF0000, 2));

    // An image without alpha is X8R8G8B8, which the caption does not name;
    // an inactive viewer's caption is faint.
    TextureViewer* other = TextureViewer::Create("grey", Rect{150, 20, 60, 100});
    other->SetTexture("grey.bmp");
    // The width follows the shape of the texture, 60 x 6 / 3 = 120. It is set by SetTexture,
    // before anything is drawn.
    EXPECT_FLOAT_EQ(other->GetRectangle().width, 120.0f);
    other->SetActive(false);
    Manager::DrawAll();
    const auto greyTexts = Texts();
    const lvtest::TextDraw* unknown = lvtest::Find(greyTexts, "6*3 [unknown]");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->colour, 0x40FFFFFFu);
    DrawShapes();

    struct Case {
        D3DFORMAT format;
        const char* name;
    };
    // R5G6B5 is a valid Direct3D format without a name in the viewer, so it stands for the
    // fallback.
    const Case formats[] = {{D3DFMT_A8R8G8B8, "A8R8G8B8"}, {D3DFMT_P8, "P8"},     {D3DFMT_V16U16, "V16U16"},
                            {D3DFMT_DXT1, "DXT1"},         {D3DFMT_DXT2, "DXT2"}, {D3DFMT_DXT3, "DXT3"},
                            {D3DFMT_DXT4, "DXT4"},         {D3DFMT_DXT5, "DXT5"}, {D3DFMT_R5G6B5, "unknown"}};
    for (const Case& c : formats) {
        EXPECT_STREQ(TextureViewer::GetFormatName(c.format), c.name);
    }
}

TEST_F(TextureViewerTest, APopupViewerPaintsItsTextureStretchedWithACaption)
{
    // Left half red, right half blue; no alpha, so X8R8G8B8.
    const Argbs halves = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF,
                          0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
    Load("halves.bmp", MakeBmp(4, 2, halves));
    TextureViewer* viewer = TextureViewer::Create("halves", Rect{20, 20, 100, 100});
    viewer->SetTexture("halves.bmp");
    ASSERT_TRUE(viewer->CreatePopup());
    HWND popup = viewer->GetPopup();
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = WINDOW_GetPaintedPixels(popup, &width, &height);
    ASSERT_NE(pixels, nullptr);
    // The pop-up takes the widened size, 100 x 4 / 2 = 200, and keeps the height of 100. The
    // indices below rely on it: pixel (x, y) is at y * width + x.
    ASSERT_EQ(width, 200);
    ASSERT_EQ(height, 100);
    EXPECT_NE(viewer->GetPreviewSurface(), nullptr);
    // Below the title bar the texture fills the pop-up.
    EXPECT_EQ(pixels[70 * width + 40], 0xFFFF0000u);
    // The colours meet in the middle at x = 100, so columns 40 and 160 lie well inside their
    // halves. The last check, in column 199, shows that the picture reaches the right edge.
    EXPECT_EQ(pixels[70 * width + 160], 0xFF0000FFu);
    EXPECT_EQ(pixels[95 * width + 199], 0xFF0000FFu);
    // The caption in white over the picture's top.
    int white = 0;
    // Counts white pixels in the caption's line instead of comparing letters, so the test does not
    // hang on exact glyph shapes. The picture behind is red and blue, so the white comes from the
    // text. The mask leaves the alpha out.
    for (int y = 18; y < 34; ++y) {
        for (int x = 7; x < 120; ++x) {
            white += (pixels[y * width + x] & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20);

    // Minimised, the picture is not painted.
    viewer->SetWindowMode(TextureViewer::WINDOW_MODE_MINIMIZE);
    // Changing the mode alone is not relied on to repaint. The window is marked as dirty, Pump
    // delivers the paint message, and the pixels are fetched again afterwards.
    InvalidateRect(popup, nullptr, TRUE);
    Pump();
    pixels = WINDOW_GetPaintedPixels(popup, &width, &height);
    EXPECT_NE(pixels[70 * width + 40], 0xFFFF0000u);
}

TEST_F(TextureViewerTest, AViewerWithoutItsTextureShowsItsFrameOnly)
{
    TextureViewer* viewer = TextureViewer::Create("none", Rect{20, 20, 100, 100});
    viewer->SetTexture("nothing.png");
    EXPECT_NE(Log().find("リソースマネージャーからテクスチャが見つからなかったぞ[nothing.png]"), std::string::npos);
    // Without a texture there is no shape to follow, so the width stays as it was created.
    EXPECT_FLOAT_EQ(viewer->GetRectangle().width, 100.0f);

    // A texture released after the viewer opened is not drawn any more.
    Load("blue.png", MakePng(2, 2, Solid(2, 2, 0xFF0000FF)));
    TextureViewer* blue = TextureViewer::Create("blue", Rect{150, 20, 100, 100});
    blue->SetTexture("blue.png");
    Manager::DrawAll();
    EXPECT_TRUE(lvtest::Has(Texts(), "2*2 [A8R8G8B8]"));
    EXPECT_TRUE(lvtest::ColourNear(At(DrawShapes(), 200, 90), 0xFF0000FF, 2));
    // The viewer stays open and only its texture goes. The next drawing must notice this, leaving
    // out both the caption and the picture.
    ResourceManager::Release("blue.png", Orb::IO::Resource::TYPE_ANY);
    Manager::DrawAll();
    EXPECT_FALSE(lvtest::Has(Texts(), "2*2 [A8R8G8B8]"));
    // The wide tolerance makes this check stricter: the pixel must differ clearly from the
    // texture's blue, not just by a shade.
    EXPECT_FALSE(lvtest::ColourNear(At(DrawShapes(), 200, 90), 0xFF0000FF, 40));
}

TEST_F(TextureViewerTest, AListScrollsWithTheWheelAndHandsOnPickedItems)
{
    // Records what the list hands on. It lives on the test's stack and the list holds its address,
    // so it must stay alive while the list can still get input.
    struct Recorder : ListView::ListViewCallback {
        void OpenItem(const std::string& item) override { opened.push_back(item); }
        void SelectItem(const std::string& item) override { selected.push_back(item); }
        std::vector<std::string> opened;
        std::vector<std::string> selected;
    } recorder;
    // Three rows fit: 18 of title, 2 of margin, 3 x 14.
    ListView* list = ListView::Create("list", Rect{10, 10, 150, 18 + 2 + 42}, &recorder);
    stl::sys::vector<std::string> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back("item" + std::to_string(i));
    }
    list->SetItems(items);
    ASSERT_EQ(list->GetVisibleRows(), 3);

    // The wheel goes to the window under the pointer, so the mouse is moved over the list first.
    Move(50, 40);
    Frame();
    for (int i = 0; i < 2; ++i) {
        Wheel(-1);
        Frame();
    }
    EXPECT_EQ(list->GetTopRow(), 2);
    for (int i = 0; i < 20; ++i) {
        Wheel(-1);
        Frame();
    }
    // Ten items with three visible rows leave 10 - 3 = 7 as the last top row. The 22 notches in
    // all go far past it, and one notch back must then show at once as 6.
    EXPECT_EQ(list->GetTopRow(), 7) << "the last rows stay in view";
    Wheel(1);
    Frame();
    EXPECT_EQ(list->GetTopRow(), 6);

    // The second visible row is item 7.
    OpenRow(list, 1);
    // One entry each: the double click opens the item without selecting it a second time.
    EXPECT_THAT(recorder.selected, ::testing::ElementsAre("item7"));
    EXPECT_THAT(recorder.opened, ::testing::ElementsAre("item7"));
    EXPECT_EQ(list->GetSelected(), 7);
    // A click on the title bar picks nothing.
    Press(50, 15);
    Frame();
    Release(50, 15);
    Frame();
    // The title bar covers y 10 to 28, so the press at 15 is above the first row and the count
    // stays at one.
    EXPECT_EQ(recorder.selected.size(), 1u);

    Manager::DrawAll();
    const auto texts = Texts();
    const lvtest::TextDraw* top = lvtest::Find(texts, "item6\n");
    const lvtest::TextDraw* picked = lvtest::Find(texts, "item7\n");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(top->x, 15);
    // The first row is at 10 + 18 + 2 = 30 and the next 14 lower. With row 6 on top, items 6 to 8
    // are visible, so item 5 above and item 9 below must both be missing.
    EXPECT_EQ(top->y, 30);
    EXPECT_EQ(picked->y, 44);
    EXPECT_EQ(picked->colour, 0xFFFFFF80u) << "the picked item stands out";
    EXPECT_EQ(top->colour, 0xFFFFFFFFu);
    EXPECT_EQ(lvtest::Find(texts, "item5\n"), nullptr) << "rows above the top are not drawn";
    EXPECT_EQ(lvtest::Find(texts, "item9\n"), nullptr);
}

TEST_F(TextureViewerTest, TheFileListGoesWithTheFileManagerOrWhenClosed)
{
    Load("a.png", MakePng(2, 2, Solid(2, 2, 0xFFFFFFFF)));
    ListView* list = FileManager::ShowFileList(Rect{10, 10, 200, 100});
    // The id is kept because the list pointer is dead once the window has been closed. Exists can
    // be asked about an id whose control is gone.
    const u32 id = list->GetId();
    // Closed through its button: the manager destroys it and the file
    // manager makes a new one when asked.
    const Rect& r = list->GetRectangle();
    // The button's rectangle is relative to the window, so the window's position is added. The
    // list and the reference r are valid up to the frames below and must not be used after them.
    Press(static_cast<int>(r.x + list->GetCloseRect().x + 5), static_cast<int>(r.y + 7));
    Frame();
    Release(0, 0);
    Frame();
    EXPECT_FALSE(Manager::Exists(id));
    ListView* again = FileManager::ShowFileList(Rect{10, 10, 200, 100});
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetId(), id);
    // The new list is filled from the files the file manager still holds, so closing the old one
    // lost nothing.
    EXPECT_EQ(again->GetItems().size(), 1u);

    FileManager::Finalize();
    EXPECT_TRUE(Manager::GetControls()->empty()) << "the file manager took its list with it";
    // After Finalize there is no file manager to list, and the call answers null instead of making
    // an empty list.
    EXPECT_EQ(FileManager::ShowFileList(Rect{10, 10, 200, 100}), nullptr);
}

} // namespace
