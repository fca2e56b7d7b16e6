// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWindow;
class TesmoraView;

// Runs views on the desktop: each view draws on its own GL window, the host
// sends every running view a frame every animation interval, stops a view
// while its window is not exposed and starts it again (cleared) when it is.
class ViewHost : public QObject {
public:
    enum class Kind {
        Window,      // a window: s or the context menu opens the settings, Esc or q ends
        Fullscreen,  // the first key, click or mouse movement ends the program
        Embedded,    // inside a window of another program; input is not ours
    };

    struct Slot {
        std::unique_ptr<TesmoraView> view;
        QWindow* window = nullptr;
    };

    explicit ViewHost(Kind kind);
    ~ViewHost() override;

    // A view on a new GL window of the given size, a child of `parent` when
    // given. Null window when no GL context could be had.
    Slot& addView(QWindow* parent, QSize size, bool isPreview);
    const std::vector<std::unique_ptr<Slot>>& views() const { return slots_; }

    // Starts the frame timer at the views' animation interval.
    void start();
    // One frame for every running view; what the timer calls.
    void stepAll();
    // After this many frames the program ends (status 0).
    void setFrameLimit(std::optional<std::uint32_t> frames) { frameLimit_ = frames; }
    // Called before each frame; a false answer ends the program.
    void setBeforeFrame(std::function<bool()> check) { beforeFrame_ = std::move(check); }
    std::uint32_t framesStepped() const { return framesStepped_; }
    // How the host ends the program; QCoreApplication::exit unless replaced.
    void setQuit(std::function<void(int)> quit) { quit_ = std::move(quit); }

    // Opens the view's settings sheet modally; frames go on meanwhile.
    // False (with one line on stderr) when the sheet could not be loaded.
    bool openSettings(TesmoraView& view);

    // Follows a size given from outside (a foreign parent window).
    void resizeView(Slot& slot, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Slot* slotOf(QObject* window);
    void showContextMenu(Slot& slot, QPointF globalPosition);
    void exposedChanged(Slot& slot);

    Kind kind_;
    std::vector<std::unique_ptr<Slot>> slots_;
    QTimer timer_;
    std::optional<std::uint32_t> frameLimit_;
    std::function<bool()> beforeFrame_;
    std::function<void(int)> quit_ = [](int status) { QCoreApplication::exit(status); };
    std::uint32_t framesStepped_ = 0;
    std::optional<QPointF> firstMousePosition_;
};
