// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

#include <chrono>
#include <ctime>

class TesmoraView;

// The frames per second of a view and the CPU load of the program, shown in
// the view's lower-left corner over its picture, as xscreensaver's hacks do
// with -fps. The figures are those of the last whole second: the first
// appear one second after the first frame.
class FpsOverlay {
public:
    using Clock = std::chrono::steady_clock;

    // Counts a frame of the view and puts the figures over its picture, on
    // an opaque box that the surface shows whole with every frame and never
    // draws into the picture, in the view's device pixels. Called before
    // each of the view's frames.
    void drawOver(TesmoraView& view);

    // The same at a given time and CPU time of the process (tests).
    void drawOver(TesmoraView& view, Clock::time_point now, std::chrono::nanoseconds cpu);

    // What is shown, "45.0 FPS\nCPU 3.2%"; empty before the first second.
    const QString& text() const { return text_; }
    // The box in view units; empty when none.
    QSize boxSize() const { return box_.isNull() ? QSize() : box_.deviceIndependentSize().toSize(); }

private:
    // Whether the figures are new.
    bool count(Clock::time_point now, std::chrono::nanoseconds cpu);
    void render(double ratio);

    bool started_ = false;
    Clock::time_point since_;
    std::chrono::nanoseconds cpuSince_{};
    unsigned frames_ = 0;
    QString text_;
    QImage box_;  // the text on black, in device pixels
    double ratio_ = 1.0;
};
