// The diagnostics provider and its containers over a gathered tree.
#include "dxdiag_class.h"
#include "dxdiag_internal.h"
#include "../os/com_object.h"

#include <atomic>
#include <cwchar>
#include <mutex>
#include <optional>

// Our own class and interface numbers.
const CLSID CLSID_DxDiagProvider = {0x4C560D01, 0x7A1E, 0x4B52, {0x9D, 0x11, 0x4C, 0x56, 0x44, 0x58, 0x00, 0x01}};
const IID IID_IDxDiagProvider = {0x4C560D02, 0x7A1E, 0x4B52, {0x9D, 0x11, 0x4C, 0x56, 0x44, 0x58, 0x00, 0x02}};
const IID IID_IDxDiagContainer = {0x4C560D03, 0x7A1E, 0x4B52, {0x9D, 0x11, 0x4C, 0x56, 0x44, 0x58, 0x00, 0x03}};

namespace {
// Registers the class while static objects are initialised; the comma expression only turns the
// call into a value for the constant.
[[maybe_unused]] const bool s_registered = (OS_RegisterComClass(CLSID_DxDiagProvider, &lvdxdiag::CreateProvider), true);
}

namespace lvdxdiag {
namespace {

// Guards s_testTree, which DxDiag_SetTestTree may replace while a provider copies it.
std::mutex s_testLock;
// When set, providers initialised from then on serve this tree and do not look at the machine.
std::optional<Node> s_testTree;
std::atomic<bool> s_removed{false};

// Copies the whole subtree by recursion, so the caller's arrays and texts may go away after the
// call. Null names become empty ones.
Node CopyTestNode(const DXDIAG_TEST_CONTAINER& source)
{
    Node node;
    node.name = source.name ? source.name : L"";
    for (DWORD i = 0; i < source.propertyCount; ++i) {
        const DXDIAG_TEST_PROPERTY& property = source.properties[i];
        Property copy;
        copy.name = property.name ? property.name : L"";
        // A null text is what marks a number; an empty text is still text.
        copy.isText = property.text != nullptr;
        copy.text = property.text ? property.text : L"";
        copy.number = property.number;
        node.properties.push_back(std::move(copy));
    }
    for (DWORD i = 0; i < source.childCount; ++i) {
        node.children.push_back(CopyTestNode(source.children[i]));
    }
    return node;
}

// A read-only view of one node. The tree does not change once built, so containers share it
// without a lock.
class Container final : public os::ComObject<IDxDiagContainer, IID_IDxDiagContainer> {
public:
    explicit Container(std::shared_ptr<const Node> node)
        : mNode(std::move(node))
    {
    }


    HRESULT GetNumberOfChildContainers(DWORD* count) override
    {
        if (!count) {
            return E_POINTER;
        }
        *count = static_cast<DWORD>(mNode->children.size());
        return S_OK;
    }

    HRESULT EnumChildContainerNames(DWORD index, LPWSTR name, DWORD chars) override
    {
        if (!name) {
            return E_POINTER;
        }
        if (index >= mNode->children.size()) {
            return E_INVALIDARG;
        }
        const std::wstring& childName = mNode->children[index].name;
        // The count includes the final zero: a name of three characters needs room for four. On
        // failure the caller's text is not touched.
        if (childName.size() + 1 > chars) {
            return DXDIAG_E_INSUFFICIENT_BUFFER;
        }
        std::wmemcpy(name, childName.c_str(), childName.size() + 1);
        return S_OK;
    }

    HRESULT GetChildContainer(LPCWSTR name, IDxDiagContainer** container) override
    {
        if (!name || !container) {
            return E_POINTER;
        }
        *container = nullptr;
        // Names are compared exactly, case included, and the first match wins. The child's pointer
        // shares ownership of the root, so it stays valid after the provider and the parent
        // container are released.
        for (const Node& child : mNode->children) {
            if (child.name == name) {
                // Shares the whole tree's lifetime.
                *container = new Container(std::shared_ptr<const Node>(mNode, &child));
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }

    HRESULT GetProp(LPCWSTR name, VARIANT* value) override
    {
        if (!name || !value) {
            return E_POINTER;
        }
        for (const Property& property : mNode->properties) {
            if (property.name != name) {
                continue;
            }
            // Frees a string left from an earlier query, so one variant can serve several calls;
            // the caller must have initialised it. A name that is not found leaves it alone.
            VariantClear(value);
            if (property.isText) {
                value->bstrVal = SysAllocString(property.text.c_str());
                if (!value->bstrVal) {
                    return E_OUTOFMEMORY;
                }
                // Set only once the string exists, so a failed allocation leaves an empty variant.
                value->vt = VT_BSTR;
            } else {
                value->ulVal = property.number;
                value->vt = VT_UI4;
            }
            return S_OK;
        }
        return E_INVALIDARG;
    }

private:
    ~Container() = default;

    std::shared_ptr<const Node> mNode;
};

// Builds its tree once in Initialize and hands out containers over it; before that
// GetRootContainer has nothing to give.
class Provider final : public os::ComObject<IDxDiagProvider, IID_IDxDiagProvider> {
public:

    HRESULT Initialize(DXDIAG_INIT_PARAMS* params) override
    {
        // A filled mRoot also refuses, so a second Initialize cannot swap the tree.
        if (!params || params->dwSize != sizeof(DXDIAG_INIT_PARAMS) ||
            params->dwDxDiagHeaderVersion != DXDIAG_DX9_SDK_VERSION || params->pReserved || mRoot) {
            return E_INVALIDARG;
        }
        // The test tree is copied under the lock, but the machine is probed outside it, as that
        // opens a window and reads files.
        std::optional<Node> scripted;
        {
            std::lock_guard<std::mutex> lock(s_testLock);
            scripted = s_testTree;
        }
        mRoot = std::make_shared<const Node>(scripted ? std::move(*scripted) : MachineTree());
        return S_OK;
    }

    HRESULT GetRootContainer(IDxDiagContainer** root) override
    {
        if (!root) {
            return E_POINTER;
        }
        *root = nullptr;
        if (!mRoot) {
            return CO_E_NOTINITIALIZED;
        }
        *root = new Container(mRoot);
        return S_OK;
    }

private:
    ~Provider() = default;

    std::shared_ptr<const Node> mRoot;
};

} // namespace

HRESULT CreateProvider(REFIID iid, void** object)
{
    // Stops new providers only; those already made keep working.
    if (s_removed.load()) {
        return REGDB_E_CLASSNOTREG;
    }
    Provider* provider = new Provider();
    const HRESULT result = provider->QueryInterface(iid, object);
    // Drops the creating reference. After a successful query the caller's own reference remains;
    // after a failed one this destroys the provider.
    provider->Release();
    return result;
}

} // namespace lvdxdiag

// Takes a copy, or with null goes back to the machine's tree. A provider that is already
// initialised keeps the tree it has.
void DxDiag_SetTestTree(const DXDIAG_TEST_CONTAINER* root)
{
    std::lock_guard<std::mutex> lock(lvdxdiag::s_testLock);
    if (root) {
        lvdxdiag::s_testTree = lvdxdiag::CopyTestNode(*root);
    } else {
        lvdxdiag::s_testTree.reset();
    }
}

void DxDiag_TestRemoveComponent(BOOL removed)
{
    lvdxdiag::s_removed.store(removed != FALSE);
}
