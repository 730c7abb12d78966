// ./run.sh started a second time in the folder of a running one: it says
// so and stops, and the first run's settings file, servers and ports stay
// as they were. The script runs in a copy of the project's layout whose
// build step and client are stand-ins (the stand-in servers are the real
// program): what is under test is the script's handling of its folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "QovProgram.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace qovtest;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteScript(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << "#!/usr/bin/env bash\n" << text;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// The project's run.sh and the scripts it calls, with an up-to-date build:
// a cmake that has nothing to do, the real stand-in servers and a client
// that reports itself signed in and waits to be ended.
class RunScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path root = tmp.Path(), src = KV_SOURCE_DIR;
        fs::create_directories(root / "scripts");
        fs::create_directories(root / "tools");
        fs::create_directories(root / "build" / "bin");
        fs::copy_file(src / "run.sh", root / "run.sh");
        for (const char* script : {"free-port.sh", "demo-settings.sh"})
            fs::copy_file(src / "scripts" / script, root / "scripts" / script);
        WriteScript(root / "scripts" / "install-deps.sh", "exit 0\n");
        WriteScript(root / "scripts" / "virtual-printer.sh", "exit 1\n");
        WriteScript(root / "tools" / "cmake", "exit 0\n");
        fs::create_symlink(KV_STANDIN_PROGRAM, root / "build" / "bin" / "standin");
        WriteScript(root / "build" / "bin" / "qov", "echo 'signed in as alice (user 1001)' >&2\nexec sleep 600\n");
        m_path = "PATH=" + (root / "tools").string() + ":" + std::getenv("PATH");
    }
    // Starts run.sh with its output in out; its process id.
    pid_t Run(const std::string& out)
    {
        const std::string command = "cd " + tmp.Path() + " && " + m_path +
                                    " KV_ACCOUNT=bob KV_PASSWORD=bob-demo exec ./run.sh >" + out + " 2>&1";
        pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    void TearDown() override
    {
        if (m_first > 0) {
            kill(m_first, SIGTERM);
            EXPECT_GE(WaitExit(m_first, 10000), 0) << "the first run did not end";
            kill(-m_first, SIGKILL);
        }
    }

    CTempFolder tmp;
    std::string m_path;
    pid_t m_first = -1;
};

TEST_F(RunScript, ASecondRunInTheSameFolderSaysSoAndLeavesTheFirstAlone)
{
    const fs::path root = tmp.Path();
    m_first = Run((root / "first.out").string());
    ASSERT_GT(m_first, 0);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(root / "first.out").find("screenshot:") != std::string::npos; }, 30000))
        << ReadFile(root / "first.out");
    const std::string settings = ReadFile(root / "build" / "bin" / "VUVIVI.INI");
    const std::string ports = ReadFile(root / "build" / "run" / "standin.ini");
    ASSERT_NE(settings.find("userid_sel=bob"), std::string::npos) << settings;

    const pid_t second = Run((root / "second.out").string());
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitExit(second, 30000), 1);
    EXPECT_NE(ReadFile(root / "second.out").find("another ./run.sh runs"), std::string::npos)
        << ReadFile(root / "second.out");

    EXPECT_EQ(ReadFile(root / "build" / "bin" / "VUVIVI.INI"), settings);
    EXPECT_EQ(ReadFile(root / "build" / "run" / "standin.ini"), ports);
    // The first run's servers still listen where its settings say.
    const std::string node = ports.substr(ports.find("NodePort = ") + 11,
                                          ports.find('\n', ports.find("NodePort = ")) - ports.find("NodePort = ") - 11);
    EXPECT_EQ(Tool("ss -Hltn 'sport = :" + node + "' | wc -l"), "1\n") << "node port " << node;
    EXPECT_EQ(waitpid(m_first, nullptr, WNOHANG), 0) << "the first run ended";
}

}  // namespace
