// SPDX-License-Identifier: MIT
#include "InverseTree.h"

#include "CpuFeatures.h"

#include <array>

InverseTreePaths availableInverseTreePaths()
{
    InverseTreePaths paths{{&portableInverseTreePath(), nullptr, nullptr}, 1};
#if defined(__x86_64__)
    if (cpu::hasAvx2Fma())
        paths.all[paths.count++] = &avx2InverseTreePath();
    if (cpu::hasAvx512())
        paths.all[paths.count++] = &avx512InverseTreePath();
#elif defined(__aarch64__)
    paths.all[paths.count++] = &neonInverseTreePath();
#endif
    return paths;
}

const InverseTreePath& bestInverseTreePath()
{
    static const InverseTreePath& best = []() -> const InverseTreePath& {
        const InverseTreePaths paths = availableInverseTreePaths();
        return *paths.all[paths.count - 1];
    }();
    return best;
}

namespace {

// node[p]: the node that comes p-th in the depth-first drawing order of a
// tree Depth levels down, numbered as grow lays them out (level d, index j
// is node 2^d + j). Found by walking the tree in that order: a node, then
// its step's subtree (same index one level down), then its negation's
// (index + 2^d).
template <std::uint32_t Depth>
constexpr std::array<std::uint16_t, (2u << Depth) - 1> drawingOrder()
{
    struct Node {
        std::uint32_t level;
        std::uint32_t index;
    };
    std::array<std::uint16_t, (2u << Depth) - 1> node{};
    Node pending[Depth + 2]{};
    int top = 0;
    std::size_t next = 0;
    pending[top++] = Node{0, 0};
    while (top > 0) {
        const Node n = pending[--top];
        node[next++] = static_cast<std::uint16_t>((1u << n.level) + n.index);
        if (n.level < Depth) {
            pending[top++] = Node{n.level + 1, n.index + (1u << n.level)};
            pending[top++] = Node{n.level + 1, n.index};
        }
    }
    return node;
}

constexpr auto kScalarOrder = drawingOrder<InverseTree::kScalarDepth>();
constexpr auto kFourLaneOrder = drawingOrder<InverseTree::kFourLaneDepth>();

// The points of the nodes (pointsPerNode of them from entry pointsPerNode x
// node) in drawing order. Written in order and read where they lie: the
// reads of a level-ordered tree are scattered over its 64 KiB of pixels, and
// scattered loads overlap where scattered stores would queue.
template <std::uint32_t PointsPerNode, std::size_t Nodes>
void inDrawingOrder(const std::array<std::uint16_t, Nodes>& order, const std::int32_t* column,
                    const std::int32_t* row, PixelPoint* out)
{
    for (const std::uint16_t node : order) {
        for (std::uint32_t lane = 0; lane < PointsPerNode; ++lane)
            *out++ = PixelPoint{column[PointsPerNode * node + lane], row[PointsPerNode * node + lane]};
    }
}

}  // namespace

InverseTree::InverseTree() : arrays_(std::make_unique<Arrays>()) {}

void InverseTree::grow(InverseTreePath::Level level, float c, float ci, std::uint32_t pointsPerNode,
                       std::uint32_t depth)
{
    Arrays& a = *arrays_;
    for (std::uint32_t d = 0; d < depth; ++d) {
        const std::uint32_t n = pointsPerNode << d;
        level(c, ci, a.x + n, a.y + n, n, a.x + 2 * n, a.y + 2 * n);
    }
}

void InverseTree::scalarPoints(float x, float y, float c, float ci, const PixelWindow& window,
                               const InverseTreePath& path, PixelPoint* out)
{
    Arrays& a = *arrays_;
    a.x[1] = x;
    a.y[1] = y;
    grow(path.scalarLevel, c, ci, 1, kScalarDepth);
    path.pixels(a.x, a.y, kEntries, window, a.column, a.row);
    inDrawingOrder<1>(kScalarOrder, a.column, a.row, out);
}

void InverseTree::fourLanePoints(const Float4& z, const Float4& zi, float c, float ci, const PixelWindow& window,
                                 const InverseTreePath& path, PixelPoint* out)
{
    Arrays& a = *arrays_;
    for (int lane = 0; lane < 4; ++lane) {
        a.x[4 + lane] = z[lane];
        a.y[4 + lane] = zi[lane];
    }
    grow(path.fourLaneLevel, c, ci, 4, kFourLaneDepth);
    path.pixels(a.x, a.y, kEntries, window, a.column, a.row);
    inDrawingOrder<4>(kFourLaneOrder, a.column, a.row, out);
}
