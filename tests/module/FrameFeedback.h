#pragma once

#include <functional>
#include <vector>

// What one draw left in GL feedback mode: points and polygons in window
// coordinates with their colours, in drawing order.
struct FedVertex {
    float x, y;
    float r, g, b, a;
};

struct FedPrimitive {
    bool polygon;  // else a point
    std::vector<FedVertex> vertices;
};

std::vector<FedPrimitive> recordFrame(const std::function<void()>& draw);
