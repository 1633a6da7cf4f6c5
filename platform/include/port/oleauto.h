// Wide texts and variants as COM properties hand them out. Wide characters
// are the system's wchar_t (UTF-32 here), written as L"..." literals.
#pragma once

#include "port/types.h"

using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
// A wide text owned by whoever holds it; freed with SysFreeString.
using BSTR = WCHAR*;

using VARTYPE = WORD;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_UI4 = 19;

struct VARIANT {
    VARTYPE vt;
    union {
        ULONG ulVal;
        BSTR bstrVal;
    };
};

void VariantInit(VARIANT* value);
// Frees what the variant owns and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* value);
// Null for a null text.
BSTR SysAllocString(LPCWSTR text);
void SysFreeString(BSTR text);
