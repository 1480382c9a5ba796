/*
 * Saves packages into scratch folders and checks what lands on disk and what opening it again
 * reports. The failure tests compare the target and its folder before and after a save that cannot
 * finish. Saves under a file size limit run in a forked child, so that neither the limit nor a
 * fatal signal reaches the test process; the parent then judges the exit status and the files.
 * Some tests run unzip or Python as outside tools.
 */
#include "app/docx/docx_package.h"
#include "app/docx/tests/docx_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vz::docx;
using namespace vz::docx::testing;

using vz::test::entryNames;
using vz::test::readBytes;
using vz::test::writeBytes;

namespace {

// Bytes that do not deflate: what the archive holds of them is as large.
std::string noise(std::size_t size, std::uint32_t seed)
{
    // The same seed gives the same bytes on each run. The unsigned arithmetic wraps at 32 bits,
    // and the top byte is taken because the low bits of such a generator repeat after short
    // periods.
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

} // namespace

TEST(DocxPackage, SavedPackageReadsBackWithItsPartsInOrderAndPassesUnzip)
{
    ScratchFolder folder;
    // The extra part holds a zero byte and a byte above 0x7f; its length is passed because the
    // zero byte would otherwise end the string at once.
    DocxPackage package = minimalPackage(documentXml(paragraph("你好")));
    package.setPart("word/media/image1.bin", std::string("\0\1\2\xff", 4));
    ASSERT_TRUE(package.save(folder / "a.docx"));

    // Starts as an error, so the check for None below proves that a successful open sets it.
    PackageError error = PackageError::WriteFailed;
    const auto read = DocxPackage::open(folder / "a.docx", &error);
    ASSERT_TRUE(read) << static_cast<int>(error);
    EXPECT_EQ(error, PackageError::None);
    ASSERT_EQ(read->parts().size(), package.parts().size());
    for (std::size_t i = 0; i < package.parts().size(); ++i) {
        EXPECT_EQ(read->parts()[i].name, package.parts()[i].name);
        EXPECT_EQ(read->parts()[i].bytes, package.parts()[i].bytes);
    }
    // unzip -t tests each entry against its checksum, a reading of the archive independent of
    // DocxPackage. The quotes keep a path with blanks in one piece.
    const std::string command = "unzip -tq '" + (folder / "a.docx").string() + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // Nothing but the package is left beside it.
    EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"a.docx"});
}

TEST(DocxPackage, ASavedReportFollowsTheUsersUmask)
{
    ScratchFolder folder;
    // The umask belongs to the whole process, so it is put back before the first assertion that
    // could leave the test.
    const mode_t previous = ::umask(022);
    const bool saved = minimalPackage(documentXml(paragraph("x"))).save(folder / "a.docx");
    ::umask(previous);
    ASSERT_TRUE(saved);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "a.docx").c_str(), &info), 0);
    // The mask drops the file type bits. A mode of 0666 under umask 022 gives 0644: the owner
    // writes, the others only read.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(DocxPackage, FilesThatAreNoPackageAreNamedForWhatTheyAre)
{
    ScratchFolder folder;
    // old.doc starts with the compound file signature. cut.docx starts like a zip entry but has no
    // archive directory, so the right first bytes alone do not make a package.
    writeBytes(folder / "old.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'));
    writeBytes(folder / "text.docx", "plain text, not an archive");
    writeBytes(folder / "cut.docx", "PK\3\4 cut off");
    // A sound archive without the main document: saving accepts it, opening does not.
    DocxPackage noBody;
    noBody.setPart("[Content_Types].xml", "<Types/>");
    ASSERT_TRUE(noBody.save(folder / "nobody.docx"));

    const struct {
        const char* file;
        PackageError expected;
    } cases[] = {
        {"missing.docx", PackageError::Missing},
        {"old.doc", PackageError::OldBinaryFormat},
        {"text.docx", PackageError::NotAPackage},
        {"cut.docx", PackageError::NotAPackage},
        {"nobody.docx", PackageError::NoMainDocument},
    };
    for (const auto& c : cases) {
        // Starts as None, which no case expects, so a failure that left it unset would show.
        PackageError error = PackageError::None;
        EXPECT_FALSE(DocxPackage::open(folder / c.file, &error)) << c.file;
        EXPECT_EQ(error, c.expected) << c.file;
        EXPECT_FALSE(packageErrorText(error).empty());
    }
    EXPECT_NE(packageErrorText(PackageError::OldBinaryFormat).find(".doc"), std::string::npos);
}

TEST(DocxPackage, AFailedSaveLeavesTheTargetAsItWasAndNoTemporaryFile)
{
    // A file cannot be renamed onto a folder, and the folder inside lets the test see that the
    // target was not cleared away first.
    ScratchFolder folder;
    // A folder in the way of the rename: the save fails at its last step.
    fs::create_directories(folder / "report.docx" / "inside");
    std::string detail;
    EXPECT_FALSE(minimalPackage(documentXml("")).save(folder / "report.docx", &detail));
    EXPECT_FALSE(detail.empty());
    EXPECT_TRUE(fs::is_directory(folder / "report.docx" / "inside"));
    EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"report.docx"});
    // A folder that does not exist fails before anything is written.
    EXPECT_FALSE(minimalPackage(documentXml("")).save(folder / "no" / "report.docx", &detail));
}

