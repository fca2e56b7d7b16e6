// SPDX-License-Identifier: MIT
#include "FrameZoom.h"
#include "ScratchFiles.h"
#include "WritingFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;  // 128 + N for a process that signal N ended
    std::string err;
};

// A sequence small enough to render in a blink, zooming into the boundary
// so that every frame differs from the next.
const std::string kSequence = "--size 96x54 --c -0.8,0.156 --center -0.1,0.3 --zoom 1 --zoom-to 1e4 --frames 7";

class RenderSequence : public testing::Test {
protected:
    // Runs a shell command line in the scratch directory with the program
    // first on PATH, standard error to a file.
    Outcome shell(const std::string& line, const std::function<void(pid_t)>& whileRunning = {})
    {
        const std::string programs = fs::path(TESMORA_RENDER).parent_path().string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(scratch.path().c_str()) != 0)
                ::_exit(120);
            const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ::dup2(err, STDERR_FILENO);
            ::setenv("PATH", (programs + ":" + ::getenv("PATH")).c_str(), 1);
            ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (whileRunning)
            whileRunning(pid);
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), fileText(scratch.at("err.txt"))};
        fs::remove(scratch.at("err.txt"));
        return outcome;
    }
    Outcome render(const std::string& args, const std::function<void(pid_t)>& whileRunning = {})
    {
        return shell("exec tesmora-render " + args, whileRunning);
    }

    // Every name under a directory of the scratch one, hidden ones included.
    std::set<std::string> names(const std::string& sub) const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(scratch.at(sub)))
            found.insert(entry.path().filename().string());
        return found;
    }
    std::string bytes(const std::string& name) const { return fileText(scratch.at(name)); }

    // The whole run's frames in whole/, to hold others against.
    void renderWhole(const std::string& sequence = kSequence)
    {
        fs::create_directory(scratch.at("whole"));
        const Outcome r = render(sequence + " -o whole/f-%03d.png");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(onlyLimitsAndArithmetic(r.err)) << r.err;
    }

    // Each frame's own iteration limit, chosen from its view, and the
    // arithmetic where a frame changes it: nothing else.
    static bool onlyLimitsAndArithmetic(const std::string& err)
    {
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);) {
            const bool limit = line.rfind("max-iter ", 0) == 0;
            const bool arithmetic = line == "tesmora-render: double precision";
            if (!limit && !arithmetic)
                return false;
        }
        return true;
    }

    static std::string frame(int k)
    {
        char name[32];
        std::snprintf(name, sizeof name, "f-%03d.png", k);
        return name;
    }

    ScratchDirectory scratch{"tesmora-sequence"};
};

TEST_F(RenderSequence, EveryFrameIsTheImageAtItsZoom)
{
    renderWhole();
    std::set<std::string> expected;
    for (int k = 0; k < 7; ++k)
        expected.insert(frame(k));
    ASSERT_EQ(names("whole"), expected);
    // Frame k is the single image at zoom frameZoom(1, 1e4, 7, k), given to
    // the bit; the first is at --zoom, the last at --zoom-to.
    for (int k = 0; k < 7; ++k) {
        char zoom[40];
        std::snprintf(zoom, sizeof zoom, "%.17g", frameZoom(1, 1e4, 7, static_cast<std::uint32_t>(k)));
        const Outcome r = render("--size 96x54 --c -0.8,0.156 --center -0.1,0.3 --zoom " + std::string(zoom) +
                                 " -o single.png");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(bytes("single.png"), bytes("whole/" + frame(k))) << "frame " << k << " at zoom " << zoom;
    }
    EXPECT_NE(bytes("whole/" + frame(3)), bytes("whole/" + frame(4)));
    // One frame is the image at --zoom.
    ASSERT_EQ(render("--size 96x54 --c -0.8,0.156 --center -0.1,0.3 --zoom 1 --zoom-to 1e4 --frames 1 -o one-%d.png")
                  .status,
              0);
    ASSERT_EQ(render("--size 96x54 --c -0.8,0.156 --center -0.1,0.3 --zoom 1 -o plain.png").status, 0);
    EXPECT_EQ(bytes("one-0.png"), bytes("plain.png"));
}

