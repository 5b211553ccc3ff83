// The plug-in inside a host's process: it keeps the host's rounding mode and errno, and never allocates.
#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#if defined(_WIN32)
#include <float.h>
#endif
#if !defined(__GLIBC__)
#include <xmmintrin.h>

#include <cstdint>
#endif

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

// Floating-point exceptions unmasked, as some Windows hosts run: no input traps (a trap would end this
// process with SIGFPE), and the host's environment, status flags included, is as it was after each call.
class UnmaskedExceptions {
public:
    UnmaskedExceptions() {
        std::fegetenv(&saved_);
        std::feclearexcept(FE_ALL_EXCEPT);
#if defined(_WIN32)
        unsigned int unused = 0;
        _controlfp_s(&unused, _MCW_EM & ~(_EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW), _MCW_EM);
#else
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
    }
    ~UnmaskedExceptions() { std::fesetenv(&saved_); }
    UnmaskedExceptions(const UnmaskedExceptions&) = delete;
    UnmaskedExceptions& operator=(const UnmaskedExceptions&) = delete;

private:
    std::fenv_t saved_{};
};

// The environment as a caller sees it: with glibc the whole fenv_t (its runtime never uses the x87
// unit, so nothing in it moves); elsewhere the SSE register and the x87 control word, since a runtime
// whose atan2 runs on the x87 unit (MinGW's) updates that unit's instruction pointers and, in its
// masked state, its status flags, as any call of that atan2 by the host would.
std::vector<unsigned char> EnvironmentBytes() {
#if defined(__GLIBC__)
    std::fenv_t env{};
    std::fegetenv(&env);
    std::vector<unsigned char> bytes(sizeof env);
    std::memcpy(bytes.data(), &env, sizeof env);
    return bytes;
#else
    const unsigned csr = _mm_getcsr();
    std::uint16_t cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    std::vector<unsigned char> bytes(sizeof csr + sizeof cw);
    std::memcpy(bytes.data(), &csr, sizeof csr);
    std::memcpy(bytes.data() + sizeof csr, &cw, sizeof cw);
    return bytes;
#endif
}

TEST(HostEnvironment, UnmaskedExceptionsNeverTrapAndAreLeftAsTheHostSetThem) {
    const auto& p = Plugin();
    const double odd[] = {kNaN, -kNaN, kInf, -kInf, DBL_MAX, -DBL_MAX, 1e308, DBL_MIN, 4.9e-324, 0.0, -0.0, 0.3};
    const UnmaskedExceptions unmasked;
    const std::vector<unsigned char> before = EnvironmentBytes();
    int calls = 0;
    for (const double a : odd) {
        for (const double b : odd) {
            const YxyTriple sample = {50, a, b};
            const ColorData data = {3, &sample};
            const XyzTriple whites[] = {{a, b, 1.0}, {a, a, a}, {1.0, b, a}};
            DominantResult r{};
            for (const XyzTriple& w : whites) {
                for (const int observer : {1, 2}) {
                    p.absolute(observer, 1, &data, nullptr, &w, &r);
                    p.absolute(observer, 0, &data, nullptr, &w, &r);
                    const double input[2] = {a, b};
                    double point[2];
                    p.invert(observer, 0, input, point);
                    calls += 3;
                }
            }
            const DominantResult x = {a, b, a}, y = {b, a, b};
            p.difference(&x, &y, &r);
            ++calls;
            ASSERT_EQ(EnvironmentBytes(), before) << "after the calls with " << a << ", " << b;
        }
    }
    EXPECT_GT(calls, 1000);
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
