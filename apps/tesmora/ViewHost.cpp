// SPDX-License-Identifier: MIT
#include "ViewHost.h"

#include "FpsOverlay.h"
#include "QtChildSurface.h"
#include "TesmoraView.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

#include <cmath>
#include <cstdio>

namespace {

// A hand resting on the mouse moves it a little; only a real movement ends
// a full-screen run.
constexpr double kMouseSlack = 3.0;

Size sizeOf(QSize size) { return Size{static_cast<float>(size.width()), static_cast<float>(size.height())}; }

// A dialog is placed over the middle of the view it is about: the view may
// be on any screen, and no window manager may be there to place it.
void centreOver(QWidget& dialog, QWindow* window)
{
    if (!window)
        return;
    dialog.adjustSize();
    const QPoint middle = window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2));
    dialog.move(middle - QPoint(dialog.width() / 2, dialog.height() / 2));
    dialog.winId();
    if (QWindow* handle = dialog.windowHandle())
        handle->setTransientParent(window);
}

}  // namespace

ViewHost::Slot::Slot() = default;
ViewHost::Slot::~Slot() = default;

ViewHost::ViewHost(Kind kind, PictureRenderer renderer) : kind_(kind), renderer_(renderer)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { stepAll(); });
}

ViewHost::~ViewHost()
{
    timer_.stop();
    for (auto& slot : slots_)
        if (slot->window)
            slot->window->removeEventFilter(this);
}

ViewHost::Slot& ViewHost::addView(QWindow* parent, QSize size, bool isPreview)
{
    auto slot = std::make_unique<Slot>();
    QtChildSurface* made = nullptr;
    GLSurfaceFactory factory = [&](const GLPixelFormat& format) -> std::unique_ptr<GLChildSurface> {
        auto surface = std::make_unique<QtChildSurface>(format, parent, renderer_);
        made = surface.get();
        return surface;
    };
    slot->view = std::make_unique<TesmoraView>(Rect{Point{}, sizeOf(size)}, isPreview, factory);
    // A movement is measured from where the pointer was when the screens
    // went dark, so that the first one ends the run however it comes. X11
    // tells that position at once; a Wayland compositor only with the
    // pointer's entry into a window, taken below.
    if (kind_ == Kind::Fullscreen && !pointerAtStart_ && !QGuiApplication::platformName().startsWith("wayland"))
        pointerAtStart_ = QPointF(QCursor::pos());
    if (made->canDraw()) {
        slot->window = made->window();
        slot->window->installEventFilter(this);
    }
    slots_.push_back(std::move(slot));
    return *slots_.back();
}

void ViewHost::start()
{
    if (slots_.empty())
        return;
    // Whole milliseconds: the timer counts no finer. --delay 0 means as
    // fast as the frames go, as in xscreensaver's hacks.
    const double interval = delayMicroseconds_ ? *delayMicroseconds_ / 1e6 : slots_.front()->view->animationTimeInterval();
    const int milliseconds = static_cast<int>(std::lround(interval * 1000.0));
    timer_.start(delayMicroseconds_ ? milliseconds : std::max(1, milliseconds));
}

void ViewHost::stepAll()
{
    if (beforeFrame_ && !beforeFrame_()) {
        quit_(0);
        return;
    }
    bool drew = false;
    for (auto& slot : slots_) {
        // A view whose last frame the display has not taken yet waits: on
        // Wayland that is the compositor's pace, and nothing while it
        // shows none of the window.
        if (slot->window && slot->view->isAnimating() && slot->view->_glview->readyForFrame()) {
            if (showFps_) {
                if (!slot->fps)
                    slot->fps = std::make_unique<FpsOverlay>();
                slot->fps->drawOver(*slot->view);
            }
            slot->view->animateOneFrame();
            drew = true;
        }
    }
    if (drew)
        ++framesStepped_;
    if (frameLimit_ && framesStepped_ >= *frameLimit_)
        quit_(0);
}

