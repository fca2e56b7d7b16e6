// SPDX-License-Identifier: MIT
// The installed tree and the Debian package, as a user or a distribution
// gets them: made by cmake --install and cpack from this build, then used
// from there.
#include "ProgramRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

ProgramRun run(const QString& program, const QStringList& arguments, const QString& directory = QDir::rootPath())
{
    return runProgram(program, arguments, {}, {}, directory, 300000);
}

// Every file and link below `root`, as paths relative to it.
std::set<std::string> treeOf(const QString& root)
{
    std::set<std::string> paths;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.insert(QDir(root).relativeFilePath(it.next()).toStdString());
    return paths;
}

const std::set<std::string> kInstalled = {
    "bin/tesmora",
    "bin/tesmora-render",
    "libexec/xscreensaver/tesmora",
    "share/applications/tesmora.desktop",
    "share/doc/tesmora/changelog.gz",
    "share/doc/tesmora/copyright",
    "share/icons/hicolor/scalable/apps/tesmora.svg",
    "share/man/man1/tesmora-render.1.gz",
    "share/man/man6/tesmora.6.gz",
    "share/tesmora/Tesmora.ui",
    "share/xscreensaver/config/tesmora.xml",
};

// The command lines xscreensaver's panel can make from the configuration
// file: the fixed arguments with each widget at every value it offers an
// end of, and each option of each menu.
std::vector<QStringList> commandLinesOf(const QString& xmlPath, QString* problem)
{
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read ") + xmlPath;
        return {};
    }
    QStringList fixed;
    std::vector<QStringList> variants;
    auto split = [](const QString& text) { return text.split(u' ', Qt::SkipEmptyParts); };
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const auto name = xml.name();
        if (name == QLatin1String("command")) {
            fixed += split(a.value("arg").toString());
        } else if (name == QLatin1String("number")) {
            for (const char* end : {"low", "high", "default"})
                variants.push_back(split(a.value("arg").toString().replace(u'%', a.value(QLatin1String(end)).toString())));
        } else if (name == QLatin1String("option") || name == QLatin1String("boolean")) {
            if (a.hasAttribute("arg-set"))
                variants.push_back(split(a.value("arg-set").toString()));
            if (a.hasAttribute("arg-unset"))
                variants.push_back(split(a.value("arg-unset").toString()));
        }
    }
    if (xml.hasError())
        *problem = xml.errorString();
    std::vector<QStringList> lines;
    QStringList everything = fixed;
    for (const QStringList& variant : variants) {
        lines.push_back(fixed + variant);
        everything += variant;
    }
    lines.push_back(everything);
    return lines;
}

// "--name" for every option that a --help text lists.
std::set<std::string> optionsOf(const QByteArray& help)
{
    std::set<std::string> options;
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*"));
    for (auto it = option.globalMatch(QString::fromUtf8(help)); it.hasNext();)
        options.insert(it.next().captured().toStdString());
    return options;
}

QByteArray manualPage(const QString& gz)
{
    const ProgramRun page = run(QStringLiteral("gzip"), {"-dc", gz});
    EXPECT_EQ(page.status, 0) << gz.toStdString();
    return QByteArray(page.out).replace("\\-", "-");
}

// The installed files the manual page of tesmora names, under `prefix`.
std::set<std::string> installedPaths(const QString& prefix)
{
    std::set<std::string> paths;
    for (const char* path : {"/libexec/xscreensaver/tesmora", "/bin/tesmora", "/share/xscreensaver/config/tesmora.xml",
                             "/share/tesmora/Tesmora.ui"})
        paths.insert(prefix.toStdString() + path);
    return paths;
}

