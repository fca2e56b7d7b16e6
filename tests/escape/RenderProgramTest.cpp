// SPDX-License-Identifier: MIT
#include <QImage>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class RenderProgram : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("tesmora-render-test-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string slurp(const fs::path& p)
    {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs the program with these arguments (shell words), prefixed by
    // `limit` (a shell command such as "ulimit -v N;").
    Outcome run(const std::string& args, const std::string& limit = "")
    {
        const std::string cmd = "cd '" + dir.string() + "' && " + limit + " exec '" TESMORA_RENDER "' " + args +
                                " >out.txt 2>err.txt";
        const int raw = std::system(cmd.c_str());
        return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "out.txt"), slurp(dir / "err.txt")};
    }

    fs::path dir;
};

TEST_F(RenderProgram, HelpNamesEveryOptionWithItsDefault)
{
    const Outcome r = run("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"--c RE,IM", "default -0.8,0.156", "--size WxH", "default 1920x1080", "--max-iter N",
                             "default 256", "--mode", "block", "scanline", "smooth", "timed", "--seed S", "default 1",
                             "-o, --output FILE", "default julia.png", "--help"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

TEST_F(RenderProgram, WritesAnImageOfTheAskedSizeInEveryMode)
{
    for (const char* mode : {"block", "scanline", "smooth", "timed"})
        for (const char* size : {"17x5", "1x1", "48x33"}) {
            const Outcome r = run(std::string("--c -0.4,0.6 --size ") + size + " --max-iter 100 --mode " + mode +
                              " --seed 3 -o pic.png");
            ASSERT_EQ(r.status, 0) << mode << " " << size << ": " << r.err;
            EXPECT_EQ(r.err, "");
            const QImage img((dir / "pic.png").string().c_str());
            ASSERT_FALSE(img.isNull()) << mode << " " << size;
            const std::string got = std::to_string(img.width()) + "x" + std::to_string(img.height());
            EXPECT_EQ(got, size) << mode;
        }
}

TEST_F(RenderProgram, LargestSidesAreAccepted)
{
    for (const char* size : {"16384x1", "1x16384"}) {
        const Outcome r = run(std::string("--size ") + size + " --max-iter 4 -o edge.png");
        ASSERT_EQ(r.status, 0) << size << ": " << r.err;
        const QImage img((dir / "edge.png").string().c_str());
        EXPECT_EQ(std::to_string(img.width()) + "x" + std::to_string(img.height()), size);
    }
}

TEST_F(RenderProgram, SameSeedSamePicture)
{
    ASSERT_EQ(run("--size 64x40 --seed 9 -o a.png").status, 0);
    ASSERT_EQ(run("--size=64x40 --seed=9 --output=b.png").status, 0);
    ASSERT_EQ(run("--size 64x40 --seed 10 -o c.png").status, 0);
    const QImage a((dir / "a.png").string().c_str()), b((dir / "b.png").string().c_str()),
        c((dir / "c.png").string().c_str());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

struct BadCase {
    const char* args;
    const char* named;  // what the message must quote
};

TEST_F(RenderProgram, BadInputGetsOneLineAndStatus2)
{
    const BadCase cases[] = {
        {"--size 0x5", "'0x5'"},          {"--size 16385x2", "'16385x2'"}, {"--size 20", "'20'"},
        {"--size -3x4", "'-3x4'"},        {"--size 4x4x4", "'4x4x4'"},     {"--c 1", "'1'"},
        {"--size 16x0", "'16x0'"},        {"--size 16x16385", "'16x16385'"}, {"--size 16x", "'16x'"},
        {"--c 1e39,0", "'1e39,0'"},       {"--max-iter -5", "'-5'"},         {"--seed 1.5", "'1.5'"},
        {"--c nan,0", "'nan,0'"},         {"--c 1,inf", "'1,inf'"},        {"--c 0.1,0.2x", "'0.1,0.2x'"},
        {"--max-iter 0", "'0'"},          {"--max-iter 2147483648", "'2147483648'"},
        {"--max-iter ten", "'ten'"},      {"--mode fast", "'fast'"},       {"--seed -1", "'-1'"},
        {"--seed 4294967296", "'4294967296'"}, {"--size", "--size"},       {"--colour red", "'--colour'"},
        {"-o ''", "bad -o ''"},                {"stray", "'stray'"},
        // A value left out before the next option: the option is named, not
        // whatever follows.
        {"--mode --size 16x16", "--mode needs a value"}, {"-o --size 16x16", "-o needs a value"},
        {"--c --help", "--c needs a value"},
    };
    for (const BadCase& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "julia.png")) << c.args;
    }
}

TEST_F(RenderProgram, OutputThatCannotBeWrittenFailsWithOneLine)
{
    // A missing directory, a file where a directory should be, a directory
    // where the file should be, and a device that refuses every write: the
    // last must not pass for success because the refusal comes at the flush.
    std::ofstream(dir / "plain.txt") << "x";
    struct Case {
        const char* output;
        const char* reason;
    };
    const Case cases[] = {{"no/such/dir/pic.png", "No such file or directory"},
                          {"plain.txt/pic.png", "Not a directory"},
                          {".", "Is a directory"},
                          {"/dev/full", "No space left on device"}};
    for (const Case& c : cases) {
        if (c.output[0] == '/' && !fs::exists(c.output))
            continue;
        const Outcome r = run(std::string("--size 16x16 -o '") + c.output + "'");
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_EQ(r.err, std::string("tesmora-render: cannot write '") + c.output + "': " + c.reason +
                             "; -o takes a writable file in an existing directory\n")
            << c.output;
    }
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(RenderProgram, BadOutputIsFoundBeforeRendering)
{
    // The timed mode prints its line only once it has rendered.
    const Outcome r = run("--size 16x16 --mode timed -o no/such/dir/pic.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(RenderProgram, ImageTooLargeForMemorySaysSo)
{
#if TESMORA_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
    // 16384 x 16384 words are 1 GiB; the process may map only 600 MiB.
    const Outcome r = run("--size 16384x16384 -o big.png", "ulimit -v 614400;");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not enough memory for a 16384x16384 image"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "big.png"));
}

}  // namespace
