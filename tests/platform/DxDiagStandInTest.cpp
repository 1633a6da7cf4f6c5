// The diagnostics provider's COM rules and the machine's tree.
#include "port/dxdiag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives an empty string both when the property is missing and when it is not a string. The text is
// copied before VariantClear, which frees the BSTR.
std::wstring Property(IDxDiagContainer* container, const wchar_t* name)
{
    VARIANT value;
    VariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(container->GetProp(name, &value)) && value.vt == VT_BSTR) {
        text = value.bstrVal;
    }
    VariantClear(&value);
    return text;
}

TEST(DxDiagStandIn, TheProviderNeedsComItsParametersAndInitialize)
{
    // The failed attempts below all write to this one pointer. It is used only after the last
    // CoCreateInstance has returned S_OK.
    IDxDiagProvider* provider = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                               reinterpret_cast<void**>(&provider)),
              CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoCreateInstance(GUID_NULL, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                               reinterpret_cast<void**>(&provider)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagContainer,
                               reinterpret_cast<void**>(&provider)),
              E_NOINTERFACE);
    ASSERT_EQ(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                               reinterpret_cast<void**>(&provider)),
              S_OK);
    IDxDiagContainer* root = nullptr;
    // The provider exists at this point but has no tree to hand out until Initialize has
    // succeeded.
    EXPECT_EQ(provider->GetRootContainer(&root), CO_E_NOTINITIALIZED);
    DXDIAG_INIT_PARAMS params{};
    params.dwSize = sizeof(params);
    params.dwDxDiagHeaderVersion = 110;
    // A refused version must not use up the provider's single initialization: the next call with
    // the right version still works, and only the one after it is turned away.
    EXPECT_EQ(provider->Initialize(&params), E_INVALIDARG);
    params.dwDxDiagHeaderVersion = DXDIAG_DX9_SDK_VERSION;
    ASSERT_EQ(provider->Initialize(&params), S_OK);
    EXPECT_EQ(provider->Initialize(&params), E_INVALIDARG);
    ASSERT_EQ(provider->GetRootContainer(&root), S_OK);
    // A container outlives its provider.
    provider->Release();

    IDxDiagContainer* system = nullptr;
    EXPECT_EQ(root->GetChildContainer(L"DxDiag_Nothing", &system), E_INVALIDARG);
    ASSERT_EQ(root->GetChildContainer(L"DxDiag_SystemInfo", &system), S_OK);
    // A result of 0 from rfind with position 0 means that the text begins with the prefix.
    EXPECT_EQ(Property(system, L"szDirectXVersionLongEnglish").rfind(L"OpenGL ", 0), 0u);
    EXPECT_NE(Property(system, L"szProcessorEnglish").find(L" CPUs)"), std::wstring::npos);
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(system->GetProp(L"szNothing", &value), E_INVALIDARG);
    system->Release();

    IDxDiagContainer* displays = nullptr;
    ASSERT_EQ(root->GetChildContainer(L"DxDiag_DisplayDevices", &displays), S_OK);
    DWORD count = 0;
    ASSERT_EQ(displays->GetNumberOfChildContainers(&count), S_OK);
    ASSERT_EQ(count, 1u);
    // Room for one character and its terminator. The same name therefore fails with a size of 1
    // and fits with a size of 2.
    WCHAR name[2];
    // There is one child, so index 0 is the last valid one and 1 is already past the end.
    EXPECT_EQ(displays->EnumChildContainerNames(1, name, 2), E_INVALIDARG);
    EXPECT_EQ(displays->EnumChildContainerNames(0, name, 1), DXDIAG_E_INSUFFICIENT_BUFFER);
    ASSERT_EQ(displays->EnumChildContainerNames(0, name, 2), S_OK);
    IDxDiagContainer* device = nullptr;
    ASSERT_EQ(displays->GetChildContainer(name, &device), S_OK);
    EXPECT_FALSE(Property(device, L"szDescription").empty());
    const std::wstring memory = Property(device, L"szDisplayMemoryLocalized");
    // The length test comes first because size() - 3 would wrap round on a shorter string. It also
    // demands at least one character in front of " MB".
    EXPECT_TRUE(memory == L"n/a" || (memory.size() > 3 && memory.compare(memory.size() - 3, 3, L" MB") == 0));
    // The container references are given back before CoUninitialize closes COM for this thread.
    device->Release();
    displays->Release();
    root->Release();
    CoUninitialize();
}

} // namespace
