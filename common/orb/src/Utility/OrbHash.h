// String hashing.
#pragma once

#include "Core/OrbTypes.h"

// The 32-bit FNV-1 hash (multiply, then exclusive-or, per byte), starting
// from `seed`, or from the FNV offset basis when seed is 0. Null data gives 0.
u32 HASH_Fnv1(const u8* data, u32 length, u32 seed);
