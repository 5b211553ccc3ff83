// CalcFrame_GetItem on every index: bytes 0..65 of an item or nothing, never beyond.
#include "fuzz_input.h"

using namespace calcframe_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Bytes in(data, size);
    const auto index = in.Take<std::int32_t>();
    Guarded<ItemRecord> out;
    const int status = CalcFrame_GetItem(index, &out.record);
    Check(out.GuardsIntact(), "wrote outside the item record");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&out.record);
    // The bytes past the copied part must still hold the 0xA5 that Guarded filled in, so a copy of
    // the whole struct would fail here.
    for (size_t i = CALCFRAME_ITEM_COPIED_BYTES; i < sizeof(ItemRecord); ++i) {
        Check(bytes[i] == Guarded<ItemRecord>::kPattern, "wrote the record's tail");
    }
    if (index >= 0 && index <= 3) {
        Check(status == 1, "a catalogue index failed");
        // Indexes 2 and 3 are the differences, with negated codes, and the slot alternates: index
        // 2 expects code -3051, isDifference 1 and resultSlot 0, index 3 expects -3052, 1 and 1.
        static const std::int32_t codes[4] = {3051, 3052, -3051, -3052};
        Check(out.record.code == codes[index], "wrong item");
        Check(out.record.isDifference == (index >= 2 ? 1 : 0) && out.record.resultSlot == index % 2, "wrong flags");
    } else {
        // Negative indexes come here too. The record must be untouched from its first byte, not
        // only in its tail.
        Check(status == 0, "an index outside the catalogue succeeded");
        for (size_t i = 0; i < sizeof(ItemRecord); ++i) {
            Check(bytes[i] == Guarded<ItemRecord>::kPattern, "an index outside the catalogue wrote the record");
        }
    }
    return 0;
}
