// SPDX-License-Identifier: MIT
#include "BandStream.h"

#include "EscapeColour.h"
#include "RowSource.h"
#include "PngStream.h"
#include "WorkerThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Stream holds the state that the worker threads share with the writer on the calling thread. Each
// worker claims the band numbered next_, then renders, colours and deflates it into slot band %
// window_. The writer takes the slots back in band order and counts them in written_. One mutex
// guards all of this, and changed_ wakes both sides after every step; stop() ends both.
class Stream {
public:
    // bands_ is a ceiling division, and bandRows must not be 0. For example, a height of 1000 with
    // 16-row bands gives (1000 + 15) / 16 = 63 bands, and the last band holds 8 rows.
    Stream(const RowSource& rows, const CountColours* colours, const StreamSettings& s)
        : rows_(rows),
          colours_(colours),
          settings_(s),
          bands_(static_cast<std::uint32_t>((std::uint64_t{rows.height()} + s.bandRows - 1) / s.bandRows)),
          // Two bands a thread: one being made, one done and waiting for the
          // writer, so no thread waits while the writer is busy.
          window_(2 * s.threads),
          slots_(window_)
    {
    }

    void work()
    {
        try {
            // Each thread builds its own encoder and pixel buffer once, sized for a full band, and
            // reuses them for every band it takes.
            PngBandEncoder encoder(settings_.level);
            std::vector<std::uint32_t> pixels(std::size_t{settings_.bandRows} * rows_.width());
            if (!encoder.valid())
                return stop("not enough memory to compress");
            for (;;) {
                std::uint32_t band = 0;
                {
                    std::unique_lock lock(mutex_);
                    // A band is claimed only while it is fewer than window_ bands ahead of
                    // written_, so its slot is already empty. With a window of 8 and written_ = 3,
                    // bands up to 10 may be claimed. Band 11 would share slot 3 with band 3, which
                    // is not yet written.
                    changed_.wait(lock, [&] { return stopped_ || next_ >= bands_ || next_ < written_ + window_; });
                    if (stopped_ || next_ >= bands_)
                        return;
                    // The claim happens under the lock, so each band goes to exactly one thread.
                    band = next_++;
                }
                const std::uint64_t first = std::uint64_t{band} * settings_.bandRows;
                // Only the last band can be short: with 1000 rows of 16, band 62 starts at 992 and
                // holds 8 rows.
                const std::uint32_t count =
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(settings_.bandRows, rows_.height() - first));
                const auto start = std::chrono::steady_clock::now();
                if (!rows_.rows(first, count, pixels.data()))
                    return stop("not enough memory to render");
                // Only the row computation is timed. The counter is atomic because threads add to
                // it at once.
                nanoseconds_ += static_cast<std::uint64_t>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                        .count());
                if (colours_)
                    colours_->colour(pixels.data(), std::uint64_t{count} * rows_.width());
                PngPiece piece;
                // Only the last band's piece ends the deflate stream.
                if (!encoder.encode(pixels.data(), rows_.width(), count, band + 1 == bands_, piece))
                    return stop("not enough memory to compress");
                {
                    std::lock_guard lock(mutex_);
                    Slot& slot = slots_[band % window_];
                    slot.piece = std::move(piece);
                    slot.ready = true;
                }
                // All waiters are woken, because the writer and the workers waiting for window
                // room share this one variable.
                changed_.notify_all();
            }
        } catch (const std::bad_alloc&) {
            // This catches a failed allocation of the buffer or of the encoder.
            stop("not enough memory for a band");
        }
    }

    // The writer's side, on the calling thread.
    StreamOutcome write(PngWriter& png, const std::function<void(std::uint32_t, std::uint32_t)>& progress)
    {
        StreamOutcome outcome;
        for (std::uint32_t band = 0; band < bands_; ++band) {
            PngPiece piece;
            {
                std::unique_lock lock(mutex_);
                Slot& slot = slots_[band % window_];
                // The writer waits for this band's own slot, so pieces reach the file in band
                // order whatever order the threads finish in.
                changed_.wait(lock, [&] { return stopped_ || slot.ready; });
                if (stopped_)
                    break;
                // The piece is moved out under the lock. The file write that follows runs with the
                // lock released, so workers keep going.
                piece = std::move(slot.piece);
                slot.ready = false;
            }
            if (!png.add(piece, band + 1 == bands_)) {
                outcome.outputFailed = true;
                stop("the output failed");
                break;
            }
            {
                std::lock_guard lock(mutex_);
                // Counting the band frees its slot for band + window_, and the workers waiting for
                // room are woken below.
                ++written_;
            }
            changed_.notify_all();
            if (progress)
                progress(band + 1, bands_);
        }
        std::lock_guard lock(mutex_);
        // The result counts as written only when nothing stopped and every band was added.
        outcome.written = !stopped_ && written_ == bands_;
        outcome.problem = problem_;
        outcome.renderNanoseconds = nanoseconds_;
        return outcome;
    }

    void stop(const char* why)
    {
        {
            std::lock_guard lock(mutex_);
            // Only the first reason is kept; later stops do not replace it.
            if (!stopped_)
                problem_ = why;
            stopped_ = true;
        }
        changed_.notify_all();
    }

private:
    struct Slot {
        PngPiece piece;
        bool ready = false;
    };

    const RowSource& rows_;
    const CountColours* colours_;
    const StreamSettings settings_;
    const std::uint32_t bands_;
    const std::uint32_t window_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    // next_ is the next band to claim, and written_ is how many bands the writer has added, both
    // read under mutex_.
    std::uint32_t next_ = 0;
    std::uint32_t written_ = 0;
    bool stopped_ = false;
    std::string problem_;
    std::atomic<std::uint64_t> nanoseconds_{0};
};

}  // namespace

std::uint32_t bandRowsFor(std::uint32_t w, std::uint32_t alignment)
{
    constexpr std::uint64_t kBandBytes = 512 * 1024;
    // At 4 bytes a pixel, a width of 1920 gives 524288 / 7680 = 68 rows. A width over 131072 still
    // gets 1 row.
    const std::uint64_t rows = std::max<std::uint64_t>(1, kBandBytes / (std::uint64_t{w} * 4));
    // The row count is rounded down to a multiple of alignment, but is never less than one
    // alignment: 68 rows with alignment 8 gives 64.
    const std::uint64_t aligned = std::max<std::uint64_t>(alignment, rows / alignment * alignment);
    // The cap holds narrow images to 4096 rows: a width of 32 would give 4096 anyway.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(aligned, 4096));
}

StreamOutcome streamBands(const RowSource& rows, const CountColours* colours, PngWriter& png,
                          const StreamSettings& settings,
                          const std::function<void(std::uint32_t done, std::uint32_t total)>& progress)
{
    Stream stream(rows, colours, settings);
    std::vector<std::thread> threads;
    try {
        // At least one worker starts even when threads is 0.
        for (unsigned t = 0; t < std::max(1u, settings.threads); ++t)
            threads.push_back(startWorker([&stream] { stream.work(); }));
    } catch (const std::system_error&) {
        // Fewer threads than asked still make the same image.
        if (threads.empty())
            stream.stop("cannot start a thread");
    }
    // The calling thread writes while the workers run. It joins them only after write returns,
    // which happens once every band is claimed or a stop has woken them all.
    StreamOutcome outcome = stream.write(png, progress);
    for (std::thread& t : threads)
        t.join();
    return outcome;
}
