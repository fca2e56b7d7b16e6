// SPDX-License-Identifier: MIT
#pragma once

#include "GLChildSurface.h"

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

class FpsOverlay;
class QWidget;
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
        Slot();
        ~Slot();
        std::unique_ptr<TesmoraView> view;
        QWindow* window = nullptr;
        std::unique_ptr<FpsOverlay> fps;  // once showFps(true)
    };

    // How a settings sheet ended.
    enum class SettingsOutcome {
        NoSheet,    // the sheet could not be loaded (said on screen)
        Cancelled,  // Cancel, Escape or the window closed
        Saved,      // OK, and the store took the settings
        NotSaved,   // OK, but the store could not be written (said on screen)
    };

    explicit ViewHost(Kind kind, PictureRenderer renderer = PictureRenderer::Auto);
    ~ViewHost() override;

    // A view on a new window of the given size, a child of `parent` when
    // given. Null window when the GL was asked for and could not be had.
    Slot& addView(QWindow* parent, QSize size, bool isPreview);
    const std::vector<std::unique_ptr<Slot>>& views() const { return slots_; }

    // Starts the frame timer at the views' animation interval, or at the
    // delay set here (none: the views' own).
    void start();
    void setDelay(std::optional<std::uint32_t> microseconds) { delayMicroseconds_ = microseconds; }
    // The timer's interval in milliseconds, once started.
    int frameInterval() const { return timer_.interval(); }
    // Frames per second and CPU load drawn over every view after its frame.
    void showFps(bool show) { showFps_ = show; }
    // The pointer over a view sets its c (--mouse); not in full screen,
    // where a movement ends the run.
    void followPointer(bool follow) { followPointer_ = follow; }
    // One frame for every running view; what the timer calls.
    void stepAll();
    // After this many frames the program ends (status 0).
    void setFrameLimit(std::optional<std::uint32_t> frames) { frameLimit_ = frames; }
    // Called before each frame; a false answer ends the program.
    void setBeforeFrame(std::function<bool()> check) { beforeFrame_ = std::move(check); }
    std::uint32_t framesStepped() const { return framesStepped_; }
    // How the host ends the program; QCoreApplication::exit unless replaced.
    void setQuit(std::function<void(int)> quit) { quit_ = std::move(quit); }

    // Opens the settings sheet of the slot's view modally, centred over its
    // window; frames go on meanwhile. A sheet that cannot be loaded or
    // settings that cannot be saved are said in a message box, and in one
    // line on stderr.
    SettingsOutcome openSettings(Slot& slot);
    // The settings sheet as the program's purpose (--configure): the exit
    // status, 0 once OK saved the settings, else 1.
    int configure(Slot& slot);

    // Follows a size given from outside (a foreign parent window).
    void resizeView(Slot& slot, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Slot* slotOf(QObject* window);
    // A modal message about the slot's view, over its window.
    void tell(Slot& slot, const QString& text);
    void showContextMenu(Slot& slot, QPointF globalPosition);
    void exposedChanged(Slot& slot);

    Kind kind_;
    PictureRenderer renderer_;
    std::vector<std::unique_ptr<Slot>> slots_;
    QTimer timer_;
    std::optional<std::uint32_t> frameLimit_;
    std::function<bool()> beforeFrame_;
    std::function<void(int)> quit_ = [](int status) { QCoreApplication::exit(status); };
    std::uint32_t framesStepped_ = 0;
    std::optional<std::uint32_t> delayMicroseconds_;
    bool showFps_ = false;
    bool followPointer_ = false;
    // Full screen: where the pointer was at the start, once known.
    std::optional<QPointF> pointerAtStart_;
};
