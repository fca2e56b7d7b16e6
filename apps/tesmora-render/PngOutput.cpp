// SPDX-License-Identifier: MIT
#include "PngOutput.h"

#include <QImage>
#include <QImageWriter>

PngOutput::PngOutput(const std::string& path)
    : file_(QString::fromStdString(path))
{
    // This is read before the open below, because that open creates a file that is missing.
    created_ = !file_.exists();
    // Append: proves the file writable without emptying one that is there.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // A file that could not be opened is not this run's to remove.
        created_ = false;
        fail(file_.errorString());
        return;
    }
    file_.close();
}

PngOutput::~PngOutput()
{
    // Only a file that this object found missing, and that never received a full image, is
    // removed.
    if (created_ && !written_)
        file_.remove();
}

bool PngOutput::write(const QImage& image)
{
    if (!problem_.empty())
        return false;
    // Only now is an existing file emptied.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(file_.errorString());
        return false;
    }
    QImageWriter writer(&file_, "PNG");
    if (!writer.write(image)) {
        // The file's own error is preferred, because it names the cause underneath the writer's
        // failure.
        fail(file_.error() != QFileDevice::NoError ? file_.errorString() : writer.errorString());
        return false;
    }
    if (!file_.flush()) {
        fail(file_.errorString());
        return false;
    }
    file_.close();
    // Closing can also fail, so its error is checked after flush.
    if (file_.error() != QFileDevice::NoError) {
        fail(file_.errorString());
        return false;
    }
    written_ = true;
    return true;
}

void PngOutput::fail(const QString& why)
{
    file_.close();
    problem_ = why.toStdString();
}
