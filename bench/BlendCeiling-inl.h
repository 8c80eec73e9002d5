// The memory ceiling of the compositing benchmark, compiled once per
// instruction set like the engine's span routines, so that both run the same
// set at run time: every destination pixel read, changed (xor with the
// source) and written.
//
// Included through Highway's foreach_target; no include guard of its own.

#if defined(CORVENNA_BENCH_BLEND_CEILING_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CORVENNA_BENCH_BLEND_CEILING_INL_H_
#undef CORVENNA_BENCH_BLEND_CEILING_INL_H_
#else
#define CORVENNA_BENCH_BLEND_CEILING_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace bench_ceiling {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void XorInto(const uint32_t* source, uint32_t* dest, size_t count)
{
    const hn::ScalableTag<uint32_t> d;
    const size_t n = hn::Lanes(d);
    size_t i = 0;
    for (; i + n <= count; i += n)
        hn::StoreU(hn::Xor(hn::LoadU(d, dest + i), hn::LoadU(d, source + i)), d, dest + i);
    for (; i < count; ++i)
        dest[i] ^= source[i];
}

}  // namespace HWY_NAMESPACE
}  // namespace bench_ceiling
HWY_AFTER_NAMESPACE();

#endif
