// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>

#include <string>

class QImage;

// The file the image goes to, checked before the image is rendered so that a
// bad -o costs no rendering. A file that this run created is removed again if
// no image is written to it.
class PngOutput {
public:
    explicit PngOutput(const std::string& path);
    ~PngOutput();
    PngOutput(const PngOutput&) = delete;
    PngOutput& operator=(const PngOutput&) = delete;

    // Empty when the file can be written, else why not.
    const std::string& problem() const { return problem_; }

    // Writes the image; false (and problem() says why) when any part of it
    // did not reach the file, including a refusal that only shows when the
    // last buffered bytes are flushed.
    bool write(const QImage& image);

private:
    void fail(const QString& why);

    QFile file_;
    bool created_ = false;
    bool written_ = false;
    std::string problem_;
};
