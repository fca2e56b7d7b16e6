// SPDX-License-Identifier: MIT
#include "Recorder.h"

#include "HeadlessChildSurface.h"
#include "OutputFile.h"
#include "TesmoraView.h"

#include <QBuffer>
#include <QImage>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>

namespace {

double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// QImage::save to a file does not notice a write that fails when the file
// is closed (a full disk gave empty pictures and a report of success), so
// the picture is encoded in memory and written through OutputFile, which
// checks every write, the flush and the close.
bool writePicture(HeadlessChildSurface& surface, const std::string& path, RecordReport* report, std::string* error)
{
    const std::vector<std::uint8_t> pixels = surface.readPixels();
    const QImage image(pixels.data(), surface.pixelWidth(), surface.pixelHeight(), surface.pixelWidth() * 4,
                       QImage::Format_RGBX8888);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "PNG")) {
        *error = "cannot encode '" + path + "' as PNG";
        return false;
    }
    OutputFile file;
    if (!file.open(path) || !file.write(png.constData(), static_cast<std::size_t>(png.size())) || !file.commit()) {
        *error = "cannot write '" + path + "': " + file.error();
        return false;
    }
    if (report->ownerNote.empty())
        report->ownerNote = file.note();
    return true;
}

// A directory name that is a symbolic link to nothing, itself or on the way
// to it: mkdir says "File exists", which tells the user nothing. Empty when
// no such link stands in the way. (A link that loops, the system names.)
std::string danglingLinkOn(const std::filesystem::path& directory)
{
    for (std::filesystem::path at = directory; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        struct stat info{};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || ::stat(at.c_str(), &info) == 0 ||
            errno != ENOENT)
            continue;
        std::error_code failed;
        const std::filesystem::path target = std::filesystem::read_symlink(at, failed);
        return "'" + at.string() + "' is a symbolic link to '" + target.string() + "', which does not exist";
    }
    return {};
}

}  // namespace

std::string recordedPicturePath(const std::string& directory, std::uint32_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "tesmora-%06u.png", frame);
    return directory + "/" + name;
}

bool recordFrames(const HostOptions& options, RecordReport* report, std::string* error)
{
    std::error_code failed;
    std::filesystem::create_directories(options.recordDirectory, failed);
    if (failed) {
        const std::string dangling = failed == std::errc::file_exists ? danglingLinkOn(options.recordDirectory) : "";
        *error = "cannot create the directory '" + options.recordDirectory + "': " +
                 (dangling.empty() ? failed.message() : dangling);
        return false;
    }
    // The picture in memory comes out the same on every machine; the GL's
    // only where its rasteriser rounds alike.
    const PictureRenderer renderer =
        options.renderer == PictureRenderer::GL ? PictureRenderer::GL : PictureRenderer::Memory;
    std::string why;
    auto made = HeadlessChildSurface::create(renderer, &why);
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
        const auto wallAfter = std::chrono::steady_clock::now();
        report->cpuMilliseconds.add(processCpuMilliseconds() - cpuBefore);
        report->wallMilliseconds.add(std::chrono::duration<double, std::milli>(wallAfter - wallBefore).count());

        if ((frame + 1) % options.every == 0) {
            const std::string path = recordedPicturePath(options.recordDirectory, frame);
            if (!writePicture(*surface, path, report, error))
                return false;
            ++report->picturesWritten;
        }
    }
    view.stopAnimation();
    return true;
}
