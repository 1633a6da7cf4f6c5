// Matrix references: where something sits in the world, named without
// owning it, and resolved again every frame. The sound layers keep one per
// channel as the channel's 3D source.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

namespace Orb {
class Model;
}

// A followed matrix, or a named bone of a model; empty when both are null.
// The matrix and the model must outlive every resolution.
struct MTXREF_T {
    const D3DXMATRIX* matrix;
    Orb::Model* model;
    char boneName[24];
};

// Empties the reference (the bone name stays). `ref` must not be null.
void MTXREF_Clear(MTXREF_T* ref);
// Follows `matrix` from now on; nothing for a null reference.
void MTXREF_SetMatrix(MTXREF_T* ref, const D3DXMATRIX* matrix);
// Follows the model's bone of that name (at most 23 characters are kept);
// nothing for a null reference.
void MTXREF_SetBone(MTXREF_T* ref, Orb::Model* model, const char* boneName);
// Nothing when either is null.
void MTXREF_Copy(MTXREF_T* dst, const MTXREF_T* src);
// Copies the followed matrix, or the bone's world matrix, into out; false,
// with out untouched, for an empty reference.
bool MTXREF_GetMatrix(D3DXMATRIX* out, const MTXREF_T* ref);
bool MTXREF_IsValid(const MTXREF_T* ref);
