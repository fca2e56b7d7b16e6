// SPDX-License-Identifier: MIT
#include "PngStream.h"

#include "OutputFile.h"

#include <cstring>
#include <new>

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

PngBandEncoder::PngBandEncoder(int level)
{
    // Raw deflate (negative window bits): the zlib header and trailer are
    // the writer's, once for the whole image.
    valid_ = deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

PngBandEncoder::~PngBandEncoder()
{
    if (valid_)
        deflateEnd(&stream_);
}

bool PngBandEncoder::encode(const std::uint32_t* pixels, std::uint32_t w, std::uint32_t rows, bool last,
                            PngPiece& piece)
try {
    if (!valid_)
        return false;
    const std::size_t stride = 1 + std::size_t{w} * 3;
    raw_.resize(stride * rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint8_t* out = raw_.data() + r * stride;
        const std::uint32_t* in = pixels + std::size_t{r} * w;
        *out++ = 0;  // filter type None: on these pictures the fastest and smallest
        for (std::uint32_t x = 0; x < w; ++x) {
            out[0] = static_cast<std::uint8_t>(in[x] >> 24);
            out[1] = static_cast<std::uint8_t>(in[x] >> 16);
            out[2] = static_cast<std::uint8_t>(in[x] >> 8);
            out += 3;
        }
    }
    piece.rawLength = raw_.size();
    piece.adler = static_cast<std::uint32_t>(adler32_z(1, raw_.data(), raw_.size()));

    // Every band starts from an empty history, so that the band's piece does
    // not depend on the band before it.
    if (deflateReset(&stream_) != Z_OK)
        return false;
    // deflateBound covers a whole stream; a sync flush adds 5 bytes.
    piece.bytes.resize(deflateBound(&stream_, raw_.size()) + 16);
    stream_.next_in = raw_.data();
    stream_.avail_in = static_cast<uInt>(raw_.size());
    stream_.next_out = piece.bytes.data();
    stream_.avail_out = static_cast<uInt>(piece.bytes.size());
    const int status = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (status != (last ? Z_STREAM_END : Z_OK) || stream_.avail_in != 0)
        return false;
    piece.bytes.resize(piece.bytes.size() - stream_.avail_out);
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

PngWriter::PngWriter(OutputFile& file, std::uint32_t w, std::uint32_t h, int level)
    : file_(file), w_(w), h_(h), level_(level)
{
}

bool PngWriter::chunk(const char type[4], const std::vector<std::uint8_t>& data)
{
    std::uint8_t head[8];
    const std::uint32_t length = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        head[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    std::memcpy(head + 4, type, 4);
    std::uint32_t crc = static_cast<std::uint32_t>(crc32_z(0, head + 4, 4));
    // zlib answers its initial value for a null buffer, which an empty
    // vector may give: the end chunk's data is skipped, not passed as null.
    if (!data.empty())
        crc = static_cast<std::uint32_t>(crc32_z(crc, data.data(), data.size()));
    std::uint8_t tail[4];
    for (int i = 0; i < 4; ++i)
        tail[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return file_.write(head, sizeof head) && file_.write(data.data(), data.size()) && file_.write(tail, sizeof tail);
}

bool PngWriter::begin()
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, w_);
    put32(header, h_);
    // 8 bits a sample, colour type 2 (RGB), deflate, adaptive filtering
    // (each row names its filter), no interlace.
    for (const std::uint8_t b : {8, 2, 0, 0, 0})
        header.push_back(b);
    return file_.write(signature, sizeof signature) && chunk("IHDR", header);
}

bool PngWriter::add(const PngPiece& piece, bool last)
{
    std::vector<std::uint8_t> data;
    data.reserve(piece.bytes.size() + 6);
    if (first_) {
        // The zlib header: deflate with a 32 KiB window, no dictionary, and
        // the level class, with the check bits that make it a multiple of 31.
        const std::uint8_t cmf = 0x78;
        const int levelClass = level_ < 2 ? 0 : level_ < 6 ? 1 : level_ == 6 ? 2 : 3;
        std::uint8_t flg = static_cast<std::uint8_t>(levelClass << 6);
        flg = static_cast<std::uint8_t>(flg + (31 - (cmf * 256 + flg) % 31) % 31);
        data.push_back(cmf);
        data.push_back(flg);
        first_ = false;
    }
    data.insert(data.end(), piece.bytes.begin(), piece.bytes.end());
    adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.rawLength)));
    if (last)
        put32(data, adler_);
    return chunk("IDAT", data);
}

bool PngWriter::finish() { return chunk("IEND", {}); }
