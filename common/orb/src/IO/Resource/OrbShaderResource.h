// A compiled effect made from the bytes of an effect file (".cfx"), named
// after the file; the renderer's glow and the model draw with it.
#pragma once

#include "IO/Resource/OrbResource.h"

#include <string>

struct ID3DXEffect;

namespace Orb::IO::Resource {

class ShaderResource : public ResourceBase {
public:
    ShaderResource() = default;
    // Releases the effect.
    ~ShaderResource() override;

    // False, with a warning, when the bytes are not an effect.
    bool Create(const std::string& path, const void* data, u32 size);
    ID3DXEffect* GetEffect() const { return mpEffect; }

    void OnLostDevice() override;
    void OnResetDevice() override;

private:
    ID3DXEffect* mpEffect = nullptr;
};

} // namespace Orb::IO::Resource
