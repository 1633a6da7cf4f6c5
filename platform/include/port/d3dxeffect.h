// D3DX effects over GLSL: techniques of passes, each pass a vertex and a
// fragment shader, with parameters set by name. Effect files are our own
// text format (see platform/README.md). While a pass is active (BeginPass to
// EndPass) the device draws with the pass's program instead of the fixed
// function.
#pragma once

#include "port/d3d9.h"
#include "port/d3dxmath.h"

// A technique or a parameter: a handle from GetTechniqueByName or
// GetParameterByName, or simply its name.
using D3DXHANDLE = const char*;

struct ID3DXEffect : IDirect3DUnknown9 {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Null when the effect has no technique or parameter of that name.
    virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
    // `parent` must be null: parameters have no members.
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
    // The first technique is current after creation.
    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    virtual D3DXHANDLE GetCurrentTechnique() = 0;
    // Starts the current technique; `passes` receives its pass count. The
    // flags are accepted; no device state is saved or given back.
    virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
    // Takes the parameters as they are now and puts the pass's program on
    // the device; its textures go to their stages.
    virtual HRESULT BeginPass(UINT pass) = 0;
    // Parameters set inside a pass reach the program only through this.
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;

    // Parameters: D3DERR_INVALIDCALL for an unknown handle or name, a value
    // that does not fit, or a texture for a number (and the reverse).
    // Raw bytes: as many 32-bit values as the parameter holds at most.
    virtual HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) = 0;
    virtual HRESULT SetBool(D3DXHANDLE parameter, BOOL value) = 0;
    virtual HRESULT SetInt(D3DXHANDLE parameter, INT value) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
    virtual HRESULT GetFloat(D3DXHANDLE parameter, float* value) = 0;
    // Into the first `count` floats of the parameter (vectors, matrices and
    // arrays alike).
    virtual HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, UINT count) = 0;
    // As many components as the parameter has (a vec3 takes x, y, z).
    virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
    // A mat4. HLSL's mul(v, M) is written M * v in the shaders.
    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) = 0;
    // A sampler2D; the effect keeps a reference. Null unbinds.
    virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;

    // Around a device Reset. Programs are built again on the next draw.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// Reads an effect file from memory (any thread); D3DXERR_INVALIDDATA with a
// message to the device layer's message callback when the text is not one.
// The shaders are compiled on the device's thread when a pass first draws;
// a shader that does not compile is reported there and its pass draws
// nothing. The effect holds a reference on the device.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT size, ID3DXEffect** effect);
