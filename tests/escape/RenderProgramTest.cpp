// SPDX-License-Identifier: MIT
#include "ContinuousRows.h"
#include "EscapeColour.h"
#include "EscapeKernels.h"
#include "EscapeRows.h"
#include "Julia.h"
#include "RenderView.h"
#include "WritingFiles.h"

#include <QImage>

#include <zlib.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;  // the exit status; 128 + N for a process its signal N ended
    std::string out;
    std::string err;
    long peakKiB;  // the program's largest resident set
};

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RenderProgram : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("tesmora-render-test-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        for (const std::string& m : mounts)
            ::umount2(m.c_str(), MNT_DETACH);
        fs::remove_all(dir);
    }

    // Runs the program with these arguments (shell words) in the test's
    // directory. `inChild` runs in the child before the program starts (a
    // limit, another user); `whileRunning` gets its process id.
    Outcome run(const std::string& args, const std::function<void()>& inChild = {},
                const std::function<void(pid_t)>& whileRunning = {})
    {
        const std::string command = "exec '" TESMORA_RENDER "' " + args;
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0)
                ::_exit(120);
            const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            if (inChild)
                inChild();
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (whileRunning)
            whileRunning(pid);
        int raw = 0;
        rusage usage{};
        ::wait4(pid, &raw, 0, &usage);
        return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), slurp(dir / "out.txt"),
                       slurp(dir / "err.txt"), usage.ru_maxrss};
    }

    // Every name in a directory, hidden ones included: a temporary file left
    // behind shows here.
    static std::set<std::string> names(const fs::path& where)
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(where))
            found.insert(entry.path().filename().string());
        return found;
    }

    QImage image(const std::string& name) const { return QImage(QString::fromStdString((dir / name).string())); }

    fs::path dir;
    std::vector<std::string> mounts;
};

// The engine's own picture for these options, rendered whole in this
// process: the program's streamed, threaded PNG must hold these pixels.
std::vector<std::uint32_t> enginePicture(RenderMode mode, std::uint32_t w, std::uint32_t h, float cRe, float cIm,
                                         std::uint32_t maxIter, std::uint32_t seed)
{
    RenderOptions o;
    o.width = w;
    o.height = h;
    std::string error;
    const ViewWindow v = resolveView(o, error)->window;
    ::srandom(seed);
    Julia julia;
    auto colorizer = std::make_unique<Colorizer>();
    colorizer->initRandomColors();
    julia.setColorizer(std::move(colorizer));
    julia.juliaAtPointWithReal(cRe, cIm);
    julia.maxIter = maxIter;
    julia.xUL = v.xUL;
    julia.yUL = v.yUL;
    julia.xW = v.xW;
    julia.yW = v.yW;
    const Size size{static_cast<float>(w), static_cast<float>(h)};
    PixelImage picture;
    testing::internal::CaptureStdout();
    switch (mode) {
    case RenderMode::Block:
        picture = julia.juliaWithSize(size, 0);
        break;
    case RenderMode::ScanLine:
    case RenderMode::Smooth:
        julia.antiAlias = mode == RenderMode::Smooth;
        picture = julia.juliaScanLineWithSize(size, 0);
        break;
    case RenderMode::Timed:
        picture = juliaSolidGuessingWithSize(w, h, cRe, cIm, v.xUL, v.yUL, v.xW, v.yW, static_cast<std::int32_t>(maxIter));
        CountColours(*julia.colorizer).colour(picture.get(), std::uint64_t{w} * h);
        break;
    case RenderMode::Guess:
        picture = PixelImage(static_cast<std::uint32_t*>(std::malloc(std::size_t{w} * h * 4)));
        EscapeRows(julia, EscapeKind::Guess, w, h).rows(0, h, picture.get());
        break;
    }
    testing::internal::GetCapturedStdout();
    return std::vector<std::uint32_t>(picture.get(), picture.get() + std::size_t{w} * h);
}

