// Variants and wide texts as COM properties hand them out.
#include "port/oleauto.h"

#include <cstring>
#include <cwchar>
#include <new>

// Empties variants and allocates the strings they carry; a string is a plain zero-terminated new[]
// array without a length prefix, so SysFreeString must get only what SysAllocString made, and
// VariantClear frees just the VT_BSTR kind.
void VariantInit(VARIANT* value)
{
    if (value) {
        std::memset(value, 0, sizeof(*value));
        value->vt = VT_EMPTY;
    }
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value) {
        return E_INVALIDARG;
    }
    // The type tag alone decides, so a variant must have been initialised before its first clear.
    if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    }
    VariantInit(value);
    return S_OK;
}

BSTR SysAllocString(LPCWSTR text)
{
    if (!text) {
        return nullptr;
    }
    const size_t length = std::wcslen(text);
    BSTR copy = new (std::nothrow) WCHAR[length + 1];
    if (copy) {
        std::wmemcpy(copy, text, length + 1);
    }
    return copy;
}

void SysFreeString(BSTR text)
{
    delete[] text;
}
