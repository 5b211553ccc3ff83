// The plug-in inside a host's process: it keeps the host's rounding mode and errno, and never allocates.
#include <cerrno>
#include <cfenv>
#include <cstdlib>
#include <string>

#include "plugin_fixture.h"
#include "test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CALCFRAME_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CALCFRAME_SANITIZED 1
#endif
#if defined(__GLIBC__) && !defined(CALCFRAME_SANITIZED)
#define CALCFRAME_COUNT_ALLOCATIONS 1
#endif

#if CALCFRAME_COUNT_ALLOCATIONS
// Every allocation in this process, the plug-in's included, passes through here.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
namespace {
volatile long gAllocations = 0;
}
extern "C" void* malloc(size_t n) {
    gAllocations = gAllocations + 1;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    gAllocations = gAllocations + 1;
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
    gAllocations = gAllocations + 1;
    return __libc_realloc(p, n);
}
extern "C" void* aligned_alloc(size_t alignment, size_t n) {
    gAllocations = gAllocations + 1;
    return __libc_memalign(alignment, n);
}
#endif

namespace calcframe_test {
namespace {

// One call of every export, with inputs that exercise the calculations fully.
struct Outputs {
    int status[8];
    DominantResult absolute, difference;
    double point[2];
    CapabilityRecord capability;
    ItemRecord item;
    double parameters[3];
};

void CallEveryExport(Outputs& o) {
    const auto& p = Plugin();
    const YxyTriple sample = {50, 0.30, 0.20};
    const ColorData data = {3, &sample};
    const double input[2] = {-563.716722028, 46.268695053};
    o.status[0] = p.absolute(1, 1, &data, nullptr, &kD65, &o.absolute);
    o.status[1] = p.invert(2, 0, input, o.point);
    o.status[2] = p.getCapability(&o.capability);
    o.status[3] = p.getItem(2, &o.item);
    o.status[4] = p.getParameterDef(o.parameters);
    o.status[5] = p.difference(&o.absolute, &o.absolute, &o.difference);
    o.status[6] = p.equation();
    o.status[7] = p.getStringResult();
}

TEST(HostEnvironment, RoundingModeAndErrnoAreLeftAsTheHostSetThem) {
    Outputs nearest;
    CallEveryExport(nearest);
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        errno = 4242;
        Outputs o;
        CallEveryExport(o);
        const int after = std::fegetround();
        const int errnoAfter = errno;
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(after, mode) << "rounding mode changed";
        EXPECT_EQ(errnoAfter, 4242) << "errno written";
        for (int i = 0; i < 8; ++i) EXPECT_EQ(o.status[i], nearest.status[i]) << "export " << i;
        // Computed in the host's mode, so close to, not necessarily equal to, the round-to-nearest results.
        EXPECT_TRUE(Near("wavelength", nearest.absolute.wavelength, o.absolute.wavelength, 1e-9));
        EXPECT_TRUE(Near("purity", nearest.absolute.purity, o.absolute.purity, 1e-9));
        EXPECT_TRUE(Near("x", nearest.point[0], o.point[0], 1e-12));
    }
}

TEST(HostEnvironment, NoExportAllocates) {
#if CALCFRAME_COUNT_ALLOCATIONS
    Plugin();  // loading the library may allocate; the calls may not
    Outputs o;
    const long before = gAllocations;
    for (int i = 0; i < 100; ++i) CallEveryExport(o);
    const long during = gAllocations - before;
    EXPECT_EQ(during, 0) << "allocations during 800 export calls";
    const long probe = gAllocations;
    std::free(std::malloc(16));
    EXPECT_EQ(gAllocations - probe, 1) << "the allocation counter itself works";
#else
    GTEST_SKIP() << "allocation counting needs glibc and no sanitizer runtime";
#endif
}

}  // namespace
}  // namespace calcframe_test
