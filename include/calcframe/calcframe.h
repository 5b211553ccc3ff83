/* calcframe: dominant wavelength and excitation purity as a colour-data host's calculation plug-in.
 *
 * The plug-in exports eight plain C functions. A host loads the library by path and resolves
 * them by name; every record is caller-owned, passed by pointer, little-endian, laid out as
 * pinned below. Nothing in the library keeps state, allocates, calls back or reads files.
 */
#ifndef CALCFRAME_CALCFRAME_H
#define CALCFRAME_CALCFRAME_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(CALCFRAME_BUILDING)
#define CALCFRAME_API __declspec(dllexport)
#else
#define CALCFRAME_API
#endif
#elif defined(__GNUC__)
#define CALCFRAME_API __attribute__((visibility("default")))
#else
#define CALCFRAME_API
#endif

/* Layout checks in every language the header serves: C++11, C11, and C99 through an array whose size
 * is negative when the condition fails. */
#if defined(__cplusplus)
#define CALCFRAME_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define CALCFRAME_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
#define CALCFRAME_CHECK_NAME_(line) calcframe_layout_check_##line
#define CALCFRAME_CHECK_NAME(line) CALCFRAME_CHECK_NAME_(line)
#define CALCFRAME_STATIC_ASSERT(cond, msg) typedef char CALCFRAME_CHECK_NAME(__LINE__)[(cond) ? 1 : -1]
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status values returned by the calculation entries. */
enum {
    kStatusSuccess = 1, /* every entry's success, except CalcFrame_GetCapability (always 0) */
    kStatusFailure =
        0, /* CalcFrame_Absolute: any failure; CalcFrame_Invert: no hue-angle table; CalcFrame_GetItem: bad index */
    kStatusRejected = -1 /* CalcFrame_Invert: input out of range; the two unsupported entries; a null
                             pointer, except in CalcFrame_Absolute and CalcFrame_GetItem (0) */
};

/* Written into every output slot of a failed calculation: the largest single-precision value. */
#ifdef __cplusplus
constexpr double kInvalid = 3.4028234663852886e38;
#else
static const double kInvalid = 3.4028234663852886e38;
#endif

/* The only colour-data kind CalcFrame_Absolute accepts: (Y, x, y). */
enum { kColorDataYxy = 3 };

/* Observer codes: 2 is the CIE 1964 10 degree observer, any other value the CIE 1931 2 degree one.
 * Only the low 16 bits of an observer argument are looked at. */
enum { kObserver2Degree = 1, kObserver10Degree = 2 };

typedef struct YxyTriple {
    double Y; /* carried, never used in a calculation */
    double x;
    double y;
} YxyTriple;

typedef struct XyzTriple {
    double X;
    double Y;
    double Z;
} XyzTriple;

typedef struct DominantResult {
    double wavelength; /* nm; negative for a complementary wavelength */
    double purity; /* excitation purity, % */
    double sign; /* +1.0 dominant, -1.0 complementary */
} DominantResult;

typedef struct ColorData {
    uint16_t kind; /* kColorDataYxy */
    const YxyTriple* values; /* the sample */
} ColorData;

typedef struct CapabilityRecord {
    int32_t firstItemCode; /* 3051: the code of item 0 */
    int32_t hostCode; /* 1300; meaning defined by the host */
    int32_t itemCount; /* 4: items served by CalcFrame_GetItem */
    int32_t hostFlag; /* 1; meaning defined by the host */
    int64_t dataKind; /* 3: the colour-data kind CalcFrame_Absolute accepts */
    int32_t hostReserved; /* 0 */
    /* bytes 28..31 are padding: CalcFrame_GetCapability never writes them */
} CapabilityRecord;

typedef struct ItemRecord {
    int32_t code; /* item code; negative for a difference item */
    int32_t secondCode; /* equal to code for an absolute item; 53051 / 53052 for the difference items */
    int32_t hostValue8; /* 2 in every item */
    int32_t hostValue12; /* 3 in every item */
    int32_t hostValue16; /* 10 in every item */
    uint16_t hostValue20; /* 0 in every item */
    uint16_t hostValue22; /* 0 in every item */
    double presets[4];
    int32_t isDifference; /* 0 absolute item, 1 difference item */
    int32_t resultSlot; /* DominantResult slot shown: 0 wavelength, 1 purity */
    uint16_t hostValue64; /* 0 in every item */
    uint8_t tail[6]; /* not copied: CalcFrame_GetItem leaves these bytes as the host had them */
} ItemRecord;

/* Bytes of an ItemRecord that CalcFrame_GetItem copies. */
#define CALCFRAME_ITEM_COPIED_BYTES 66

CALCFRAME_STATIC_ASSERT(sizeof(double) == 8, "double is IEEE-754 binary64");
CALCFRAME_STATIC_ASSERT(sizeof(YxyTriple) == 24 && offsetof(YxyTriple, x) == 8 && offsetof(YxyTriple, y) == 16,
                        "YxyTriple layout");
CALCFRAME_STATIC_ASSERT(sizeof(XyzTriple) == 24 && offsetof(XyzTriple, Y) == 8 && offsetof(XyzTriple, Z) == 16,
                        "XyzTriple layout");
CALCFRAME_STATIC_ASSERT(sizeof(DominantResult) == 24 && offsetof(DominantResult, purity) == 8 &&
                            offsetof(DominantResult, sign) == 16,
                        "DominantResult layout");
