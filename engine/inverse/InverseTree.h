// SPDX-License-Identifier: MIT
#pragma once

#include "Float4.h"
#include "InverseTreePath.h"
#include "PixelPoint.h"

#include <cstdint>
#include <memory>

// The preimage tree of a frame, computed level by level with the lanes of an
// InverseTreePath and handed out as pixel points in the order the
// depth-first definitions draw them: each node before its two subtrees, the
// subtree of the step before that of its negation, and a four-lane node's
// lanes in lane order. Holds its working arrays, allocated once.
class InverseTree {
public:
    // 13 levels of one point, 2^13 - 1 = 8191 points.
    static constexpr std::uint32_t kScalarDepth = 12;
    // 11 levels of four points, 4 x (2^11 - 1) = 8188 points.
    static constexpr std::uint32_t kFourLaneDepth = 10;
    // Both trees, laid out by level (grow), fill this many entries.
    static constexpr std::uint32_t kEntries = 8192;
    static constexpr std::uint32_t kScalarPoints = kEntries - 1;
    static constexpr std::uint32_t kFourLanePoints = kEntries - 4;

    InverseTree();

    // The scalar tree of the root (x, y) for c + i ci: kScalarPoints points
    // into out.
    void scalarPoints(float x, float y, float c, float ci, const PixelWindow& window, const InverseTreePath& path,
                      PixelPoint* out);
    // The four-lane tree of the root's lanes (z, zi): kFourLanePoints points
    // into out.
    void fourLanePoints(const Float4& z, const Float4& zi, float c, float ci, const PixelWindow& window,
                        const InverseTreePath& path, PixelPoint* out);

private:
    // Levels 1 to depth from the root, laid out by level: with p points a
    // node, level d occupies entries p x 2^d up to p x 2^(d+1) (entries
    // below p are unused), and level d + 1 is the path's next level of
    // level d.
    void grow(InverseTreePath::Level level, float c, float ci, std::uint32_t pointsPerNode, std::uint32_t depth);

    struct alignas(64) Arrays {
        float x[kEntries];
        float y[kEntries];
        std::int32_t column[kEntries];
        std::int32_t row[kEntries];
    };
    std::unique_ptr<Arrays> arrays_;
};
