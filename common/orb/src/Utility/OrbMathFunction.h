// Scalar helpers: wraps and clamps, angle normalisation, draws from the
// engine's random generator, the easing curves, the sine and arc tables in
// angle units of 65536 to the turn, and colour arithmetic. Packed colours are
// ARGB words (alpha in bits 24..31, blue in 0..7); int[4] and float[4]
// colours are r, g, b, a. Float-to-int conversions truncate towards zero.
#pragma once

#include "Core/OrbTypes.h"

// Kinds of NUM_Curve; any other value r is a parabola with r frames of
// acceleration at the start and r of deceleration at the end.
enum NUM_CURVE : s32 {
    NUM_CURVE_LINEAR = 0,
    NUM_CURVE_ACCEL0 = -1,
    NUM_CURVE_ACCEL1 = -2,
    NUM_CURVE_ACCEL2 = -3,
    NUM_CURVE_DECEL0 = -4,
    NUM_CURVE_DECEL1 = -5,
    NUM_CURVE_DECEL2 = -6,
};

constexpr u32 NUM_SIN_TABLE_SIZE = 16384;
constexpr u32 NUM_ACOS_TABLE_SIZE = 16385;
constexpr u32 NUM_ATAN_TABLE_SIZE = 2049;

// Filled by NUM_InitTables, read-only afterwards.
// Entry i: sin(i / 16384 of a turn); a 14-bit angle indexes it.
extern f32 NUM_SinTable[NUM_SIN_TABLE_SIZE];
// Entry i: acos(i / 8192 - 1) in units of 65536 to the turn.
extern u16 NUM_AcosTable[NUM_ACOS_TABLE_SIZE];
// Entry k: atan(k / 2048) in units of 65536 to the turn.
extern u16 NUM_AtanTable[NUM_ATAN_TABLE_SIZE];

// Fills the tables; the engine's start-up calls it once before any reader.
void NUM_InitTables();

// Wraps value + add into [min, max]: one below min gives max, one above max
// gives min. Exact for steps smaller than max - min.
s32 NUM_AddLoop(s32 value, s32 add, s32 min, s32 max);

// value + add; below min gives max, above max gives min.
template <class T>
T NUM_AddWrap(T value, T add, T min, T max);
template <>
s32 NUM_AddWrap<s32>(s32 value, s32 add, s32 min, s32 max);
template <>
f32 NUM_AddWrap<f32>(f32 value, f32 add, f32 min, f32 max);

// *pNum += add, then limited to [min, max]; true when a limit was applied.
template <class T>
bool NUM_Clamp(T* pNum, T add, T min, T max);
template <>
bool NUM_Clamp<s32>(s32* pNum, s32 add, s32 min, s32 max);
template <>
bool NUM_Clamp<f32>(f32* pNum, f32 add, f32 min, f32 max);
// The same without adding.
template <class T>
bool NUM_Clamp(T* pNum, T min, T max);
template <>
bool NUM_Clamp<f32>(f32* pNum, f32 min, f32 max);

// Degrees into [-180, 180].
s32 NUM_NormalizeDeg(s32 degrees);
// The whole degrees normalised, the fraction kept: the result lies strictly
// between -181 and 181.
f32 NUM_NormalizeDegF(f32 degrees);

// Draws from the global generator S_Random.
void NUM_RandSeed(u32 seed);
s32 NUM_RandInt(s32 lo, s32 hi);
f32 NUM_RandFloat();
f32 NUM_RandFloatRange(f32 lo, f32 hi);

// start at time 0, end from time >= duration, shaped by a NUM_CURVE kind.
f32 NUM_Curve(f32 start, f32 end, f32 time, f32 duration, s32 kind);
// The display name of a curve kind.
const char* NUM_CurveName(s32 kind);

// atan(ratio) for a ratio in 0..1, from the table.
u16 NUM_AtanLookup(f32 ratio);
// The angle of (x, y) measured from +Y towards +X, in units of 65536 to the
// turn (-32768..32768).
s32 NUM_Atan2(f32 x, f32 y);

u32 NUM_ColorAddWrap(u32 argb, s32 dr, s32 dg, s32 db, s32 da);
u32 NUM_ColorScaleAlpha(u32 argb, f32 scale);
u32 NUM_ArgbAdd(u32 argb, s32 dr, s32 dg, s32 db, s32 da);
void NUM_ArgbLerp(u32* out, u32 a, u32 b, f32 t);
void NUM_ColorSet(s32 out[4], s32 r, s32 g, s32 b, s32 a);
void NUM_ColorAdd(s32 color[4], s32 dr, s32 dg, s32 db, s32 da);
void NUM_ColorLerp(s32 out[4], const s32 a[4], const s32 b[4], f32 t);
s32 NUM_LerpInt(s32 a, s32 b, f32 t);
// With max <= 0 the channels are taken as they are.
void NUM_ColorSetF(f32 out[4], f32 max, f32 r, f32 g, f32 b, f32 a);
void NUM_ColorAddF(f32 color[4], f32 max, f32 dr, f32 dg, f32 db, f32 da);
void NUM_ColorMulF(f32 color[4], f32 max, f32 mr, f32 mg, f32 mb, f32 ma);
void NUM_ColorLerpF(f32 out[4], const f32 a[4], const f32 b[4], f32 t);