// The rows of a PNG file of 8-bit RGB rows as they are inflated, without
// holding the picture: every chunk's CRC checked, and the zlib stream's own
// check (the Adler-32 of all rows) at its end. Fails the test at the first
// fault; gives the number of row bytes.
std::uint64_t inflatedRowBytes(const fs::path& png, std::uint32_t& w, std::uint32_t& h)
{
    std::ifstream in(png, std::ios::binary);
    char signature[8];
    in.read(signature, 8);
    z_stream z{};
    inflateInit(&z);
    std::vector<unsigned char> data, rows(1 << 20);
    std::uint64_t total = 0;
    int status = Z_OK;
    for (;;) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8))
            break;
        const std::uint32_t length = std::uint32_t{head[0]} << 24 | head[1] << 16 | head[2] << 8 | head[3];
        const std::string type(reinterpret_cast<char*>(head + 4), 4);
        data.resize(length + 4);
        in.read(reinterpret_cast<char*>(data.data()), length + 4);
        const std::uint32_t crc = std::uint32_t{data[length]} << 24 | data[length + 1] << 16 | data[length + 2] << 8 |
                                  data[length + 3];
        EXPECT_EQ(crc32(crc32(0, head + 4, 4), data.data(), length), crc) << type;
        if (type == "IHDR") {
            w = std::uint32_t{data[0]} << 24 | data[1] << 16 | data[2] << 8 | data[3];
            h = std::uint32_t{data[4]} << 24 | data[5] << 16 | data[6] << 8 | data[7];
        } else if (type == "IDAT") {
            z.next_in = data.data();
            z.avail_in = length;
            while (z.avail_in > 0 && status == Z_OK) {
                z.next_out = rows.data();
                z.avail_out = static_cast<uInt>(rows.size());
                status = inflate(&z, Z_NO_FLUSH);
                total += rows.size() - z.avail_out;
            }
        }
    }
    inflateEnd(&z);
    EXPECT_EQ(status, Z_STREAM_END);
    return total;
}

// The PNG's pixels as PackedColor words.
std::vector<std::uint32_t> packed(const QImage& png)
{
    std::vector<std::uint32_t> words;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            words.push_back((png.pixel(x, y) & 0xFFFFFFu) << 8);
    return words;
}

