// SPDX-License-Identifier: MIT
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

class OutputFile;

// One band of an image's rows, deflated on its own: it starts with an empty
// history and ends on a byte boundary (a sync flush), so that the pieces of
// all bands, written one after the other, are one deflate stream, as
// parallel gzip tools build theirs. The last band's piece ends the stream.
struct PngPiece {
    std::vector<std::uint8_t> bytes;
    std::uint32_t adler = 1;       // Adler-32 of the band's filtered rows
    std::uint64_t rawLength = 0;   // their length in bytes
};

// Deflates bands of PackedColor rows (red in bits 31-24, green 23-16, blue
// 15-8) as 8-bit RGB PNG rows with filter type 0. One per thread; its
// buffers and deflate state are kept from band to band.
class PngBandEncoder {
public:
    explicit PngBandEncoder(int level);
    ~PngBandEncoder();
    PngBandEncoder(const PngBandEncoder&) = delete;
    PngBandEncoder& operator=(const PngBandEncoder&) = delete;

    // False when zlib could not set up (out of memory).
    bool valid() const { return valid_; }

    // The piece for `rows` rows of `w` pixels; false when memory ran out.
    bool encode(const std::uint32_t* pixels, std::uint32_t w, std::uint32_t rows, bool last, PngPiece& piece);

private:
    z_stream stream_{};
    bool valid_ = false;
    std::vector<std::uint8_t> raw_;
};

// The PNG file around the pieces: signature and header, one IDAT chunk per
// piece (the zlib header before the first, the Adler-32 of all rows after
// the last) and the end chunk. Every write goes to the OutputFile, whose
// error() says why one failed.
class PngWriter {
public:
    PngWriter(OutputFile& file, std::uint32_t w, std::uint32_t h, int level);

    bool begin();
    bool add(const PngPiece& piece, bool last);
    bool finish();

private:
    bool chunk(const char type[4], const std::vector<std::uint8_t>& data);

    OutputFile& file_;
    std::uint32_t w_;
    std::uint32_t h_;
    int level_;
    bool first_ = true;
    std::uint32_t adler_ = 1;
};
