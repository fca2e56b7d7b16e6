// SPDX-License-Identifier: MIT
#include "FpsOverlay.h"

#include "TesmoraView.h"

#include <QFontDatabase>
#include <QPainter>

#include <GL/gl.h>

#include <time.h>

namespace {

std::chrono::nanoseconds processCpuTime()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

// Clear of the corner's edges, like the hacks' own figures.
constexpr int kMargin = 4;
constexpr int kPadding = 3;

}  // namespace

void FpsOverlay::drawOver(TesmoraView& view) { drawOver(view, Clock::now(), processCpuTime()); }

void FpsOverlay::drawOver(TesmoraView& view, Clock::time_point now, std::chrono::nanoseconds cpu)
{
    count(now, cpu);
    if (box_.isNull())
        return;
    // The view's projection maps one unit to one pixel from the lower-left
    // corner; blending leaves an opaque box as it is.
    glRasterPos2i(kMargin, kMargin);
    glDrawPixels(box_.width(), box_.height(), GL_RGBA, GL_UNSIGNED_BYTE, box_.constBits());
    glFlush();
    view._glview->addDamage(Rect{Point{kMargin, kMargin}, Size{static_cast<float>(box_.width()), static_cast<float>(box_.height())}});
    view._glview->frameFlushed();
}

void FpsOverlay::count(Clock::time_point now, std::chrono::nanoseconds cpu)
{
    if (!started_) {
        started_ = true;
        since_ = now;
        cpuSince_ = cpu;
        frames_ = 0;
        return;
    }
    ++frames_;
    const std::chrono::duration<double> wall = now - since_;
    if (wall.count() < 1.0)
        return;
    // CPU time of every thread of the program (llvmpipe draws on several)
    // over the wall time: 100% is one core busy.
    const double load = std::chrono::duration<double>(cpu - cpuSince_).count() / wall.count() * 100.0;
    text_ = QStringLiteral("%1 FPS\nCPU %2%").arg(frames_ / wall.count(), 0, 'f', 1).arg(load, 0, 'f', 1);
    since_ = now;
    cpuSince_ = cpu;
    frames_ = 0;
    render();
}

void FpsOverlay::render()
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics metrics(font);
    const QRect textBox = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, text_);
    QImage image(textBox.size().grownBy(QMargins(kPadding, kPadding, kPadding, kPadding)), QImage::Format_RGBA8888);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect().marginsRemoved(QMargins(kPadding, kPadding, kPadding, kPadding)),
                     Qt::AlignLeft | Qt::AlignTop, text_);
    painter.end();
    box_ = image.mirrored();
}