TEST_F(RenderProgram, HelpNamesEveryOptionWithItsDefault)
{
    const Outcome r = run("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* part :
         {"--c RE,IM", "default -0.8,0.156", "--size WxH", "default 1920x1080", "1 to 65536", "--max-iter N",
          "or auto (default)", "--colouring C", "continuous", "bands", "--interior #rrggbb", "default #000000",
          "--aa N", "1 to 8 (default 1)", "--mode", "block", "scanline", "smooth", "guess", "timed", "the timing view", "--center X,Y",
          "default 0,0", "--zoom Z", "--stretch", "--window XMIN,XMAX,YMIN,YMAX", "--threads N", "--compression L",
          "default 1", "--seed S", "-o, --output FILE", "default julia.png", "--help", "Standard output stays empty"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

TEST_F(RenderProgram, VersionNamesTheLicence)
{
    const Outcome r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("tesmora-render ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("MIT licence"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// Both programs read their command lines alike: one dash or two.
TEST_F(RenderProgram, OptionsTakeOneDashOrTwo)
{
    ASSERT_EQ(run("--size 16x16 --seed 3 -o two.png").status, 0);
    ASSERT_EQ(run("-size 16x16 -seed=3 -output one.png").status, 0);
    EXPECT_EQ(slurp(dir / "one.png"), slurp(dir / "two.png"));
}

// Banded colouring at a given limit is the engine's own picture, in every
// mode: the bytes the program wrote before it coloured continuously.
TEST_F(RenderProgram, EveryModeWritesTheEnginesPictureAndNothingOnStandardOutput)
{
    struct Mode {
        const char* name;
        RenderMode mode;
        const char* errPattern;  // standard error, the whole of it
    };
    const Mode modes[] = {{"block", RenderMode::Block, ""},
                          {"scanline", RenderMode::ScanLine, ""},
                          {"smooth", RenderMode::Smooth, "[0-9]+\\.[0-9]{6} [0-9]+\\.[0-9]{6} [0-9]+\n"},
                          {"guess", RenderMode::Guess, ""},
                          {"timed", RenderMode::Timed, "Nanoseconds Taken: [0-9]+\n"}};
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{17, 5}, {1, 1}, {48, 33}, {333, 71}, {20, 300}};
    for (const Mode& m : modes)
        for (const auto& [w, h] : sizes) {
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            const Outcome r =
                run("--c -0.4,0.6 --size " + size + " --max-iter 256 --colouring bands --mode " + m.name +
                    " --seed 3 -o pic.png");
            ASSERT_EQ(r.status, 0) << m.name << " " << size << ": " << r.err;
            EXPECT_EQ(r.out, "") << m.name;
            EXPECT_TRUE(testing::internal::RE::FullMatch(r.err, m.errPattern)) << m.name << ": " << r.err;
            const QImage png = image("pic.png");
            ASSERT_EQ(png.width(), static_cast<int>(w)) << m.name;
            ASSERT_EQ(png.height(), static_cast<int>(h)) << m.name;
            EXPECT_EQ(packed(png), enginePicture(m.mode, w, h, -0.4f, 0.6f, 256, 3)) << m.name << " " << size;
        }
}

TEST_F(RenderProgram, AnyNumberOfThreadsWritesTheSameFileToTheByte)
{
    // Heights of a few bands and of a part of one; widths that cut blocks
    // and chunks; each colouring the modes offer, anti-aliased too.
    const std::pair<const char*, const char*> modes[] = {
        {"block", "--colouring bands"},   {"scanline", "--colouring bands"},  {"smooth", ""},
        {"guess", "--colouring bands"},   {"timed", ""},                      {"block", ""},
        {"scanline", "--aa 3 --colouring bands"}, {"guess", "--aa 2"},         {"scanline", "--aa 3"}};
    for (const auto& [mode, colouring] : modes)
        for (const char* size : {"77x301", "4001x37", "1x2000"}) {
            std::string first;
            for (const int threads : {1, 2, 3, 7}) {
                const Outcome r = run(std::string("--size ") + size + " --mode " + mode + " " + colouring +
                                      " --max-iter 100 --threads " + std::to_string(threads) + " -o t.png");
                ASSERT_EQ(r.status, 0) << r.err;
                const std::string bytes = slurp(dir / "t.png");
                if (threads == 1)
                    first = bytes;
                else
                    EXPECT_TRUE(bytes == first) << mode << " " << colouring << " " << size << ": " << threads
                                                << " threads";
            }
        }
}

TEST_F(RenderProgram, LargestSidesAreAccepted)
{
    for (const char* size : {"65536x1", "1x65536"}) {
        const Outcome r = run(std::string("--size ") + size + " --max-iter 4 -o edge.png");
        ASSERT_EQ(r.status, 0) << size << ": " << r.err;
        const QImage img = image("edge.png");
        EXPECT_EQ(std::to_string(img.width()) + "x" + std::to_string(img.height()), size);
    }
}

TEST_F(RenderProgram, SameSeedSamePicture)
{
    ASSERT_EQ(run("--size 64x40 --seed 9 -o a.png").status, 0);
    ASSERT_EQ(run("--size=64x40 --seed=9 --output=b.png").status, 0);
    ASSERT_EQ(run("--size 64x40 --seed 10 -o c.png").status, 0);
    EXPECT_EQ(image("a.png"), image("b.png"));
    EXPECT_NE(image("a.png"), image("c.png"));
}

TEST_F(RenderProgram, ViewOptionsChooseThePlaneRectangle)
{
    // The stretched full set is the engine's own window; a window option
    // gives the same picture as the centre and zoom that name the same
    // rectangle of a square image.
    ASSERT_EQ(run("--size 64x64 --stretch --max-iter 256 -o stretched.png").status, 0);
    ASSERT_EQ(run("--size 64x64 --window -2,2,-2,2 --max-iter 256 -o window.png").status, 0);
    ASSERT_EQ(run("--size 64x64 --colouring bands --max-iter 256 -o square.png").status, 0);
    EXPECT_EQ(image("stretched.png"), image("window.png"));
    EXPECT_EQ(image("stretched.png"), image("square.png"));
    ASSERT_EQ(run("--size 64x64 --center -0.5,0.25 --zoom 8 --colouring bands --max-iter 256 -o zoomed.png").status, 0);
    ASSERT_EQ(run("--size 64x64 --window -0.75,-0.25,0,0.5 --max-iter 256 -o same.png").status, 0);
    EXPECT_EQ(image("zoomed.png"), image("same.png"));
    EXPECT_NE(image("zoomed.png"), image("square.png"));
    // c too small for single precision is 0, not an error.
    EXPECT_EQ(run("--size 16x16 --c 1e-50,0 -o tiny.png").status, 0);
}

TEST_F(RenderProgram, AViewFinerThanSinglePrecisionIsSaidOnceAndStillDrawn)
{
    // A window keeps the engine's single precision; so does the timed mode,
    // whose only other line is its time.
    for (const char* args : {"--window -0.75,-0.7499996,0.1,0.1000004", "--center -0.75,0.1 --zoom 1e7 --mode timed"}) {
        const Outcome r = run(std::string("--size 64x64 --max-iter 256 -o deep.png ") + args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("finer than single precision resolves"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), r.err.find("Nanoseconds") == std::string::npos ? 1 : 2)
            << r.err;
        EXPECT_TRUE(fs::exists(dir / "deep.png"));
    }
}

// A boundary point of the Julia set of c = -0.123 + 0.745i, to 60 digits.
constexpr const char* kRabbitEdge = "--c -0.123,0.745 --center "
                                    "0.354793291002941876763659751125038137977153071349831931651420,0";

TEST_F(RenderProgram, DeepViewsSayTheirArithmeticAndAreTheSameForAnyNumberOfThreads)
{
    struct Depth {
        const char* zoom;
        const char* arithmetic;
    } const depths[] = {{"1", "single precision"},
                        {"1e5", "double precision"},
                        {"1e30", "perturbation, reference at "},
                        {"1e300", "perturbation, reference at "}};
    for (const Depth& d : depths)
        for (const char* mode : {"block", "scanline", "guess"}) {
            std::string png, counts;
            for (const int threads : {1, 2, 7}) {
                const std::string args = std::string(kRabbitEdge) + " --size 131x67 --max-iter 400 --zoom " + d.zoom +
                                         " --mode " + mode + " --threads " + std::to_string(threads) +
                                         " -o deep.png --counts deep.counts";
                const Outcome r = run(args);
                ASSERT_EQ(r.status, 0) << args << ": " << r.err;
                EXPECT_EQ(r.err.rfind(std::string("tesmora-render: ") + d.arithmetic, 0), 0u) << args << ": " << r.err;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                EXPECT_EQ(slurp(dir / "deep.counts").size(), 131u * 67u * 4u);
                if (threads == 1) {
                    png = slurp(dir / "deep.png");
                    counts = slurp(dir / "deep.counts");
                } else {
                    EXPECT_TRUE(slurp(dir / "deep.png") == png) << args;
                    EXPECT_TRUE(slurp(dir / "deep.counts") == counts) << args;
                }
            }
        }
}

TEST_F(RenderProgram, CountsAreLittleEndianWordsRowByRowFromTheTop)
{
    // c = 0 and a 2 x 2 view of zoom 4 about 0.75 + 0.5i: the pixels lie at
    // x = 0.25, 0.75 and y = 1, 0.5, so |z|^2 is 1.0625, 1.5625 on the top
    // row and 0.3125, 0.8125 below. Squaring, |z|^2 = 1.0625 passes 4 at the
    // fifth step (count 4), 1.5625 at the second (count 1), the others never.
    const Outcome r = run("--c 0,0 --size 2x2 --zoom 4 --center 0.75,0.5 --max-iter 256 --counts c.bin -o c.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tesmora-render: single precision\n");
    EXPECT_EQ(slurp(dir / "c.bin"), std::string("\4\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_TRUE(fs::exists(dir / "c.png"));
}

TEST_F(RenderProgram, ADeepViewIsTheSampledCountsColoured)
{
    // Zoom 1e12 needs offsets from a reference orbit; the colours are those
    // of the palette's counts, the same palette as any other view.
    const Outcome r = run(std::string(kRabbitEdge) + " --size 96x54 --max-iter 1000 --zoom 1e12 --colouring bands --counts d.bin -o d.png");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string raw = slurp(dir / "d.bin");
    ASSERT_EQ(raw.size(), 96u * 54u * 4u);
    std::vector<std::uint32_t> counts(96 * 54);
    std::memcpy(counts.data(), raw.data(), raw.size());
    ::srandom(1);
    Colorizer colorizer;
    colorizer.initRandomColors();
    CountColours(colorizer).colour(counts.data(), counts.size());
    EXPECT_EQ(packed(image("d.png")), counts);
    // Both kinds of point are in the view.
    EXPECT_NE(raw.find(std::string(4, '\0')), std::string::npos);
}

struct BadCase {
    const char* args;
    const char* named;  // what the message must quote
};

TEST_F(RenderProgram, BadInputGetsOneLineAndStatus2)
{
    const BadCase cases[] = {
        {"--size 0x5", "'0x5'"},          {"--size 65537x2", "'65537x2'"}, {"--size 20", "'20'"},
        {"--size -3x4", "'-3x4'"},        {"--size 4x4x4", "'4x4x4'"},     {"--c 1", "'1'"},
        {"--size 16x0", "'16x0'"},        {"--size 16x65537", "'16x65537'"}, {"--size 16x", "'16x'"},
        {"--c 1e39,0", "'1e39,0'"},       {"--max-iter -5", "'-5'"},         {"--seed 1.5", "'1.5'"},
        {"--c nan,0", "'nan,0'"},         {"--c 1,inf", "'1,inf'"},        {"--c 0.1,0.2x", "'0.1,0.2x'"},
        {"--c 1,2,3", "'1,2,3'"},         {"--c 1e400,0", "'1e400,0'"},
        {"--max-iter 0", "'0'"},          {"--max-iter 2147483648", "'2147483648'"},
        {"--max-iter ten", "'ten'"},      {"--mode fast", "'fast'"},       {"--seed -1", "'-1'"},
        {"--seed 4294967296", "'4294967296'"}, {"--size", "--size"},       {"--colour red", "'--colour'"},
        {"-o ''", "bad value '' for -o"},      {"stray", "'stray'"},
        {"--zoom 0", "'0'"},                   {"--zoom -2", "'-2'"},      {"--zoom inf", "'inf'"},
        {"--center 1", "'1'"},                 {"--center 1e400,0", "'1e400,0'"},
        {"--window 0,1,0", "'0,1,0'"},         {"--window 0,1,0,1,2", "'0,1,0,1,2'"},
        {"--window 1,1,0,1", "the window is empty"}, {"--window 0,1,1,0", "the window is empty"},
        {"--window 0,1e39,0,1", "beyond single precision's range"},
        {"--mode smooth --zoom 1e-39", "beyond single precision's range"},
        {"--window 0,1,0,1 --zoom 2", "cannot be combined with --zoom"},
        {"--center 0,0 --window 0,1,0,1", "cannot be combined with --center"},
        {"--stretch=yes", "--stretch takes no value"}, {"-stretch=1", "-stretch takes no value"},
        {"--version=2", "--version takes no value"},
        {"--threads 0", "'0'"},                {"--threads 257", "'257'"},
        {"--compression 10", "'10'"},          {"--compression -1", "'-1'"},
        // A value left out before the next option: the option is named, not
        // whatever follows.
        {"--zoom 1e301", "'1e301'"},           {"--center 0.5e,0", "'0.5e,0'"},
        {"--center 0.1234567890123456789012345678901234567890x,0", "'0.1234567890123456789012345678901234567890x,0'"},
        {"--counts ''", "bad value '' for --counts"},
        {"--counts c.bin --window 0,1,0,1", "cannot be combined with --window"},
        {"--counts c.bin --stretch", "cannot be combined with --stretch"},
        {"--counts c.bin --center 1e299,0 --zoom 1e-300", "--center"},
        {"--mode --size 16x16", "--mode needs a value"}, {"-o --size 16x16", "-o needs a value"},
        {"--c --help", "--c needs a value"},
        {"--colouring smooth", "'smooth'"},    {"--colouring ''", "bad value '' for --colouring"},
        {"--interior red", "'red'"},           {"--interior '#12345'", "'#12345'"},
        {"--interior '#1234567'", "'#1234567'"}, {"--interior '#12345g'", "'#12345g'"},
        {"--interior '#-12345'", "'#-12345'"}, {"--interior '#+12345'", "'#+12345'"},
        {"--interior 123456", "'123456'"},
        {"--aa 0", "'0'"},                     {"--aa 9", "'9'"},          {"--aa 1.5", "'1.5'"},
        {"--max-iter autos", "'autos'"},       {"--max-iter AUTO", "'AUTO'"},
        {"--mode smooth --colouring continuous", "--colouring continuous needs block, scanline or guess"},
        {"--mode timed --interior '#ffffff'", "--interior needs continuous colouring"},
        {"--mode smooth --aa 2", "--aa 2 needs block, scanline or guess"},
        {"--window -2,2,-2,2 --aa 2", "--aa 2 needs --center and --zoom"},
        {"--stretch --colouring continuous", "--colouring continuous needs --center and --zoom"},
        {"--colouring bands --interior '#000000'", "--interior needs continuous colouring"},
    };
    for (const BadCase& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(names(dir), (std::set<std::string>{"out.txt", "err.txt"})) << c.args;
    }
}

TEST_F(RenderProgram, OutputThatCannotBeOpenedFailsBeforeRendering)
{
    // A missing directory, a file where a directory should be, a directory
    // where the file should be. The timed mode would print its line only
    // once it had rendered.
    std::ofstream(dir / "plain.txt") << "x";
    fs::create_symlink("loop.png", dir / "loop.png");
    struct Case {
        const char* output;
        const char* reason;
    };
    const Case cases[] = {{"no/such/dir/pic.png", "No such file or directory"},
                          {"plain.txt/pic.png", "Not a directory"},
                          {".", "Is a directory"},
                          {"loop.png", "Too many levels of symbolic links"}};
    for (const Case& c : cases) {
        const Outcome r = run(std::string("--size 16x16 --mode timed -o '") + c.output + "'");
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_EQ(r.err, std::string("tesmora-render: cannot write '") + c.output + "': " + c.reason +
                             "; -o takes a writable file in an existing directory\n")
            << c.output;
    }
    EXPECT_FALSE(fs::exists(dir / "no"));
    EXPECT_TRUE(fs::is_symlink(dir / "loop.png"));
}

// /dev/shm is a tmpfs like /tmp, whatever its name: a smaller picture over a
// bigger one leaves none of the old bytes, and a new one can be made there.
TEST_F(RenderProgram, AnOutputUnderDevIsWrittenByWhatItIs)
{
    char pattern[] = "/dev/shm/tesmora-render-XXXXXX";
    if (!::mkdtemp(pattern))
        GTEST_SKIP() << "no /dev/shm here";
    const fs::path shm = pattern;
    const Outcome big = run("--size 300x300 -o " + (shm / "pic.png").string());
    const Outcome small = run("--size 20x20 -o " + (shm / "pic.png").string());
    const Outcome reference = run("--size 20x20 -o small.png");
    EXPECT_EQ(big.status, 0) << big.err;
    EXPECT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(reference.status, 0) << reference.err;
    EXPECT_EQ(slurp(shm / "pic.png"), slurp(dir / "small.png"));
    EXPECT_EQ(names(shm), std::set<std::string>{"pic.png"});
    fs::remove_all(shm);
}

// Write faults once the image is being written: the disk fills, the file
// size limit is reached, the directory refuses new files, a signal comes.
// Each time the file that was there keeps its bytes, no temporary file is
// left, and the one line gives the system's reason.
class WriteFaults : public RenderProgram {
protected:
    void SetUp() override
    {
        RenderProgram::SetUp();
        fs::create_directories(dir / "out");
        old = "an older picture, which a failed render must leave as it is";
        std::ofstream(dir / "out/pic.png") << old;
    }

    void expectOldFileAlone(const Outcome& r, int status, const std::string& err, const char* what)
    {
        EXPECT_EQ(r.status, status) << what << ": " << r.err;
        EXPECT_EQ(r.err, err) << what;
        EXPECT_EQ(slurp(dir / "out/pic.png"), old) << what;
        EXPECT_EQ(names(dir / "out"), std::set<std::string>{"pic.png"}) << what;
    }

    std::string old;
};

TEST_F(WriteFaults, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    // A 256 KiB file system, nearly full: the header fits, the image not.
    const fs::path small = dir / "out";
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "): run the tests as root";
    mounts.push_back(small.string());
    std::ofstream(small / "pic.png") << old;
    std::ofstream(small / ".filler") << std::string(200 * 1024, 'x');
    const Outcome r = run("--size 2000x2000 --max-iter 20 -o out/pic.png");
    fs::remove(small / ".filler");
    expectOldFileAlone(r, 1, "tesmora-render: cannot write 'out/pic.png': No space left on device\n", "full disk");
}

TEST_F(WriteFaults, AFileSizeLimitKeepsTheOldFileAndSaysWhy)
{
    const Outcome r = run("--size 2000x2000 --max-iter 20 -o out/pic.png", [] {
        const rlimit limit{100 * 1024, 100 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    expectOldFileAlone(r, 1, "tesmora-render: cannot write 'out/pic.png': File too large\n", "size limit");
}

TEST_F(WriteFaults, ADeviceThatRefusesEveryWriteSaysWhy)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const Outcome r = run("--size 16x16 --max-iter 20 -o /dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tesmora-render: cannot write '/dev/full': No space left on device\n");
}

TEST_F(WriteFaults, ADirectoryWithoutWritePermissionKeepsTheOldFile)
{
    // Root writes anywhere: the program runs as nobody, for whom the
    // directory is read-only.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "out", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const Outcome r = run("--size 64x64 -o out/pic.png", [] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(121);
    });
    if (r.status == 121 || r.status == 126)
        GTEST_SKIP() << "cannot run the program as nobody here";
    expectOldFileAlone(r, 1,
                       "tesmora-render: cannot write 'out/pic.png': Permission denied; -o takes a writable file in "
                       "an existing directory\n",
                       "read-only directory");
}

TEST_F(WriteFaults, ASignalMidWriteRemovesTheTemporaryFileAndEndsWith128PlusItsNumber)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Sent once the temporary file has bytes: the header is written and
        // bands are on their way.
        const Outcome r = run("--size 6000x6000 --max-iter 2000 --c -0.1,0.65 -o out/pic.png", {}, [&](pid_t pid) {
            for (int i = 0; i < 20000 && !writesInto(pid, dir / "out"); ++i)
                ::usleep(1000);
            ::kill(pid, signal);
        });
        expectOldFileAlone(r, 128 + signal, "", strsignal(signal));
    }
}

TEST_F(RenderProgram, ATallImageStreamsInLittleMemory)
{
#if TESMORA_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory is no measure of the program's";
#endif
    // 1024 x 65536 pixels are 256 MiB as one image of words; streamed in
    // bands the program holds a few hundred kilobytes of them per thread.
    const Outcome r = run("--size 1024x65536 --max-iter 8 --threads 2 -o tall.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.peakKiB, 64 * 1024);
    std::uint32_t w = 0, h = 0;
    EXPECT_EQ(inflatedRowBytes(dir / "tall.png", w, h), 65536u * (1 + 3 * 1024));
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 65536u);
}

TEST_F(RenderProgram, AShortRenderOnATerminalPrintsNothing)
{
    // Standard error a terminal: a render well under a second has no
    // progress line (ProgressTest has the line of a longer one).
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0)
            ::_exit(120);
        ::execl(TESMORA_RENDER, TESMORA_RENDER, "--size", "64x64", "--max-iter", "256", "-o", "quick.png",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    char buffer[256];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, static_cast<std::size_t>(n));
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << seen;
    EXPECT_EQ(seen, "");
}

TEST_F(RenderProgram, TheLimitChosenFromTheViewIsSaidOnStandardError)
{
    struct Case {
        const char* args;
        const char* err;  // the whole of standard error
    };
    const Case cases[] = {
        // Bounded-looking discs at 256 that escape later: the limit rises.
        {"--c 0.35,0.35", "max-iter (1024|2048|4096|8192)\n"},
        {"--c 0.35,0.35 --colouring bands", "max-iter (1024|2048|4096|8192)\n"},
        {"--c -0.123,0.745 --max-iter auto", "max-iter 256\n"},
        {"--c 0.35,0.35 --max-iter 300", ""},
        // A rectangle of the plane is probed as itself, stretched or not.
        {"--c 0.35,0.35 --window -1.2,1.2,-1.2,1.2", "max-iter (1024|2048|4096|8192)\n"},
        {"--c 0.35,0.35 --stretch", "max-iter (1024|2048|4096|8192)\n"},
        {"--c -0.123,0.745 --window 1.5,2.5,1.5,1.6", "max-iter 256\n"},
        // smooth and timed keep their 256 unless asked.
        {"--mode timed", "Nanoseconds Taken: [0-9]+\n"},
        {"--mode timed --c 0.35,0.35 --max-iter auto", "max-iter (1024|2048|4096|8192)\nNanoseconds Taken: [0-9]+\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(std::string("--size 96x64 ") + c.args + " -o pic.png");
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_TRUE(testing::internal::RE::FullMatch(r.err, c.err)) << c.args << ": " << r.err;
    }
    // The limit said is the one the picture has.
    const Outcome r = run("--size 96x64 --c 0.35,0.35 -o auto.png");
    const std::string limit = r.err.substr(9, r.err.size() - 10);
    ASSERT_EQ(run("--size 96x64 --c 0.35,0.35 --max-iter " + limit + " -o asked.png").status, 0);
    EXPECT_EQ(slurp(dir / "auto.png"), slurp(dir / "asked.png"));
}

// The options reach the samples: centre, zoom, c, the limit, aa, the
// palette's seed and the interior colour, in every mode that offers them.
TEST_F(RenderProgram, AContinuousPictureIsItsSamplesColouredAndAveraged)
{
    const std::uint32_t w = 75, h = 40;
    SampleLattice lattice;
    lattice.centerX = "-0.1";
    lattice.centerY = "0.35";
    lattice.zoom = 3;
    lattice.width = w;
    lattice.height = h;
    lattice.aa = 2;
    lattice.cRe = static_cast<float>(-0.123);
    lattice.cIm = static_cast<float>(0.745);
    lattice.maxIter = 300;
    std::string error;
    const auto sampler = makeEscapeSampler(lattice, error);
    ASSERT_TRUE(sampler) << error;
    ::srandom(4);
    Colorizer colorizer;
    colorizer.initRandomColors();
    SampledImage sampled;
    sampled.width = w;
    sampled.height = h;
    sampled.aa = 2;
    sampled.interior = 0x20306000u;
    std::vector<std::uint32_t> want(std::size_t{w} * h);
    ASSERT_TRUE(ContinuousRows(*sampler, colorizer, sampled).rows(0, h, want.data()));
    for (const char* mode : {"block", "scanline"}) {
        const Outcome r = run(std::string("--size 75x40 --c -0.123,0.745 --center -0.1,0.35 --zoom 3 --max-iter 300 "
                                          "--aa 2 --interior '#203060' --seed 4 --mode ") +
                              mode + " -o pic.png");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(packed(image("pic.png")), want) << mode;
    }
}

}  // namespace