/* ColorData holds a pointer: 16 bytes with values at 8 on the 64-bit targets, 8 and 4 in wasm32. */
CALCFRAME_STATIC_ASSERT(sizeof(ColorData) == 2 * sizeof(void*) && offsetof(ColorData, kind) == 0 &&
                            offsetof(ColorData, values) == sizeof(void*),
                        "ColorData layout");
CALCFRAME_STATIC_ASSERT(offsetof(CapabilityRecord, firstItemCode) == 0 && offsetof(CapabilityRecord, hostCode) == 4 &&
                            offsetof(CapabilityRecord, itemCount) == 8 && offsetof(CapabilityRecord, hostFlag) == 12 &&
                            offsetof(CapabilityRecord, dataKind) == 16 &&
                            offsetof(CapabilityRecord, hostReserved) == 24 && sizeof(CapabilityRecord) == 32,
                        "CapabilityRecord layout");
CALCFRAME_STATIC_ASSERT(offsetof(ItemRecord, code) == 0 && offsetof(ItemRecord, secondCode) == 4 &&
                            offsetof(ItemRecord, hostValue8) == 8 && offsetof(ItemRecord, hostValue12) == 12 &&
                            offsetof(ItemRecord, hostValue16) == 16 && offsetof(ItemRecord, hostValue20) == 20 &&
                            offsetof(ItemRecord, hostValue22) == 22 && offsetof(ItemRecord, presets) == 24 &&
                            offsetof(ItemRecord, isDifference) == 56 && offsetof(ItemRecord, resultSlot) == 60 &&
                            offsetof(ItemRecord, hostValue64) == 64 &&
                            offsetof(ItemRecord, tail) == CALCFRAME_ITEM_COPIED_BYTES && sizeof(ItemRecord) == 72,
                        "ItemRecord layout");

/* Dominant (or complementary, negative) wavelength and excitation purity of one sample.
 * whiteSelect: low 16 bits 0 = equal-energy white, else the white given in whiteXyz. `reserved` is never read.
 * Returns 1 with (sign * wavelength, purity, sign) in result, or 0 with kInvalid in the slots (also for a
 * kind other than kColorDataYxy, a null data, data->values or, when it is used, whiteXyz, and a white
 * whose X + Y + Z is below DBL_EPSILON, NaN or infinite); a sample exactly at the white: 0 with
 * (kInvalid, 0.0, 1.0); 0 without writing anything for a null result.
 * Like every export that computes, it masks floating-point exceptions for the length of the call and
 * puts the caller's floating-point environment back as it found it: no input traps. */
CALCFRAME_API int32_t CalcFrame_Absolute(int32_t observer, int32_t whiteSelect, const ColorData* data,
                                         const void* reserved, const XyzTriple* whiteXyz, DominantResult* result);

/* Chromaticity (x, y) of a signed wavelength (nm) and a purity (%), for the equal-energy white.
 * input = {wavelength, purity}, output = {x, y}. `reserved` is never read.
 * Returns 1; -1 for input out of range or a complementary point outside the purple sector; 0 when no
 * hue-angle table. A failure writes kInvalid to output. A null input: -1 with kInvalid in output; a null
 * output: -1, nothing written. */
CALCFRAME_API int32_t CalcFrame_Invert(int32_t observer, int32_t reserved, const double* input, double* output);

/* Writes bytes 0..27 of the capability record and returns 0 (the host reads 0 as success here);
 * a null out: returns -1, nothing written. */
CALCFRAME_API int32_t CalcFrame_GetCapability(CapabilityRecord* out);

/* Copies bytes 0..65 of catalogue item `index` (0..3) into out and returns 1; for any other index or a
 * null out returns 0 and writes nothing. */
CALCFRAME_API int32_t CalcFrame_GetItem(int32_t index, ItemRecord* out);

/* Writes the default parameters (100, 100, 100), a white point (X, Y, Z), into out[0..2]; returns 1.
 * A null out: returns -1, nothing written. */
CALCFRAME_API int32_t CalcFrame_GetParameterDef(double* out);

/* out = b - a, slot by slot; out may be a or b. Returns 1; -1 when any pointer is null, nothing written. */
CALCFRAME_API int32_t CalcFrame_Difference(const DominantResult* a, const DominantResult* b, DominantResult* out);

/* Not supported: return -1. */
CALCFRAME_API int32_t CalcFrame_Equation(void);
CALCFRAME_API int32_t CalcFrame_GetStringResult(void);

/* Pointer types of the exports, for hosts that resolve them by name. */
typedef int32_t (*CalcFrame_AbsoluteFn)(int32_t, int32_t, const ColorData*, const void*, const XyzTriple*,
                                        DominantResult*);
typedef int32_t (*CalcFrame_InvertFn)(int32_t, int32_t, const double*, double*);
typedef int32_t (*CalcFrame_GetCapabilityFn)(CapabilityRecord*);
typedef int32_t (*CalcFrame_GetItemFn)(int32_t, ItemRecord*);
typedef int32_t (*CalcFrame_GetParameterDefFn)(double*);
typedef int32_t (*CalcFrame_DifferenceFn)(const DominantResult*, const DominantResult*, DominantResult*);
typedef int32_t (*CalcFrame_UnsupportedFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* CALCFRAME_CALCFRAME_H */
