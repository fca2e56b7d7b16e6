// SPDX-License-Identifier: MIT
#include "FpsOverlay.h"

#include "TesmoraView.h"

#include <QFontDatabase>
#include <QPainter>

#include <cmath>

#include <time.h>

namespace {

// Adds the seconds and nanoseconds of the CPU time used by all of the process's threads, so that
// count can divide the change over a second by the wall time that passed.
std::chrono::nanoseconds processCpuTime()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

// Clear of the corner's edges, like the hacks' own figures.
constexpr int kMargin = 4;
// The space, in view units, between the text and each edge of the black box; render scales it by
// the pixel ratio along with the text.
constexpr int kPadding = 3;

}  // namespace

// The live entry point: it reads the steady clock and the process CPU time, then hands both to the
// overload that tests call with values of their own.
void FpsOverlay::drawOver(TesmoraView& view) { drawOver(view, Clock::now(), processCpuTime()); }

void FpsOverlay::drawOver(TesmoraView& view, Clock::time_point now, std::chrono::nanoseconds cpu)
{
    GLChildSurface& surface = *view._glview;
    const double ratio = surface.pixelRatio();
    // Redraws the box when a second's new figures are out, or when the surface's pixel ratio has
    // changed since the last box and there is text to show; before the first second the text is
    // empty and nothing is drawn.
    if (count(now, cpu) || (ratio != ratio_ && !text_.isEmpty()))
        render(ratio);
    if (box_.isNull())
        return;
    // Example: at ratio 2 the margin of 4 becomes 8 device pixels, so the box's top edge lies at
    // pixelHeight − 8 − its height, 8 pixels in from the left.
    const int margin = static_cast<int>(std::lround(kMargin * ratio));
    surface.setOverlay(GLChildSurface::kHostOverlay, box_,
                       QPoint(margin, surface.pixelHeight() - margin - box_.height()));
}

bool FpsOverlay::count(Clock::time_point now, std::chrono::nanoseconds cpu)
{
    // The first call only sets the baseline and is not counted, so frames_ counts the frames drawn
    // after it.
    if (!started_) {
        started_ = true;
        since_ = now;
        cpuSince_ = cpu;
        frames_ = 0;
        return false;
    }
    ++frames_;
    const std::chrono::duration<double> wall = now - since_;
    // Frames keep adding up until a whole second has passed. Example: 46 frames over 1.02 s gives
    // 45.1 FPS, and 2.04 s of CPU over those 1.02 s gives 200.0%.
    if (wall.count() < 1.0)
        return false;
    // CPU time of every thread of the program (llvmpipe draws on several)
    // over the wall time: 100% is one core busy.
    const double load = std::chrono::duration<double>(cpu - cpuSince_).count() / wall.count() * 100.0;
    text_ = QStringLiteral("%1 FPS\nCPU %2%").arg(frames_ / wall.count(), 0, 'f', 1).arg(load, 0, 'f', 1);
    // The next period starts at this frame, so each figure covers only its own second.
    since_ = now;
    cpuSince_ = cpu;
    frames_ = 0;
    return true;
}

void FpsOverlay::render(double ratio)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics metrics(font);
    // The 1000×1000 rectangle is only a limit for measuring the two lines; the box takes the size
    // the text actually needs.
    const QRect textBox = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, text_);
    // Drawn at the device's own resolution: sharp on a scaled screen.
    const QSize units = textBox.size().grownBy(QMargins(kPadding, kPadding, kPadding, kPadding));
    // The image is sized in device pixels, so 60×30 units at ratio 1.5 give 90×45. The device
    // pixel ratio lets the painter keep working in view units.
    QImage image(QSizeF(units * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), units).marginsRemoved(QMargins(kPadding, kPadding, kPadding, kPadding)),
                     Qt::AlignLeft | Qt::AlignTop, text_);
    painter.end();
    box_ = image;
    // Keeps the ratio the box was drawn at, so that drawOver can notice when the screen's ratio
    // changes.
    ratio_ = ratio;
}
