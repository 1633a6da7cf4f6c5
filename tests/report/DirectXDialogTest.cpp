// The DirectX diagnostics reader over scripted diagnostics trees.
#include "Debug/OrbLogger.h"
#include "TestSupport.h"
#include "Utility/OrbDirectXDialog.h"
#include "port/dxdiag.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Orb::DirectXDialog;

// Each test builds its diagnostics tree from locals, hands it over with DxDiag_SetTestTree and
// then runs a reader against it. The tree and the component switch are set through free functions
// and would carry over into the next test, so TearDown resets both before the base class cleans
// up.
class DirectXDialogTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
    }
    void TearDown() override
    {
        DxDiag_SetTestTree(nullptr);
        DxDiag_TestRemoveComponent(FALSE);
        UserFolderTest::TearDown();
    }
};

TEST_F(DirectXDialogTest, ReadsTheVersionTheProcessorAndTheLastDisplaysMemory)
{
    // With 200 characters the text is longer than the reader keeps; 127 characters and the
    // terminator remain.
    const std::wstring longVersion(200, L'v');
    const DXDIAG_TEST_PROPERTY systemInfo[] = {
        {L"szDirectXVersionLongEnglish", longVersion.c_str(), 0},
        {L"szProcessorEnglish", L"Example CPU 3.0GHz (4 CPUs) \u00e9\u4e00", 0},
    };
    // Both displays carry the same property, so the expected 2048 MB shows that the later display
    // replaces the earlier one.
    const DXDIAG_TEST_PROPERTY first[] = {{L"szDisplayMemoryLocalized", L"512 MB", 0}};
    const DXDIAG_TEST_PROPERTY second[] = {{L"szDisplayMemoryLocalized", L"2048 MB", 0}};
    const DXDIAG_TEST_CONTAINER devices[] = {
        {L"0", first, 1, nullptr, 0},
        {L"1", second, 1, nullptr, 0},
    };
    const DXDIAG_TEST_CONTAINER children[] = {
        {L"DxDiag_SystemInfo", systemInfo, 2, nullptr, 0},
        {L"DxDiag_DisplayDevices", nullptr, 0, devices, 2},
    };
    const DXDIAG_TEST_CONTAINER root = {L"", nullptr, 0, children, 2};
    DxDiag_SetTestTree(&root);

    std::unique_ptr<DirectXDialog> reader(new DirectXDialog());
    // The constructor registers the reader in mpInstance and the destructor clears it again, which
    // the check after reset() relies on.
    EXPECT_EQ(DirectXDialog::mpInstance, reader.get());
    ASSERT_TRUE(reader->Initialize());
    reader->ReadInfo();
    // Cut to the text's capacity, terminator included.
    EXPECT_EQ(std::string(reader->getDirectXVersion()), std::string(127, 'v'));
    EXPECT_STREQ(reader->getProcessor(), "Example CPU 3.0GHz (4 CPUs) é一");
    EXPECT_STREQ(reader->getDisplayMemory(), "2048 MB");
    reader.reset();
    EXPECT_EQ(DirectXDialog::mpInstance, nullptr);
}

TEST_F(DirectXDialogTest, MissingContainersAndPropertiesThatAreNoTextsLeaveTextsEmpty)
{
    // 42 characters take 126 bytes. A 43rd would need 129, past the 127 available, so the cut
    // falls before it and never inside a character.
    const std::wstring cut(130, L'\u4e00'); // three bytes each: 42 whole characters fit
    // The version has a number but no text pointer, which must read as an empty text. The tree
    // also lacks DxDiag_DisplayDevices, so the display memory stays empty too.
    const DXDIAG_TEST_PROPERTY systemInfo[] = {
        {L"szDirectXVersionLongEnglish", nullptr, 9},
        {L"szProcessorEnglish", cut.c_str(), 0},
    };
    const DXDIAG_TEST_CONTAINER children[] = {{L"DxDiag_SystemInfo", systemInfo, 2, nullptr, 0}};
    const DXDIAG_TEST_CONTAINER root = {L"", nullptr, 0, children, 1};
    DxDiag_SetTestTree(&root);

    DirectXDialog reader;
    ASSERT_TRUE(reader.Initialize());
    reader.ReadInfo();
    EXPECT_STREQ(reader.getDirectXVersion(), "");
    EXPECT_STREQ(reader.getDisplayMemory(), "");
    std::string expected;
    for (int i = 0; i < 42; ++i) {
        expected += "一";
    }
    EXPECT_EQ(std::string(reader.getProcessor()), expected);
}

TEST_F(DirectXDialogTest, WithoutTheComponentInitializeWarnsAndTheTextsStayEmpty)
{
    DxDiag_TestRemoveComponent(TRUE);
    DirectXDialog reader;
    EXPECT_FALSE(reader.Initialize());
    // ReadInfo must be harmless even after Initialize has failed.
    reader.ReadInfo();
    EXPECT_STREQ(reader.getDirectXVersion(), "");
    EXPECT_STREQ(reader.getProcessor(), "");
    EXPECT_STREQ(reader.getDisplayMemory(), "");
    // The search starts at the closing bracket, so whatever the logger puts before it does not
    // matter.
    EXPECT_NE(Log().find(") IDxDiagProvider の作成に失敗しました。\n"), std::string::npos) << Log();
}

TEST_F(DirectXDialogTest, ASecondReaderFailsItsCheck)
{
    // The threadsafe style runs the test binary anew for the death check instead of continuing in
    // a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DirectXDialog reader;
    EXPECT_DEATH({ DirectXDialog second; }, "Already instance constructed");
}

} // namespace
