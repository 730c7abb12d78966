/*
 * Runs the process helpers against real programs, temporary folders and lock files. The tests set
 * PATH or XDG_RUNTIME_DIR before the calls that depend on them, and they need /bin/sh and the
 * flock tool.
 */
#include "process/Process.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "paths/UserFolders.h"

namespace {

TEST(Process, RunsProgramsWithoutAShell)
{
    CTempFolder tmp;
    EXPECT_TRUE(kvproc::RunProgramAndWait(L"/bin/true", {}));
    EXPECT_FALSE(kvproc::RunProgramAndWait(L"/no/such/program.exe", {}));
    // Arguments arrive as they were given: no splitting, no expansion.
    const std::string marker = tmp / "ran";
    // After -c and its script, "sh" becomes $0, the odd text $1 and the marker path $2. The call
    // returns true even when the comparison fails, so only the marker file proves that the text
    // arrived whole.
    EXPECT_TRUE(kvproc::RunProgramAndWait(
        L"/bin/sh", {L"-c", L"[ \"$1\" = 'a b;$(x)' ] && touch \"$2\"", L"sh", L"a b;$(x)",
                     kvpath::WideFromUtf8(marker)}));
    EXPECT_TRUE(kvpath::PathExists(kvpath::WideFromUtf8(marker)));
}

TEST(Process, ProgramsAreFoundOnThePathInOrder)
{
    CTempFolder first, second;
    const auto script = [](const std::string& path, bool executable) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("#!/bin/sh\n", f);
        std::fclose(f);
        ::chmod(path.c_str(), executable ? 0755 : 0644);
    };
    script(first / "kvtool", false);
    script(second / "kvtool", true);
    ::mkdir((first / "kvdir").c_str(), 0755);
    const std::string path = first.Path() + ":" + second.Path();
    CScopedEnv env("PATH", path.c_str());
    // The first folder's file is not executable and its "kvdir" no file.
    EXPECT_EQ(kvproc::FindProgramOnPath(L"kvtool"), kvpath::WideFromUtf8(second / "kvtool"));
    EXPECT_EQ(kvproc::FindProgramOnPath(L"kvdir"), L"");
    EXPECT_EQ(kvproc::FindProgramOnPath(L"no-such-kvtool"), L"");
    EXPECT_EQ(kvproc::FindProgramOnPath(L""), L"");
    // A name with a slash comes back unsearched, whether or not such a file exists.
    EXPECT_EQ(kvproc::FindProgramOnPath(L"./kvtool"), L"./kvtool");
}

TEST(Process, NamedFlagIsHeldForTheProcess)
{
    CTempFolder tmp;
    CScopedEnv run("XDG_RUNTIME_DIR", tmp.Path().c_str());
    // The first call takes the flag and reports false; the second finds it already held by this
    // process.
    EXPECT_FALSE(kvproc::IsNamedMutexExist(L"Global\\ApplicationSpecificFree"));
    EXPECT_TRUE(kvproc::IsNamedMutexExist(L"Global\\ApplicationSpecificFree"));
    // A fresh process (not a fork, which would share this one's lock) finds
    // the flag taken.
    const std::string lock = tmp / "kvsuite/Global_ApplicationSpecificFree.mutex";
    EXPECT_NE(std::system(("flock -n '" + lock + "' true").c_str()), 0);
    // The counterpart: an unused name in the same folder can be locked, so the failure above comes
    // from the held flag and not from a missing tool or folder.
    EXPECT_EQ(std::system(("flock -n '" + (tmp / "kvsuite/free.mutex") + "' true").c_str()), 0);
}

TEST(Process, ModuleFileTitle)
{
    // This is the test program's own file name, so renaming the built program breaks the check.
    EXPECT_EQ(kvproc::GetModuleFileTitle(), L"process_tests");
}

}  // namespace