// The absolute paths a page names in its FILES section, of its own files.
std::set<std::string> installedPathsIn(const QByteArray& roff)
{
    std::set<std::string> paths;
    const qsizetype from = roff.indexOf("\n.SH FILES\n");
    const QByteArray files = roff.mid(from, roff.indexOf("\n.SH ", from + 1) - from);
    static const QRegularExpression path(QStringLiteral("^\\.I (/\\S*tesmora\\S*)"), QRegularExpression::MultilineOption);
    for (auto it = path.globalMatch(QString::fromUtf8(files)); it.hasNext();)
        paths.insert(it.next().captured(1).toStdString());
    return paths;
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(prefix.isValid()); }
    QString at(const char* path) const { return prefix.filePath(QLatin1String(path)); }
    QTemporaryDir prefix;
};

TEST_F(InstallTest, TheTreeHasTheHackItsConfigurationManualPagesAndDescriptions)
{
    // What earlier installs from this build recorded is not this test's.
    QFile::remove(QStringLiteral(TESMORA_BUILD_DIR "/install_directories.txt"));
    const ProgramRun install = run(QStringLiteral(CMAKE_COMMAND),
                            {"--install", TESMORA_BUILD_DIR, "--prefix", prefix.path(), "--strip"});
    ASSERT_EQ(install.status, 0) << install.err.toStdString();
    EXPECT_EQ(treeOf(prefix.path()), kInstalled);

    // The hack lives where xscreensaver looks; bin/ links to it.
    const QFileInfo link(at("bin/tesmora"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.canonicalFilePath(), QFileInfo(at("libexec/xscreensaver/tesmora")).canonicalFilePath());
    for (const char* program : {"libexec/xscreensaver/tesmora", "bin/tesmora-render"}) {
        const ProgramRun file = run(QStringLiteral("file"), {"-L", at(program)});
        EXPECT_TRUE(file.out.contains(", stripped")) << file.out.toStdString();
    }

    // Started from anywhere, through the link or not.
    for (const char* program : {"bin/tesmora", "libexec/xscreensaver/tesmora"}) {
        const ProgramRun version = run(at(program), {"--version"}, QDir::tempPath());
        EXPECT_EQ(version.status, 0) << program;
        EXPECT_TRUE(version.out.startsWith("tesmora " TESMORA_VERSION "\n")) << version.out.toStdString();
    }

    // xscreensaver's configuration: well-formed, and every command line it
    // can make is one the installed hack takes.
    const QString xml = at("share/xscreensaver/config/tesmora.xml");
    const ProgramRun lint = run(QStringLiteral("xmllint"), {"--noout", xml});
    EXPECT_EQ(lint.status, 0) << lint.err.toStdString();
    QString problem;
    const std::vector<QStringList> lines = commandLinesOf(xml, &problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_GE(lines.size(), 12u);
    for (const QStringList& line : lines) {
        SCOPED_TRACE(line.join(u' ').toStdString());
        EXPECT_TRUE(line.startsWith(QStringLiteral("-root")));
        // The options are all read before --version answers.
        const ProgramRun parsed = run(at("bin/tesmora"), line + QStringList{"--version"});
        EXPECT_EQ(parsed.status, 0) << parsed.err.toStdString();
    }

    // Each program's manual page names every option its --help lists, and
    // the installed files where they are.
    struct Page {
        const char* program;
        const char* page;
    };
    for (const Page& p : {Page{"bin/tesmora", "share/man/man6/tesmora.6.gz"},
                          Page{"bin/tesmora-render", "share/man/man1/tesmora-render.1.gz"}}) {
        SCOPED_TRACE(p.page);
        const ProgramRun help = run(at(p.program), {"--help"});
        ASSERT_EQ(help.status, 0);
        const QByteArray roff = manualPage(at(p.page));
        EXPECT_TRUE(roff.startsWith(".\\\" SPDX-License-Identifier: MIT\n.TH "));
        EXPECT_FALSE(roff.contains('@')) << "an unreplaced @VARIABLE@";
        for (const std::string& option : optionsOf(help.out))
            EXPECT_TRUE(roff.contains(QByteArray::fromStdString(option))) << option;
    }
    EXPECT_EQ(installedPathsIn(manualPage(at("share/man/man6/tesmora.6.gz"))), installedPaths(prefix.path()));

    QFile copyright(at("share/doc/tesmora/copyright"));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QByteArray licence = copyright.readAll();
    EXPECT_TRUE(licence.contains("\nLicense: MIT\n")) << licence.toStdString();
    EXPECT_TRUE(licence.contains("Permission is hereby granted, free of charge"));

    QFile desktop(at("share/applications/tesmora.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    EXPECT_TRUE(entry.contains("\n[Desktop Entry]\nType=Application\nName=Tesmora\n"));
    EXPECT_TRUE(entry.contains("\nExec=tesmora\n"));
    // The icon it names, drawn at build time, is an SVG.
    EXPECT_TRUE(entry.contains("\nIcon=tesmora\n"));
    const QString icon = at("share/icons/hicolor/scalable/apps/tesmora.svg");
    const ProgramRun svg = run(QStringLiteral("xmllint"), {"--noout", icon});
    EXPECT_EQ(svg.status, 0) << svg.err.toStdString();
    QFile iconFile(icon);
    ASSERT_TRUE(iconFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(iconFile.readAll().contains("<svg xmlns=\"http://www.w3.org/2000/svg\""));

    // An installed hack looks for its settings dialog where it was
    // installed, never in the tree it was built in; without it, it says
    // where it looked.
    ASSERT_TRUE(QFile::remove(at("share/tesmora/Tesmora.ui")));
    QProcess configure;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", prefix.path());
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    configure.setProcessEnvironment(environment);
    configure.setProcessChannelMode(QProcess::MergedChannels);
    configure.setWorkingDirectory(QStringLiteral(TESMORA_BUILD_DIR "/resources"));
    configure.start(at("bin/tesmora"), {"--configure"});
    // It says so and then shows it on the screen until someone answers.
    QByteArray said;
    while (!said.contains("unchanged\n") && configure.waitForReadyRead(60000))
        said += configure.readAll();
    configure.kill();
    configure.waitForFinished();
    EXPECT_TRUE(said.contains("the settings dialog could not be loaded")) << said.toStdString();
    EXPECT_TRUE(said.contains(QDir(at("share/tesmora")).canonicalPath().toUtf8())) << said.toStdString();
    EXPECT_FALSE(said.contains(TESMORA_BUILD_DIR)) << said.toStdString();

    // The README's uninstall, without sudo: every file installed goes, and
    // every directory the install made, so that none stays empty. The
    // settings the run above stored are the user's, and stay.
    const ProgramRun uninstall =
        run(QStringLiteral("sh"),
            {"-c", "xargs -d '\\n' rm -f < install_manifest.txt && "
                   "xargs -d '\\n' rmdir --ignore-fail-on-non-empty < install_directories.txt && "
                   "rm install_directories.txt"},
            QStringLiteral(TESMORA_BUILD_DIR));
    EXPECT_EQ(uninstall.status, 0) << uninstall.err.toStdString();
    EXPECT_EQ(treeOf(prefix.path()), std::set<std::string>{"Tesmora.ini"});
    EXPECT_TRUE(QDir(prefix.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << QDir(prefix.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(' ').toStdString();
}

#ifdef CPACK_COMMAND
// lintian, where it is installed: the package draws no error and no
// warning. Its whole answer is printed, notes and all.
void expectLintianClean(const QString& deb)
{
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty()) {
        std::printf("lintian is not installed (.ci/deps installs it): the package was not checked\n");
        return;
    }
    const ProgramRun lintian = run(QStringLiteral("lintian"), {"--display-info", "--allow-root", deb});
    std::printf("lintian says:\n%s%s", lintian.out.constData(), lintian.err.constData());
    for (const QByteArray& line : lintian.out.split('\n'))
        EXPECT_FALSE(line.startsWith("E: ") || line.startsWith("W: ")) << line.toStdString();
    EXPECT_NE(lintian.status, -1) << "lintian did not finish";
}

TEST_F(InstallTest, TheDebianPackageHoldsTheTreeAndNamesWhatItNeeds)
{
    const ProgramRun pack = run(QStringLiteral(CPACK_COMMAND), {"-G", "DEB", "-B", prefix.path()}, TESMORA_BUILD_DIR);
    ASSERT_EQ(pack.status, 0) << pack.out.toStdString() << pack.err.toStdString();
    const QString deb = prefix.filePath(QStringLiteral("tesmora_" TESMORA_VERSION "_%1.deb"))
                            .arg(QString::fromUtf8(run("dpkg", {"--print-architecture"}).out.trimmed()));
    ASSERT_TRUE(QFileInfo::exists(deb)) << pack.out.toStdString();
    std::printf("%s: %lld bytes\n", qPrintable(QFileInfo(deb).fileName()), QFileInfo(deb).size());

    const ProgramRun contents = run(QStringLiteral("dpkg-deb"), {"--contents", deb});
    ASSERT_EQ(contents.status, 0);
    std::fputs(contents.out.constData(), stdout);
    std::set<std::string> files;
    for (const QByteArray& line : contents.out.split('\n')) {
        const qsizetype at = line.indexOf(" ./usr/");
        if (at >= 0 && !line.startsWith('d'))
            files.insert(line.mid(at + 7).split(' ').front().toStdString());
    }
    EXPECT_EQ(files, kInstalled);

    auto field = [&](const char* name) { return run("dpkg-deb", {"--field", deb, name}).out.trimmed(); };
    EXPECT_EQ(field("Package"), "tesmora");
    EXPECT_EQ(field("Suggests"), "xscreensaver");
    EXPECT_EQ(field("Recommends"), "qt6-wayland");
    EXPECT_EQ(field("Maintainer"), TESMORA_PACKAGE_MAINTAINER);
    const QByteArray depends = field("Depends");
    for (const char* library : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6uitools6", "libegl1", "libx11-6"})
        EXPECT_TRUE(depends.contains(library)) << library << " in " << depends.toStdString();

    // Unpacked where apt would put it, relative to a root of the test's own.
    const QString root = prefix.filePath(QStringLiteral("root"));
    ASSERT_EQ(run("dpkg-deb", {"--extract", deb, root}).status, 0);
    const ProgramRun help = run(root + "/usr/libexec/xscreensaver/tesmora", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: tesmora"));
    EXPECT_TRUE(QFileInfo(root + "/usr/bin/tesmora").isSymLink());
    // The package installs under /usr, and its page says so.
    EXPECT_EQ(installedPathsIn(manualPage(root + "/usr/share/man/man6/tesmora.6.gz")), installedPaths("/usr"));

#ifdef TESMORA_HARDENED
    // Debian's hardening, as the package's binaries carry it: bindings at
    // load time, a read-only relocation table, the stack protector and
    // fortified functions.
    for (const char* program : {"/usr/libexec/xscreensaver/tesmora", "/usr/bin/tesmora-render"}) {
        SCOPED_TRACE(program);
        const ProgramRun dynamic = run(QStringLiteral("readelf"), {"--dynamic", root + program});
        EXPECT_TRUE(dynamic.out.contains("BIND_NOW")) << dynamic.out.toStdString();
        const ProgramRun headers = run(QStringLiteral("readelf"), {"--program-headers", root + program});
        EXPECT_TRUE(headers.out.contains("GNU_RELRO"));
        const ProgramRun symbols = run(QStringLiteral("readelf"), {"--dyn-syms", "--wide", root + program});
        EXPECT_TRUE(symbols.out.contains("__stack_chk_fail"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("__\\w+_chk@")).match(QString::fromUtf8(symbols.out)).hasMatch());
    }
#endif

    expectLintianClean(deb);
}
#endif

}  // namespace
