// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

#include <chrono>
#include <ctime>

class TesmoraView;

// The frames per second of a view and the CPU load of the program, drawn in
// the view's lower-left corner after each of its frames, as xscreensaver's
// hacks do with -fps. The figures are those of the last whole second: the
// first appear one second after the first frame.
class FpsOverlay {
public:
    using Clock = std::chrono::steady_clock;

    // Counts the view's frame and draws the figures over its picture, on an
    // opaque box (the picture persists: text drawn on it would stay), and
    // shows the box (the surface shows only what it is told changed).
    // Called right after the view's frame, with its GL context still
    // current.
    void drawOver(TesmoraView& view);

    // The same at a given time and CPU time of the process (tests).
    void drawOver(TesmoraView& view, Clock::time_point now, std::chrono::nanoseconds cpu);

    // What is shown, "45.0 FPS\nCPU 3.2%"; empty before the first second.
    const QString& text() const { return text_; }
    // The box in view pixels, from the lower-left corner; empty when none.
    QSize boxSize() const { return box_.size(); }

private:
    void count(Clock::time_point now, std::chrono::nanoseconds cpu);
    void render();

    bool started_ = false;
    Clock::time_point since_;
    std::chrono::nanoseconds cpuSince_{};
    unsigned frames_ = 0;
    QString text_;
    QImage box_;  // the text on black, bottom row first as glDrawPixels takes it
};
