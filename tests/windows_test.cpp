// What only the Windows build does: long paths in the \\?\ form, the line before a console
// window of the program's own closes, and a pipe whose reader has gone as "Broken pipe".
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/StandardStreams.h"
#include "d88/LongPath.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Run.h"

namespace {

// On success the call returns the length without the terminator, so the string is built from that
// count.
std::wstring currentFolder() {
    wchar_t folder[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryW(DWORD(std::size(folder)), folder);
    return std::wstring(folder, length);
}

TEST(LongPath, FullPathsPastTheLimitTakeTheExtendedForm) {
    const std::wstring name(300, L'n');  // one name longer than the whole limit
    const std::wstring justFits(MAX_PATH - 1 - 3, L'j');  // C:\ and 256: 259 with no terminator
    std::wstring folder = currentFolder();
    // Windows ends the current folder in a backslash only at a drive's root, such as C:\. Adding
    // one elsewhere lets the relative case below join folder and name with exactly one separator.
    if (folder.back() != L'\\') folder += L'\\';
    struct Case {
        const char* what;
        std::wstring path;
        std::wstring expected;
    };
    const Case cases[] = {
        {"a short path", L"C:\\disks\\game.d88", L"C:\\disks\\game.d88"},
        {"one character short of the limit", L"C:\\" + justFits, L"C:\\" + justFits},
        {"at the limit", L"C:\\" + justFits + L"x", L"\\\\?\\C:\\" + justFits + L"x"},
        {"a long path on a drive", L"C:\\disks\\" + name, L"\\\\?\\C:\\disks\\" + name},
        {"slashes, dots and a step up", L"C:/disks/./old/../" + name,
         L"\\\\?\\C:\\disks\\" + name},
        {"a long path on a share", L"\\\\server\\share\\" + name,
         L"\\\\?\\UNC\\server\\share\\" + name},
        {"a long relative path", name, L"\\\\?\\" + folder + name},
        {"already extended", L"\\\\?\\C:\\" + name, L"\\\\?\\C:\\" + name},
        {"a device path", L"\\\\.\\" + name, L"\\\\.\\" + name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wchar_t out[32768];
        // The answer is read through the returned pointer and not from out, because the function
        // may hand back its own argument without using the buffer.
        const wchar_t* opened = d88::extendedLengthPath(c.path.c_str(), out, 32768);
        EXPECT_EQ(std::wstring(opened), c.expected);
    }
    // A full form that does not fit the room given leaves the path as it is.
    wchar_t small[64];
    // With its prefix this path needs 307 units and a terminator, far over the 64 given. The check
    // compares the two pointers, not their text, so a copy of the path would not pass.
    const std::wstring path = L"C:\\" + name;
    EXPECT_EQ(d88::extendedLengthPath(path.c_str(), small, 64), path.c_str());
}

TEST(Console, TheLineBeforeTheWaitSaysWhereTheFilesAre) {
    // Four katakana follow the last backslash. Each is one UTF-16 unit, so size() below counts the
    // same units as the room does.
    const std::wstring folder = L"C:\\disks\\\u30c7\u30a3\u30b9\u30af";
    const std::wstring named =
        L"varnop wrote the files into " + folder + L"; press Enter to close this window.\r\n";
    const std::wstring plain = L"Press Enter to close this window.\r\n";
    struct Case {
        const char* what;
        const char* folderIntro;
        unsigned long room;
        std::wstring expected;
    };
    // The room includes the terminator: size() + 1 just holds the named line. With size() alone
    // the line is not cut short, but gives way to the plain one, which is also what a null intro
    // yields even though a folder is passed.
    const Case cases[] = {
        {"the folder named", "varnop wrote the files into ", 256, named},
        {"no folder to name", nullptr, 256, plain},
        {"exactly room for it", "varnop wrote the files into ", (unsigned long)named.size() + 1,
         named},
        {"one unit short of it", "varnop wrote the files into ", (unsigned long)named.size(),
         plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wchar_t line[256];
        // The returned length must leave out the terminator, or the string built from it would end
        // in an extra null and differ from the expected one.
        const unsigned long length = cli::holdLine(c.folderIntro, folder.c_str(), line, c.room);
        EXPECT_EQ(std::wstring(line, length), c.expected);
    }
}

TEST(WriteErrors, APipeWhoseReaderHasGoneIsABrokenPipe) {
    struct Case {
        const char* what;
        unsigned long systemError;
        int crtErrno;
        int expected;
    };
    // The two pipe errors win over the EINVAL that comes with them. For other system errors, and
    // for 0, the errno value passes through unchanged.
    const Case cases[] = {
        {"the pipe is being closed", ERROR_NO_DATA, EINVAL, EPIPE},
        {"the pipe has been closed", ERROR_BROKEN_PIPE, EINVAL, EPIPE},
        {"a full disk", ERROR_DISK_FULL, ENOSPC, ENOSPC},
        {"a closed stream", 0, EBADF, EBADF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cli::writeErrnoOf(c.systemError, c.crtErrno), c.expected);
    }

    // d88info writing into such a pipe says so.
    testsupport::ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"),
                                   d88test::buildImage(d88test::standardDisk(2, 1, 0, 0))));
    testsupport::RunOptions options;
    // Standard output is the broken pipe, so the message can only be looked for in the captured
    // standard error.
    options.stdoutTo = testsupport::Stdout::brokenPipe;
    const testsupport::RunResult result =
        testsupport::runProgram(D88INFO_PROGRAM, {dir.file("image.d88")}, options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "d88info: write error: Broken pipe\n");
}

TEST(DumpPrograms, NamesInAnyScriptAreReadAndWritten) {
    // "ディスク" (disk) in UTF-8, as the programs take their arguments.
    const std::string disk = "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF";
    testsupport::ScratchDir dir;
    const d88test::Disk clean = d88test::standardDisk(4, 16, 1, 3);
    d88test::Disk damaged = clean;
    // Both the status and one data byte are spoiled, so a repair that restored just one of them
    // would fail the byte comparison below.
    damaged.tracks[2].sectors[5].status = 0xB0;
    damaged.tracks[2].sectors[5].data[7] ^= 0xFF;
    // Written under ASCII names, then given theirs: the image builder's files have ANSI names.
    ASSERT_TRUE(d88test::writeFile(dir.file("1.d88"), d88test::buildImage(damaged)));
    ASSERT_TRUE(d88test::writeFile(dir.file("2.d88"), d88test::buildImage(clean)));
    for (const char* n : {"1.d88", "2.d88"}) {
        // u8path takes the bytes as UTF-8. A path made straight from a std::string would be read
        // in the ANSI code page and give the file another name.
        std::filesystem::rename(std::filesystem::u8path(dir.file(n)),
                                std::filesystem::u8path(dir.file(disk + n)));
    }
    testsupport::RunOptions options;
    options.workDir = dir.path();

    // The damaged copy comes first, so the good sector has to be taken from the second input. The
    // names are relative and resolve in the scratch folder set as workDir.
    const testsupport::RunResult merged = testsupport::runProgram(
        D88MERGE_PROGRAM, {"-o", disk + ".d88", disk + "1.d88", disk + "2.d88"}, options);
    EXPECT_EQ(merged.exitStatus, 0) << merged.err;
    // Text before the summary is skipped. The counts follow from the disk: 4 tracks of 16 sectors
    // make 64, and one was damaged.
    EXPECT_EQ(merged.out.substr(merged.out.find("merged")),
              "merged 64 sectors: 1 repaired, 0 filled, 0 conflicts, 0 still bad, 0 left out\n");
    const d88test::Bytes cleanBytes = d88test::buildImage(clean);
    EXPECT_TRUE(testsupport::readFile(dir.file(disk + ".d88")) ==
                std::string(cleanBytes.begin(), cleanBytes.end()));

    const testsupport::RunResult compared =
        testsupport::runProgram(D88DIFF_PROGRAM, {disk + ".d88", disk + "2.d88"}, options);
    EXPECT_EQ(compared.exitStatus, 0) << compared.err;
    EXPECT_EQ(compared.out,
              "compared 64 sectors: 0 differ, 0 only in A, 0 only in B, 0 tracks in another order\n");

    // The merged image holds a single disk, so its only part is numbered 0 and must equal the
    // whole file.
    const testsupport::RunResult split =
        testsupport::runProgram(D88SPLIT_PROGRAM, {disk + ".d88"}, options);
    EXPECT_EQ(split.exitStatus, 0) << split.err;
    EXPECT_EQ(split.out, "wrote " + disk + ".0.d88\n");
    EXPECT_EQ(testsupport::readFile(dir.file(disk + ".0.d88")),
              testsupport::readFile(dir.file(disk + ".d88")));
    // The full listing also proves that no temporary stayed behind. It stands in byte order: a dot
    // sorts before a digit, and 0 before d.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{disk + ".0.d88", disk + ".d88",
                                                       disk + "1.d88", disk + "2.d88"}));
}

}  // namespace
