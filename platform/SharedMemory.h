// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Memory a display server maps too: anonymous memory behind a descriptor
// that goes to the server, mapped here for reading and writing. The
// mapping lives as long as the value; the descriptor until it is handed
// over (takeDescriptor) or the value ends.
class SharedMemory {
public:
    SharedMemory() = default;
    // `bytes` of zeros named `name` (as /proc shows it); empty where the
    // system gives none.
    static SharedMemory create(const char* name, std::size_t bytes);
    ~SharedMemory();
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    int descriptor() const { return descriptor_; }
    // The descriptor, now the caller's to close (xcb closes one it sends).
    int takeDescriptor();

private:
    void release() noexcept;

    void* data_ = nullptr;
    std::size_t size_ = 0;
    int descriptor_ = -1;
};
