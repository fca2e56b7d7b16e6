// SPDX-License-Identifier: MIT
#include "SharedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

SharedMemory SharedMemory::create(const char* name, std::size_t bytes)
{
    SharedMemory memory;
    memory.descriptor_ = ::memfd_create(name, MFD_CLOEXEC);
    // A zero size is refused only after the descriptor is made; returning an empty value destroys
    // `memory`, whose release closes that descriptor.
    if (memory.descriptor_ < 0 || bytes == 0 || ::ftruncate(memory.descriptor_, static_cast<off_t>(bytes)) != 0)
        return SharedMemory();
    // MAP_SHARED makes writes here land in the file behind the descriptor, which the server maps
    // too.
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory.descriptor_, 0);
    if (data == MAP_FAILED)
        return SharedMemory();
    memory.data_ = data;
    memory.size_ = bytes;
    return memory;
}

SharedMemory::~SharedMemory() { release(); }

// The moved-from value is left empty, with descriptor -1, so its destructor unmaps and closes
// nothing.
SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      descriptor_(std::exchange(other.descriptor_, -1))
{
}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept
{
    if (this != &other) {
        // This value's own mapping and descriptor go before it takes over the other's.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

// After this, release() no longer closes the descriptor; the mapping stays.
int SharedMemory::takeDescriptor() { return std::exchange(descriptor_, -1); }

void SharedMemory::release() noexcept
{
    if (data_)
        ::munmap(data_, size_);
    if (descriptor_ >= 0)
        ::close(descriptor_);
    // Reset so that a later release, such as the destructor's, does nothing.
    data_ = nullptr;
    size_ = 0;
    descriptor_ = -1;
}