// Frames of the engine's own single precision (a stretched view) past its
// resolution each have the warning; the sequence says it once, for the
// first of them.
TEST_F(RenderSequence, AWarningAboutTheViewIsSaidOncePerRun)
{
    const Outcome r = render("--size 32x32 --center -0.75,0.1 --zoom 1 --zoom-to 1e7 --frames 5 --stretch "
                             "--max-iter 256 -o f-%d.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("finer than single precision resolves"), std::string::npos) << r.err;
    EXPECT_EQ(names("."), (std::set<std::string>{"f-0.png", "f-1.png", "f-2.png", "f-3.png", "f-4.png"}));
}

TEST_F(RenderSequence, RangesWriteTheWholeRunsFramesToTheByte)
{
    renderWhole();
    // Ranges of one frame, of several, the last one alone, and a different
    // number of threads in each: the frames are the same.
    fs::create_directory(scratch.at("ranged"));
    for (const char* range : {"0:1 --threads 1", "1:4 --threads 2", "4:6 --threads 3", "6:7 --threads 7"}) {
        const Outcome r = render(kSequence + " --frame-range " + range + " -o ranged/f-%03d.png");
        ASSERT_EQ(r.status, 0) << range << ": " << r.err;
    }
    ASSERT_EQ(names("ranged"), names("whole"));
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(bytes("ranged/" + frame(k)), bytes("whole/" + frame(k))) << "frame " << k;
    // A range writes its own frames and no other.
    fs::create_directory(scratch.at("middle"));
    ASSERT_EQ(render(kSequence + " --frame-range 2:4 -o middle/f-%03d.png").status, 0);
    EXPECT_EQ(names("middle"), (std::set<std::string>{frame(2), frame(3)}));
}

TEST_F(RenderSequence, ResumeSkipsFramesThereAndRendersTheMissingOnes)
{
    renderWhole();
    fs::create_directory(scratch.at("again"));
    // Frames 1 and 4 are there (one with other bytes: a skipped frame is not
    // read, only seen); the others are missing.
    putFile(scratch.at("again/" + frame(1)), "frame one, as it was");
    fs::copy_file(scratch.at("whole/" + frame(4)), scratch.at("again/" + frame(4)));
    const Outcome r = render(kSequence + " --resume -o again/f-%03d.png");
    ASSERT_EQ(r.status, 0) << r.err;
    // The count of skipped frames comes first.
    const std::string skipped = "tesmora-render: 2 of 7 frames already written, skipped\n";
    EXPECT_EQ(r.err.rfind(skipped, 0), 0u) << r.err;
    EXPECT_TRUE(onlyLimitsAndArithmetic(r.err.substr(std::min(r.err.size(), skipped.size())))) << r.err;
    EXPECT_EQ(names("again"), names("whole"));
    for (const int k : {0, 2, 3, 4, 5, 6})
        EXPECT_EQ(bytes("again/" + frame(k)), bytes("whole/" + frame(k))) << "frame " << k;
    EXPECT_EQ(bytes("again/" + frame(1)), "frame one, as it was");

    // Within a range only the range's frames count; all there, nothing is
    // rendered.
    const Outcome ranged = render(kSequence + " --resume --frame-range 3:6 -o again/f-%03d.png");
    EXPECT_EQ(ranged.status, 0);
    EXPECT_EQ(ranged.err, "tesmora-render: 3 of 3 frames already written, skipped\n");

    // Without --resume a frame there is rendered again.
    ASSERT_EQ(render(kSequence + " --frame-range 1:2 -o again/f-%03d.png").status, 0);
    EXPECT_EQ(bytes("again/" + frame(1)), bytes("whole/" + frame(1)));

    // A directory under a frame's name is no frame: it is said, not skipped.
    fs::create_directory(scratch.at("dir"));
    fs::create_directory(scratch.at("dir/" + frame(0)));
    const Outcome blocked = render(kSequence + " --resume --frame-range 0:2 -o dir/f-%03d.png");
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("0 of 2 frames already written"), std::string::npos) << blocked.err;
    EXPECT_NE(blocked.err.find("cannot write 'dir/f-000.png': Is a directory"), std::string::npos) << blocked.err;
}

