// SPDX-License-Identifier: MIT
#pragma once

#include "Colorizer.h"
#include "FreeDeleter.h"
#include "Float4.h"
#include "Geometry.h"
#include "InverseTree.h"
#include "PixelPoint.h"
#include "PointSieve.h"

#include <cstdint>
#include <memory>
#include <span>

class Canvas2D;

// An image from an escape-time renderer: w x h words, row-major, allocated
// with malloc and owned by the caller.
using PixelImage = std::unique_ptr<std::uint32_t[], FreeDeleter>;

// The Julia-set engine: the plane window, the parameter c, the trail ring of
// recently drawn pixels, and the renderers (inverse iteration, escape time).
//
// Every renderer draws into the GL context that is current when it is called.
//
// Inverse iteration comes in two forms that draw the same points in the same
// order, in the same colour, and record them in the ring alike:
//  - the array renderers (inverseJuliaArrayfrWithSize, scalar;
//    inverseJuliaArrayvfrWithSize, four-lane) compute a frame's tree level by
//    level with the widest lanes the CPU has, into an array in drawing
//    order, and draw it with one glDrawArrays; their erase pass is one
//    glDrawArrays too. This is what juliaInvWithSize uses.
//  - the reference renderers (inverseJuliafrWithSize with applyfWithZ,
//    inverseJuliavfrWithSize with applyvfrWithZ) walk the tree depth first
//    and send every point with glVertex2i in a glBegin/glEnd batch, erase
//    pass included. They are the definition the array renderers are checked
//    against; set referenceDrawing to make juliaInvWithSize use them.
// With opaqueSquarePoints the array renderers send the GL only what a
// PointSieve leaves of both passes: the same picture from a tenth of the
// points.
// The array draws leave the GL as the reference leaves it: the vertex array
// client state disabled, no buffer bound by the engine, and the frame
// colour current. They expect no buffer object bound to GL_ARRAY_BUFFER
// (their vertices come from client memory).
class Julia {
public:
    // One frame's worth of ring slots: the erase pass paints this many.
    static constexpr std::uint32_t kSlotsPerFrame = 8192;

    Julia() { init(); }
    Julia(const Julia&) = delete;
    Julia& operator=(const Julia&) = delete;

    std::uint32_t maxIter = 0;
    bool antiAlias = false;
    bool useAltivec = false;
    float xW = 0;
    float yW = 0;
    float xUL = 0;
    float yUL = 0;
    float c = 0;
    float ci = 0;
    std::unique_ptr<Colorizer> colorizer;
    std::uint32_t pt = 0;
    std::uint32_t ptbufMax = 0;
    std::uint32_t trailLength = 0;
    std::unique_ptr<std::uint32_t[], FreeDeleter> xptbuf;
    std::unique_ptr<std::uint32_t[], FreeDeleter> yptbuf;
    // juliaInvWithSize draws through the reference renderers instead of the
    // array ones.
    bool referenceDrawing = false;
    // The GL draws each point as an opaque square that depends only on its
    // vertex (plain points, without blending or with an alpha of 1): the
    // array renderers may leave out a point drawn again over the same
    // pixels (PointSieve.h). The reference renderers draw every point.
    bool opaqueSquarePoints = false;
    // The array renderers send their points to the GL. Off, they only
    // compute them (and sift them with opaqueSquarePoints) for a caller
    // that draws them itself; no GL call is made.
    bool drawsWithGL = true;

    void init();
    void fullSet();
    // A ring of length x 8192 zeroed slots, or none at all when that many
    // slots do not fit 32 bits or cannot be allocated.
    void initTrailsWithLength(std::uint32_t length);
    void freeTrails();
    void juliaAtPointWithReal(float re, float im);
    void setColorizer(std::unique_ptr<Colorizer> newColorizer);
    void toggleLightBlur();

    using PixelPoint = ::PixelPoint;
    // The points the last inverse-iteration frame drew, in the order drawn;
    // empty when its burn-in found no orbit.
    std::span<const PixelPoint> framePoints() const { return {framePoints_.get(), framePointCount_}; }
    // The points the last inverse-iteration frame's erase pass painted black,
    // in the order painted: the ring's oldest kSlotsPerFrame slots as they
    // were before the frame recorded its own points. Empty when that frame
    // held no ring. Slots never written hold the pixel (0, 0).
    std::span<const PixelPoint> erasedPoints() const { return {erasedPoints_.get(), erasedPointCount_}; }
    // What of those the last frame sent to the GL: all of them, or what the
    // sieve left. They touch the same pixels as the whole lists.
    std::span<const PixelPoint> sentFramePoints() const { return sifted_ ? sieve_.drawn() : framePoints(); }
    std::span<const PixelPoint> sentErasedPoints() const { return sifted_ ? sieve_.erased() : erasedPoints(); }

    // Inverse iteration (the animation).
    void juliaInvWithSize(Size size, std::uint32_t frameNum);
    void inverseJuliafrWithSize(Size size, std::uint32_t frameNum);
    void applyfWithZ(float z, float zi, float dx, float dy, std::uint32_t depth);
    void inverseJuliavfrWithSize(Size size, std::uint32_t frameNum);
    void applyvfrWithZ(Float4 z, Float4 zi, float dx, float dy, std::uint32_t depth);
    void inverseJuliafWithSize(Size size, std::uint32_t frameNum, Canvas2D& canvas);
    // The array renderers, computing with the given path's lanes
    // (bestInverseTreePath() for the animation).
    void inverseJuliaArrayfrWithSize(Size size, std::uint32_t frameNum, const InverseTreePath& path);
    void inverseJuliaArrayvfrWithSize(Size size, std::uint32_t frameNum, const InverseTreePath& path);

    // Escape time (images for the caller; the animation does not use them).
    PixelImage juliaWithSize(Size size, std::uint32_t frameNum);
    PixelImage juliaSolidGuessingWithSize(Size size, std::uint32_t frameNum);
    PixelImage juliaScanLineWithSize(Size size, std::uint32_t frameNum);

    // The frame colour: the frame number through the palette, each byte / 256.
    struct Rgb {
        float red, green, blue;
    };
    Rgb frameColor(std::uint32_t frameNum) const;
    // The frame colour as the palette gives it: red in bits 31-24, green in
    // 23-16, blue in 15-8.
    std::uint32_t frameColorWord(std::uint32_t frameNum) const;

    // Pixel of a plane point for pixel sizes dx, dy: truncated toward zero,
    // INT32_MIN for NaN and anything beyond the int32 range.
    std::int32_t columnOf(float x, float dx) const;
    std::int32_t rowOf(float y, float dy) const;

    void recordPoint(std::int32_t column, std::int32_t row)
    {
        xptbuf[pt] = static_cast<std::uint32_t>(column);
        yptbuf[pt] = static_cast<std::uint32_t>(row);
        if (++pt == ptbufMax)
            pt = 0;
    }
    // recordPoint for each of points, in order.
    void recordPoints(std::span<const PixelPoint> points);
    // Paints the ring's oldest kSlotsPerFrame slots black, oldest first,
    // point by point in a glBegin/glEnd batch; they become erasedPoints().
    // (The array renderers paint them with one glDrawArrays, once the
    // frame's points are known.)
    void erasePass();

private:
    struct FrameStart {
        float dx;
        float dy;
        std::uint32_t branchBits;
        Rgb color;
    };
    // What every inverse-iteration frame does before its burn-in: pixel size,
    // branch word, frame colour, erase pass, the frame colour made current.
    // With arrays it only gathers the erased points: drawArrayFrame draws
    // both passes once the frame's points are known.
    FrameStart startFrame(Size size, std::uint32_t frameNum, bool withArrays);
    void drawArrayFrame(Size size, Rgb color);
    bool scalarBurnIn(std::uint32_t branchBits, float* x, float* y);
    void gatherErasedPoints();

    std::unique_ptr<PixelPoint[]> framePoints_ = std::make_unique<PixelPoint[]>(kSlotsPerFrame);
    std::uint32_t framePointCount_ = 0;
    std::unique_ptr<PixelPoint[]> erasedPoints_ = std::make_unique<PixelPoint[]>(kSlotsPerFrame);
    std::uint32_t erasedPointCount_ = 0;
    PointSieve sieve_;
    bool sifted_ = false;
    InverseTree tree_;
};

// 1 when this machine has a four-lane float unit with fused multiply-add that
// the engine's code can use, else 0.
int IsAltiVecAvailable();

// The probe's decision, from a query that fills in the vector-unit answer and
// returns 0 on success: a failed query and an answer of 0 both mean none.
int vectorUnitFromQuery(int (*query)(int* answer));
