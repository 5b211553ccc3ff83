// Exported self-description: capability record, item catalogue, default parameters.
#include <cstring>

#include "calcframe/calcframe.h"
#include "plugin/item_catalogue.h"

extern "C" CALCFRAME_API int32_t CalcFrame_GetCapability(CapabilityRecord* out) {
    if (out == nullptr) return kStatusRejected;
    // Field by field: bytes 28..31 of the host's record are not ours to write.
    out->firstItemCode = calcframe::kItemCatalogue[0].code;
    out->hostCode = 1300;
    out->itemCount = calcframe::kItemCount;
    out->hostFlag = 1;
    out->dataKind = kColorDataYxy;
    out->hostReserved = 0;
    return 0;  // the host reads 0 as success here
}

extern "C" CALCFRAME_API int32_t CalcFrame_GetItem(int32_t index, ItemRecord* out) {
    const auto slot = static_cast<uint32_t>(index);  // negative indices are out of range too
    if (slot >= static_cast<uint32_t>(calcframe::kItemCount) || out == nullptr) return kStatusFailure;
    std::memcpy(out, &calcframe::kItemCatalogue[slot], CALCFRAME_ITEM_COPIED_BYTES);
    return kStatusSuccess;
}

extern "C" CALCFRAME_API int32_t CalcFrame_GetParameterDef(double* out) {
    if (out == nullptr) return kStatusRejected;
    for (int i = 0; i < 3; ++i) out[i] = calcframe::kDefaultParameters[i];
    return kStatusSuccess;
}