// A save that fails part-way, on a disk that fills during it (files limited to
// `fileLimit` bytes), killed there, or refused by the archive at its last part:
// the report saved before stays byte for byte and nothing takes its name.
TEST(DocxPackage, ASaveOnAFullDiskKeepsTheOldReport)
{
    // Refused: save returns false and gives a detail. Killed: the size limit's signal ends the
    // process in the middle of the save.
    enum class Ends { Refused, Killed };
    // The noise keeps its size in the archive, so the sums decide. One part of 200 KiB passes a 40
    // KiB limit by itself. Four parts of 30 KiB each fit under 100 KiB, but their archive of about
    // 120 KiB does not, and two of 60 KiB come to the same. The last case has no limit and fails
    // on a part name that leads out of the archive.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> extraParts;
        rlim_t fileLimit;
        Ends ends;
    } cases[] = {
        {"one part beyond the space left", {{"word/media/image1.bin", noise(200 * 1024, 1)}}, 40 * 1024, Ends::Refused},
        {"every part within the space left, the archive beyond it",
         {{"word/media/image1.bin", noise(30 * 1024, 1)},
          {"word/media/image2.bin", noise(30 * 1024, 2)},
          {"word/media/image3.bin", noise(30 * 1024, 3)},
          {"word/media/image4.bin", noise(30 * 1024, 4)}},
         100 * 1024,
         Ends::Refused},
        {"killed as the disk fills",
         {{"word/media/image1.bin", noise(60 * 1024, 1)}, {"word/media/image2.bin", noise(60 * 1024, 2)}},
         100 * 1024,
         Ends::Killed},
        {"a last part the archive refuses",
         {{"word/media/image1.bin", noise(30 * 1024, 1)}, {"../outside.xml", "<a/>"}},
         RLIM_INFINITY,
         Ends::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two folders, so that leftovers beside the report and leftovers among the staged parts
        // can be checked apart.
        ScratchFolder folder, staging;
        const fs::path report = folder / "report.docx";
        ASSERT_TRUE(minimalPackage(documentXml(paragraph("old"))).save(report));
        const std::string old = readBytes(report);
        DocxPackage bigger = minimalPackage(documentXml(paragraph("new")));
        for (const auto& [name, bytes] : c.extraParts)
            bigger.setPart(name, bytes);

        // The environment, the limits and the signal setting are changed in the child only. The
        // parent could not simply undo them, since an ordinary process may not raise a hard limit
        // again.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A killed save cannot clear its staged parts: they stay in the test's folder.
            ::setenv("TMPDIR", staging.path().c_str(), 1);
            // The default action of SIGXFSZ also dumps core; a limit of zero keeps that file from
            // being written.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // With the signal ignored, a write beyond the limit fails with an error that save can
            // report. In the killed case the default action stays and ends the child.
            if (c.ends == Ends::Refused)
                ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.fileLimit, c.fileLimit};
            std::string detail;
            // Status 0 needs all three: the limit was set, save failed and a detail was given. The
            // child leaves through _exit, so it runs no exit handlers and does not flush output
            // buffers copied from the parent.
            const bool refused = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && !bigger.save(report, &detail) &&
                                 !detail.empty();
            ::_exit(refused ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exact signal is asked for, so a crash for another reason does not pass as the
        // expected kill.
        if (c.ends == Ends::Killed)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Holds for both endings: the old bytes are unchanged and still open as a package.
        EXPECT_EQ(readBytes(report), old);
        PackageError error = PackageError::None;
        EXPECT_TRUE(DocxPackage::open(report, &error)) << static_cast<int>(error);
        // A killed process cannot clean up, so empty folders are asked for only after a refusal.
        if (c.ends == Ends::Refused) {
            EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"report.docx"});
            // The staged parts hold the report's content: a refused save takes them away too.
            EXPECT_TRUE(fs::is_empty(staging.path()));
        }

        // The next save takes the name, and no leftover of a killed one stays beside it.
        ASSERT_TRUE(minimalPackage(documentXml(paragraph("next"))).save(report));
        EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"report.docx"});
    }
}

TEST(DocxPackage, AnOversizedPartIsRefusedBeforeItIsInflated)
{
    ScratchFolder folder;
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // 80 << 20 is 83,886,080 zero bytes, which deflate to a small file: the refusal has to come
    // from the size of the part, not from that of the archive.
    const std::string make = python + " -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'w', "
                             "zipfile.ZIP_DEFLATED); z.writestr('word/document.xml', b'<a/>'); "
                             "z.writestr('word/media/big.bin', bytes(80 << 20)); z.close()\" '" +
                             (folder / "big.docx").string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    PackageError error = PackageError::None;
    std::string detail;
    EXPECT_FALSE(DocxPackage::open(folder / "big.docx", &error, &detail));
    EXPECT_EQ(error, PackageError::TooLarge);
    // The detail names the part that is too large, not the package.
    EXPECT_EQ(detail, "word/media/big.bin");
}
