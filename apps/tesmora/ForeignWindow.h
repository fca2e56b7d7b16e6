// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// An X11 window that another program made (xscreensaver's, for instance),
// watched through a connection of our own so that its size can be followed.
class ForeignWindow {
public:
    // Null with a reason in *error when there is no display, no such window
    // or one that cannot be drawn into (InputOnly). A connection the server
    // resets is tried again.
    static std::unique_ptr<ForeignWindow> open(std::optional<std::uint64_t> id, std::string* error);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    std::uint64_t id() const { return id_; }
    // The window's size now; nothing once the window is gone.
    std::optional<QSize> size() const;

private:
    ForeignWindow(void* display, std::uint64_t id) : display_(display), id_(id) {}
    void* display_;
    std::uint64_t id_;
};
