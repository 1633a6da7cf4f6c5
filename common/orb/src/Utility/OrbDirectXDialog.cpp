/*
 * Reads three texts from the DxDiag COM provider into fixed buffers. Initialize starts COM,
 * creates the provider and fetches its root container; ReadInfo then goes from the root to the
 * system and display containers, copies the properties and ends COM. Call both on the same thread
 * and in that order, since COM start-up is counted per thread. The destructor releases the root
 * before the provider.
 */
#include "Utility/OrbDirectXDialog.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"
#include "port/dxdiag.h"
#include "port/text.h"

#include <cstring>
#include <new>

namespace Orb {

namespace {

// COM start-up of the thread that initialised the reader, balanced once the
// texts are read.
HRESULT s_comResult = E_FAIL;

// One text property into `text` (capacity TEXT_SIZE, always terminated, cut
// at a whole character); left unchanged when it is missing or not a text.
void ReadText(IDxDiagContainer* container, const wchar_t* name, char* text)
{
    VARIANT value;
    VariantInit(&value);
    if (FAILED(container->GetProp(name, &value))) {
        return;
    }
    if (value.vt == VT_BSTR && value.bstrVal) {
        TEXT_WideToUtf8(value.bstrVal, text, DirectXDialog::TEXT_SIZE);
    }
    // Frees the string that GetProp returned, so the conversion has to come first.
    VariantClear(&value);
}

} // namespace

DirectXDialog* DirectXDialog::mpInstance = nullptr;

void* DirectXDialog::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        // An operator new that may throw must not return null, or the constructor would run on a
        // null object.
        throw std::bad_alloc();
    }
    return p;
}

void DirectXDialog::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

DirectXDialog::DirectXDialog()
    : mpProvider(nullptr)
    , mpRoot(nullptr)
    , mReady(false)
    , mDisplayMemory()
    , mDirectXVersion()
    , mProcessor()
{
    ORB_ASSERT(!mpInstance && "Already instance constructed.");
    mpInstance = this;
}

DirectXDialog::~DirectXDialog()
{
    ORB_ASSERT(mpInstance && "Already instance destructed.");
    mpInstance = nullptr;
    if (mpRoot) {
        mpRoot->Release();
        mpRoot = nullptr;
    }
    if (mpProvider) {
        mpProvider->Release();
        mpProvider = nullptr;
    }
}

bool DirectXDialog::Initialize()
{
    // The result is kept because S_OK and S_FALSE both call for a matching CoUninitialize, while a
    // failure must not have one. A failure does not end the function: COM may already run on this
    // thread in another mode, and the provider can still be created.
    s_comResult = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                                reinterpret_cast<void**>(&mpProvider)))) {
        mpProvider = nullptr;
        Logger::Warning("IDxDiagProvider の作成に失敗しました。");
        Logger::BreakPoint(__FILE__, __LINE__);
        return false;
    }
    DXDIAG_INIT_PARAMS params{};
    params.dwSize = sizeof(params);
    params.dwDxDiagHeaderVersion = DXDIAG_DX9_SDK_VERSION;
    params.bAllowWHQLChecks = FALSE;
    params.pReserved = nullptr;
    if (FAILED(mpProvider->Initialize(&params))) {
        Logger::Warning("m_pDxDiagProvider->Initialize 関数が失敗しました。");
        Logger::BreakPoint(__FILE__, __LINE__);
        return false;
    }
    if (FAILED(mpProvider->GetRootContainer(&mpRoot))) {
        mpRoot = nullptr;
        Logger::Warning("m_pDxDiagProvider->GetRootContaine 関数が失敗しました。");
        Logger::BreakPoint(__FILE__, __LINE__);
        return false;
    }
    // Set last, so that ReadInfo can use mpRoot without checking it.
    mReady = true;
    return true;
}

void DirectXDialog::ReadInfo()
{
    if (!mReady) {
        return;
    }
    IDxDiagContainer* container = nullptr;
    if (SUCCEEDED(mpRoot->GetChildContainer(L"DxDiag_SystemInfo", &container))) {
        ReadText(container, L"szDirectXVersionLongEnglish", mDirectXVersion);
        ReadText(container, L"szProcessorEnglish", mProcessor);
        container->Release();
    }
    if (SUCCEEDED(mpRoot->GetChildContainer(L"DxDiag_DisplayDevices", &container))) {
        DWORD count = 0;
        if (FAILED(container->GetNumberOfChildContainers(&count))) {
            count = 0;
        }
        // Every display device overwrites the text: the last one's stays.
        for (DWORD i = 0; i < count; ++i) {
            WCHAR name[256];
            IDxDiagContainer* device = nullptr;
            // The name must be filled in before the second call uses it. The first failure ends
            // the loop and keeps the text read so far: if the second of three devices fails, the
            // first one's stays.
            if (FAILED(container->EnumChildContainerNames(i, name, 256)) ||
                FAILED(container->GetChildContainer(name, &device))) {
                break;
            }
            ReadText(device, L"szDisplayMemoryLocalized", mDisplayMemory);
            device->Release();
        }
        container->Release();
    }
    // Balances the CoInitializeEx in Initialize. Going back to E_FAIL keeps a second ReadInfo from
    // ending COM once too often.
    if (SUCCEEDED(s_comResult)) {
        CoUninitialize();
        s_comResult = E_FAIL;
    }
}

} // namespace Orb
