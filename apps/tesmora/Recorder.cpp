// SPDX-License-Identifier: MIT
#include "Recorder.h"

#include "HeadlessChildSurface.h"
#include "TesmoraView.h"

#include <GL/gl.h>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool writePicture(HeadlessChildSurface& surface, const std::string& path)
{
    const std::vector<std::uint8_t> pixels = surface.readPixels();
    const QImage image(pixels.data(), surface.pixelWidth(), surface.pixelHeight(), surface.pixelWidth() * 4,
                       QImage::Format_RGBX8888);
    return image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "PNG");
}

}  // namespace

std::string recordedPicturePath(const std::string& directory, std::uint32_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "tesmora-%06u.png", frame);
    return directory + "/" + name;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

bool recordFrames(const HostOptions& options, RecordReport* report, std::string* error)
{
    if (!QDir().mkpath(QString::fromStdString(options.recordDirectory))) {
        *error = "cannot create the directory '" + options.recordDirectory + "'";
        return false;
    }
    std::string why;
    auto made = HeadlessChildSurface::create(&why);
    if (!made) {
        *error = "no off-screen OpenGL: " + why;
        return false;
    }
    HeadlessChildSurface* surface = made.get();
    GLSurfaceFactory factory = [&made](const GLPixelFormat&) -> std::unique_ptr<GLChildSurface> {
        return std::move(made);
    };
    const Size size{static_cast<float>(options.width), static_cast<float>(options.height)};
    TesmoraView view(Rect{Point{}, size}, false, factory);
    view.startAnimation();

    const std::uint32_t frames = options.frames.value_or(1);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const double cpuBefore = processCpuMilliseconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        view.animateOneFrame();
        // llvmpipe rasterises on its own threads after the flush; the frame
        // is only done when they are.
        glFinish();
        const auto wallAfter = std::chrono::steady_clock::now();
        report->cpuMilliseconds.push_back(processCpuMilliseconds() - cpuBefore);
        report->wallMilliseconds.push_back(std::chrono::duration<double, std::milli>(wallAfter - wallBefore).count());

        if ((frame + 1) % options.every == 0) {
            const std::string path = recordedPicturePath(options.recordDirectory, frame);
            if (!writePicture(*surface, path)) {
                *error = "cannot write '" + path + "'";
                return false;
            }
            ++report->picturesWritten;
        }
    }
    view.stopAnimation();
    return true;
}
