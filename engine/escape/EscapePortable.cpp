// SPDX-License-Identifier: MIT
#include "EscapeChunks.h"
#include "PortableLanes.h"

namespace {

// Four lanes as four plain floats, fused by std::fma: the path for machines
// without a vector unit that we know. One chunk (four groups of four) at a
// time: std::fma is a library call here, so there is no pipeline to keep
// full.
struct PortableEscapeLanes : PortableLanes {
    static constexpr int kLanes = 4;
    static V loadAligned(const float* p) { return V{{p[0], p[1], p[2], p[3]}}; }
    static void storeAligned(float* p, V a)
    {
        for (int l = 0; l < 4; ++l)
            p[l] = a[l];
    }
    static V square(V a) { return fmadd(a, a, splat(0.0f)); }
    static V insert(V v, int lane, float f)
    {
        v[lane] = f;
        return v;
    }
    static std::uint32_t greaterMask(V a, V b)
    {
        return std::uint32_t{a[0] > b[0]} | std::uint32_t{a[1] > b[1]} << 1 |
               std::uint32_t{a[2] > b[2]} << 2 | std::uint32_t{a[3] > b[3]} << 3;
    }

    using Mask = std::uint32_t;  // bit l for lane l
    struct VI {
        std::uint32_t lane[4];
    };
    static Mask maskOfBits(std::uint32_t bits) { return bits & 0xFu; }
    static std::uint32_t bitsOf(Mask m) { return m; }
    static bool none(Mask m) { return m == 0; }
    static Mask andNot(Mask a, Mask b) { return a & ~b; }
    static Mask stillWithin(V a, V b, Mask m) { return m & ~greaterMask(a, b); }
    static VI splatCount(std::uint32_t n) { return VI{{n, n, n, n}}; }
    static VI insertCount(VI v, int lane, std::uint32_t n)
    {
        v.lane[lane] = n;
        return v;
    }
    static VI recordWhere(VI old, Mask m, VI now)
    {
        for (int l = 0; l < 4; ++l)
            if (m & (1u << l))
                old.lane[l] = now.lane[l];
        return old;
    }
    static void storeCounts(std::uint32_t* out, Mask m, VI recorded, std::uint32_t base)
    {
        for (int l = 0; l < 4; ++l)
            if (m & (1u << l))
                out[l] = recorded.lane[l] - base;
    }
};

void runPortable(const EscapeBatch& batch) { EscapeRunner<PortableEscapeLanes, 1, 4>::run(batch); }

}  // namespace

const EscapePath& portableEscapePath()
{
    static constexpr EscapePath path{"portable", runPortable};
    return path;
}