ViewHost::SettingsOutcome ViewHost::openSettings(Slot& slot)
{
    TesmoraView& view = *slot.view;
    QDialog* sheet = view.configureSheet();
    if (!sheet) {
        const std::string why = view.configureSheetError();
        std::fprintf(stderr, "tesmora: the settings dialog could not be loaded%s%s; the settings are unchanged\n",
                     why.empty() ? "" : ": ", why.c_str());
        tell(slot, QStringLiteral("The settings dialog could not be loaded: %1.\n\nThe settings are unchanged.")
                       .arg(QString::fromStdString(why)));
        return SettingsOutcome::NoSheet;
    }
    centreOver(*sheet, slot.window);
    if (sheet->exec() != QDialog::Accepted)
        return SettingsOutcome::Cancelled;
    const std::string saveError = view.configureSheetSaveError();
    if (saveError.empty())
        return SettingsOutcome::Saved;
    tell(slot, QStringLiteral("The settings could not be saved to %1.\n\nThey apply until the program ends.")
                   .arg(QString::fromStdString(saveError)));
    return SettingsOutcome::NotSaved;
}

int ViewHost::configure(Slot& slot) { return openSettings(slot) == SettingsOutcome::Saved ? 0 : 1; }

void ViewHost::tell(Slot& slot, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tesmora"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("tesmoraMessage"));
    centreOver(box, slot.window);
    box.exec();
}

void ViewHost::resizeView(Slot& slot, QSize size)
{
    const Size wanted = sizeOf(size);
    const Size now = slot.view->bounds().size;
    if (wanted.width == now.width && wanted.height == now.height)
        return;
    slot.view->setFrameSize(wanted);
}

ViewHost::Slot* ViewHost::slotOf(QObject* window)
{
    for (auto& slot : slots_)
        if (slot->window == window)
            return slot.get();
    return nullptr;
}

void ViewHost::exposedChanged(Slot& slot)
{
    TesmoraView& view = *slot.view;
    if (slot.window->isExposed() && !view.isAnimating())
        view.startAnimation();
    else if (!slot.window->isExposed() && view.isAnimating())
        view.stopAnimation();
    else if (slot.window->isExposed())
        // Uncovered: the screen lost what the window showed there, and a
        // frame shows only what it changed; the next one shows it all.
        view._glview->showAllAgain();
}

void ViewHost::showContextMenu(Slot& slot, QPointF globalPosition)
{
    QMenu menu;
    QAction* settings = menu.addAction(QStringLiteral("Settings..."));
    QAction* quit = menu.addAction(QStringLiteral("Quit"));
    QAction* chosen = menu.exec(globalPosition.toPoint());
    if (chosen == settings)
        openSettings(slot);
    else if (chosen == quit)
        quit_(0);
}

bool ViewHost::eventFilter(QObject* watched, QEvent* event)
{
    Slot* slot = slotOf(watched);
    if (!slot)
        return false;
    switch (event->type()) {
    case QEvent::Expose:
        exposedChanged(*slot);
        return false;
    case QEvent::Hide:
        // The unmapping is only reported later; frames stop now.
        if (slot->view->isAnimating())
            slot->view->stopAnimation();
        return false;
    case QEvent::Resize:
        resizeView(*slot, slot->window->size());
        return false;
    default:
        break;
    }

    if (kind_ == Kind::Fullscreen) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            quit_(0);
            return true;
        case QEvent::Enter:
            if (!pointerAtStart_)
                pointerAtStart_ = static_cast<QEnterEvent*>(event)->globalPosition();
            return false;
        case QEvent::MouseMove: {
            const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
            // Told no position before, the first movement is the baseline.
            if (!pointerAtStart_)
                pointerAtStart_ = at;
            else if (std::abs(at.x() - pointerAtStart_->x()) + std::abs(at.y() - pointerAtStart_->y()) > kMouseSlack)
                quit_(0);
            return true;
        }
        default:
            return false;
        }
    }

    if (followPointer_) {
        // The view counts from its lower-left corner, upwards.
        const auto viewPoint = [&](QPointF at) {
            return Point{static_cast<float>(at.x()), slot->view->bounds().size.height - static_cast<float>(at.y())};
        };
        switch (event->type()) {
        case QEvent::Enter:
            slot->view->pointAt(viewPoint(static_cast<QEnterEvent*>(event)->position()));
            break;
        case QEvent::MouseMove:
            slot->view->pointAt(viewPoint(static_cast<QMouseEvent*>(event)->position()));
            break;
        case QEvent::Leave:
            slot->view->pointAt(std::nullopt);
            break;
        default:
            break;
        }
    }

    if (kind_ == Kind::Window) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_S) {
                openSettings(*slot);
                return true;
            }
            if (key == Qt::Key_Escape || key == Qt::Key_Q) {
                quit_(0);
                return true;
            }
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                showContextMenu(*slot, mouse->globalPosition());
                return true;
            }
        }
    }
    return false;
}
