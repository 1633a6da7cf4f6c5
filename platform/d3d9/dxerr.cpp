// Our table of result names and descriptions for the engine's log texts.
#include "port/d3d9.h"
#include "port/d3dx9tex.h"
#include "port/dinput.h"
#include "port/dxerr.h"

namespace {

// Turns a result code into text for logging: both public functions pass the code to one lookup
// over a constant table, then pick the name or the description from the row it finds. A code
// without a row gets a fixed fallback text, so callers always receive a printable string. Nothing
// is allocated or changed, so calls can come in any order.
struct ErrorText {
    HRESULT result;
    const char* name;
    const char* description;
};

// Rows are searched from the top, so where two names share a value the earlier row supplies the
// text. In the standard DirectInput headers DIERR_INVALIDPARAM equals E_INVALIDARG, and with those
// values the log shows E_INVALIDARG. Moving rows can therefore change the output.
constexpr ErrorText kErrors[] = {
    {S_OK, "S_OK", "The operation completed successfully."},
    {S_FALSE, "S_FALSE", "The operation completed with nothing to do."},
    {E_FAIL, "E_FAIL", "An unspecified error occurred."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "There is not enough memory to complete the operation."},
    {E_INVALIDARG, "E_INVALIDARG", "An invalid parameter was passed."},
    {E_NOTIMPL, "E_NOTIMPL", "The function is not implemented."},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT", "The pixel format of the texture is not supported."},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER", "The texture filter is not supported."},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND", "The requested item was not found."},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "The device has been lost and cannot be reset yet."},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "The device has been lost and can be reset now."},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "The device does not support the queried technique."},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "There is not enough graphics memory for the request."},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "The method call is invalid, for example a parameter is wrong."},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR", "The graphics driver reported an internal error."},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA", "The data is invalid."},
    {DIERR_INPUTLOST, "DIERR_INPUTLOST", "Access to the input device has been lost. It must be acquired again."},
    {DIERR_NOTACQUIRED, "DIERR_NOTACQUIRED", "The operation cannot be performed unless the device is acquired."},
    {DIERR_ACQUIRED, "DIERR_ACQUIRED", "The operation cannot be performed while the device is acquired."},
    {DIERR_INVALIDPARAM, "DIERR_INVALIDPARAM", "An invalid parameter was passed or the object was not ready."},
    {DIERR_NOTINITIALIZED, "DIERR_NOTINITIALIZED", "The object has not been initialized."},
    {DIERR_DEVICENOTREG, "DIERR_DEVICENOTREG", "The device or device instance is not registered."},
    {DIERR_DEVICEFULL, "DIERR_DEVICEFULL", "The device is full."},
    {DIERR_UNSUPPORTED, "DIERR_UNSUPPORTED", "The function called is not supported at this time."},
    {DIERR_OTHERAPPHASPRIO, "DIERR_OTHERAPPHASPRIO", "Another window has the input focus."},
    {DIERR_UNPLUGGED, "DIERR_UNPLUGGED", "The device has been unplugged."},
    {DIERR_NOTEXCLUSIVEACQUIRED, "DIERR_NOTEXCLUSIVEACQUIRED",
     "The operation needs the device acquired in exclusive mode."},
    {DIERR_OBJECTNOTFOUND, "DIERR_OBJECTNOTFOUND", "The requested object does not exist."},
    {DIERR_NOINTERFACE, "DIERR_NOINTERFACE", "The object does not support the specified interface."},
};

// Returns a pointer into the constant table, valid for the whole run, or null when no row matches;
// both callers test for that.
const ErrorText* Find(HRESULT result)
{
    for (const ErrorText& entry : kErrors) {
        // The whole code must match: a failure code without its own row is not mapped to E_FAIL.
        if (entry.result == result) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

// The string is static and must not be freed. E_ABORT, for example, has no row and gives
// "Unknown".
const char* DXGetErrorStringA(HRESULT result)
{
    const ErrorText* entry = Find(result);
    return entry ? entry->name : "Unknown";
}

// Uses the same row as the name, so the two texts for one code belong together; without a row it
// gives "n/a".
const char* DXGetErrorDescriptionA(HRESULT result)
{
    const ErrorText* entry = Find(result);
    return entry ? entry->description : "n/a";
}
