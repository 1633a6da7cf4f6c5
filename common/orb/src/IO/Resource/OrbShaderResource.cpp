/*
 * Wraps one D3DX effect: Create builds it from the file's bytes, the device hooks are forwarded to
 * it, and the destructor releases it.
 */
#include "IO/Resource/OrbShaderResource.h"

#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "port/d3dxeffect.h"
#include "port/dxerr.h"

namespace Orb::IO::Resource {

ShaderResource::~ShaderResource()
{
    if (mpEffect) {
        mpEffect->Release();
        mpEffect = nullptr;
    }
}

bool ShaderResource::Create(const std::string& path, const void* data, u32 size)
{
    mName = ExtractFileName(path);
    mType = TYPE_SHADER;
    mSize = size;
    const HRESULT result = D3DXCreateEffect(OXDX_GetDevice(), data, size, &mpEffect);
    if (FAILED(result) || !mpEffect) {
        // A broken effect file is bad data: reported, and nothing draws with it.
        Logger::Warning("エフェクト生成失敗[%s] %s", path.c_str(), DXGetErrorStringA(result));
        return false;
    }
    return true;
}

void ShaderResource::OnLostDevice()
{
    // Null when no effect was made. D3DX needs this call before the device is reset and
    // OnResetDevice after it, so that the effect can drop and rebuild its device objects.
    if (mpEffect) {
        mpEffect->OnLostDevice();
    }
}

void ShaderResource::OnResetDevice()
{
    if (mpEffect) {
        mpEffect->OnResetDevice();
    }
}

} // namespace Orb::IO::Resource
