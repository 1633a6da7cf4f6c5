/*
 * Stores where a matrix can be found and reads it only when asked. Each setter nulls the other
 * pointer, so the two sources exclude each other, and validity means that either pointer is set.
 */
#include "Utility/OrbMtxRef.h"

#include "Debug/OrbLogger.h"
#include "Graphics/Model/OrbModel.h"

#include <cstring>

void MTXREF_Clear(MTXREF_T* ref)
{
    ORB_ASSERT(ref);
    ref->matrix = nullptr;
    ref->model = nullptr;
}

void MTXREF_SetMatrix(MTXREF_T* ref, const D3DXMATRIX* matrix)
{
    if (!ref) {
        return;
    }
    ref->matrix = matrix;
    ref->model = nullptr;
}

void MTXREF_SetBone(MTXREF_T* ref, Orb::Model* model, const char* boneName)
{
    if (!ref) {
        return;
    }
    ref->matrix = nullptr;
    ref->model = model;
    // strncpy adds no terminator when the name fills the 23 bytes, hence the explicit one after
    // it. A null name is stored as an empty one.
    std::strncpy(ref->boneName, boneName ? boneName : "", sizeof(ref->boneName) - 1);
    ref->boneName[sizeof(ref->boneName) - 1] = '\0';
}

void MTXREF_Copy(MTXREF_T* dst, const MTXREF_T* src)
{
    if (!dst || !src || dst == src) {
        return;
    }
    dst->matrix = src->matrix;
    dst->model = src->model;
    std::memcpy(dst->boneName, src->boneName, sizeof(dst->boneName));
    dst->boneName[sizeof(dst->boneName) - 1] = '\0';
}

bool MTXREF_GetMatrix(D3DXMATRIX* out, const MTXREF_T* ref)
{
    if (!ref) {
        return false;
    }
    if (ref->matrix) {
        *out = *ref->matrix;
        return true;
    }
    if (ref->model) {
        *out = ref->model->GetBoneWorldMatrix(ref->boneName);
        return true;
    }
    return false;
}

bool MTXREF_IsValid(const MTXREF_T* ref)
{
    return ref && (ref->matrix || ref->model);
}