TEST_F(RenderSequence, BadSequencesGetOneLineAndStatus2AndNoFile)
{
    struct Case {
        const char* args;
        const char* named;
    };
    const Case cases[] = {
        {"--frames 3 --zoom-to 9", "--frames needs -o with a pattern"},
        {"--frames 3 --zoom-to 9 -o f.png", "bad value 'f.png' for -o: it has no conversion"},
        {"--frames 3 --zoom-to 9 -o f-%d-%d.png", "more than one conversion"},
        {"--frames 3 --zoom-to 9 -o f-%s.png", "'%s' is no conversion"},
        {"--frames 3 --zoom-to 9 -o f-%n.png", "'%n' is no conversion"},
        {"--frames 3 --zoom-to 9 -o f-%5.2d.png", "'%5.' is no conversion"},
        {"--frames 3 --zoom-to 9 -o f-%-5d.png", "'%-' is no conversion"},
        {"--frames 3 --zoom-to 9 -o f-%30d.png", "at most 20 digits"},
        {"-o f-%03d.png", "a pattern of frame names needs --frames N and --zoom-to Z"},
        {"--frames 3 -o f-%d.png", "--frames needs --zoom-to Z"},
        {"--zoom-to 9 -o f-%d.png", "--zoom-to needs --frames N"},
        {"--frames 0 --zoom-to 9 -o f-%d.png", "bad value '0' for --frames"},
        {"--frames 1000000001 --zoom-to 9 -o f-%d.png", "bad value '1000000001' for --frames"},
        {"--frames x --zoom-to 9 -o f-%d.png", "bad value 'x' for --frames"},
        {"--frames 3 --zoom-to 0 -o f-%d.png", "bad value '0' for --zoom-to"},
        {"--frames 3 --zoom-to -4 -o f-%d.png", "bad value '-4' for --zoom-to"},
        {"--frames 3 --zoom-to nan -o f-%d.png", "bad value 'nan' for --zoom-to"},
        {"--frames 3 --zoom-to 1e999 -o f-%d.png", "bad value '1e999' for --zoom-to"},
        {"--frames 3 --zoom-to 9 --frame-range 2:2 -o f-%d.png", "bad value '2:2' for --frame-range"},
        {"--frames 3 --zoom-to 9 --frame-range 2:1 -o f-%d.png", "bad value '2:1' for --frame-range"},
        {"--frames 3 --zoom-to 9 --frame-range 0:4 -o f-%d.png", "the sequence has 3 frames"},
        {"--frames 3 --zoom-to 9 --frame-range 1 -o f-%d.png", "bad value '1' for --frame-range"},
        {"--frames 3 --zoom-to 9 --frame-range a:b -o f-%d.png", "bad value 'a:b' for --frame-range"},
        {"--frames 3 --zoom-to 9 --frame-range -1:2 -o f-%d.png", "bad value '-1:2' for --frame-range"},
        {"--frames 3 --zoom-to 9 --frame-range 0:2:3 -o f-%d.png", "bad value '0:2:3' for --frame-range"},
        {"--frame-range 0:2", "--frame-range belongs to a zoom sequence"},
        {"--resume", "--resume belongs to a zoom sequence"},
        {"--frames 3 --zoom-to 9 --resume=yes -o f-%d.png", "--resume takes no value"},
        {"--frames 3 --zoom-to 9 --window 0,1,0,1 -o f-%d.png", "cannot be combined with --frames"},
        // The ends of the sequence are views like any other.
        {"--frames 3 --zoom-to 1e-70 -o f-%d.png", "frame 2: bad --center 0,0 --zoom 1e-70: the view reaches past 1e60"},
    };
    for (const Case& c : cases) {
        const Outcome r = render(std::string("--size 16x16 ") + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << ": " << r.err;
        EXPECT_TRUE(fs::is_empty(scratch.path())) << c.args;
    }
}

TEST_F(RenderSequence, AnInterruptLeavesTheCompleteFramesAndNoPartOfAnother)
{
    // Frames that take a while each (iterations deep in the interior), so
    // that the signal comes while one is on its way.
    const std::string slow =
        "--size 200x200 --c -0.1,0.65 --max-iter 3000 --threads 1 --zoom 1 --zoom-to 2 --frames 40";
    renderWhole(slow + " --frame-range 0:4");
    fs::create_directory(scratch.at("out"));
    const Outcome r = render(slow + " -o out/f-%03d.png", [&](pid_t pid) {
        for (int i = 0; i < 20000 && !(fs::exists(scratch.at("out/" + frame(1))) && writesInto(pid, scratch.at("out")));
             ++i)
            ::usleep(1000);
        ::kill(pid, SIGINT);
    });
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    const std::set<std::string> left = names("out");
    ASSERT_GE(left.size(), 2u);
    ASSERT_LE(left.size(), 4u) << "the run ended before the signal came";
    int k = 0;
    for (const std::string& name : left) {
        EXPECT_EQ(name, frame(k));
        EXPECT_EQ(bytes("out/" + name), bytes("whole/" + frame(k))) << name;
        ++k;
    }
}

// The README's GNU parallel line, as it stands there, run with this machine
// alone (":") for the host list, and on a small picture of few frames.
TEST_F(RenderSequence, TheReadmesGnuParallelLineWritesTheWholeRunsFrames)
{
    if (std::system("parallel --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (.ci/deps installs it)";
    const std::string readme = fileText(TESMORA_SOURCE "/README.md");
    const auto begin = readme.find("    N=300\n");
    const auto end = readme.find("-o zoom/f-%06d.png\n", begin);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string line = readme.substr(begin, end + 19 - begin);
    struct Change {
        const char* from;
        const char* to;
    };
    for (const Change& c : {Change{"N=300", "N=7"}, Change{"seq 0 10 ", "seq 0 3 "}, Change{"$1 + 10", "$1 + 3"},
                            Change{"-S 1/alpha,1/beta,1/:", "-S 2/:"},
                            Change{"tesmora-render --c", "tesmora-render --size 96x54 --c"}}) {
        const auto at = line.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from << " in\n" << line;
        line.replace(at, std::string_view(c.from).size(), c.to);
    }
    // The README zooms into the fixed point of z^2 + c that the set spirals
    // about, deep enough for double precision.
    renderWhole("--size 96x54 --c -0.8,0.156 --center -0.5275031186435346,0.07591217835228786 --zoom 1 "
                "--zoom-to 1e10 --frames 7");
    fs::create_directory(scratch.at("zoom"));
    const Outcome r = shell(line);
    ASSERT_EQ(r.status, 0) << line << r.err;
    std::set<std::string> expected;
    for (int k = 0; k < 7; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "f-%06d.png", k);
        expected.insert(name);
        EXPECT_EQ(bytes("zoom/" + std::string(name)), bytes("whole/" + frame(k))) << name;
    }
    EXPECT_EQ(names("zoom"), expected);
}

TEST_F(RenderSequence, HelpNamesTheSequenceOptions)
{
    const Outcome r = render("--help >help.txt");
    ASSERT_EQ(r.status, 0);
    const std::string help = bytes("help.txt");
    for (const char* part : {"--frames N", "--zoom-to Z", "--frame-range A:B", "--resume", "%0Nd", "%%"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace
