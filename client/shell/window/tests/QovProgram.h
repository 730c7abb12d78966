#pragma once
// The program in a test: a copy of qov in a fresh application folder with
// the build's libraries, started and waited for, and a fixture that has it
// sign in as alice to the stand-in servers of the test's process; what the
// display and the copy's logs show of its windows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "standin/StandinHarness.h"
#include "ui/Screenshot.h"

extern char** environ;

namespace qovtest {

namespace fs = std::filesystem;

// A copy of the program in a fresh application folder (its settings file
// and data are found beside it), with the libraries of the build.
class CQovFolder {
public:
    CQovFolder()
    {
        const fs::path bin = fs::path(KV_QOV_PROGRAM).parent_path();
        fs::copy_file(KV_QOV_PROGRAM, m_tmp / "qov");
        fs::copy_file(bin / "version.xml", m_tmp / "version.xml");
        fs::copy_file(bin / "tqa.db", m_tmp / "tqa.db");
        fs::create_directory_symlink(bin / "Skins", m_tmp / "Skins");
        fs::create_directory_symlink(bin / "Languages", m_tmp / "Languages");
        fs::create_directory_symlink(bin / "VUVIVITAB", m_tmp / "VUVIVITAB");
        fs::create_directory_symlink(bin / "Webs", m_tmp / "Webs");
        fs::create_directory_symlink(bin / "sound", m_tmp / "sound");
        m_libs = bin.string();
    }
    const CTempFolder& Tmp() const { return m_tmp; }
    std::string Log() const
    {
        std::ifstream in(m_tmp / "qov.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Starts the copy with its standard error in qov.log (or log).
    pid_t Start(const std::vector<std::string>& args, const std::string& log = "qov.log", bool withDisplay = true)
    {
        std::vector<std::string> texts{m_tmp / "qov"};
        texts.insert(texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& t : texts)
            argv.push_back(t.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string var(*e);
            if (var.rfind("LD_LIBRARY_PATH=", 0) != 0 && var.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                (withDisplay || var.rfind("DISPLAY=", 0) != 0))
                env.push_back(var);
        }
        env.push_back("LD_LIBRARY_PATH=" + m_libs);
        env.push_back("XDG_RUNTIME_DIR=" + m_tmp.Path());
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string logPath = m_tmp / log;
        posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, texts[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

private:
    CTempFolder m_tmp;
    std::string m_libs;
};

// The exit status, or -1 when the process did not end in time (it is then
// killed).
inline int WaitExit(pid_t pid, int timeoutMs)
{
    int status = 0;
    if (WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs))
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// What a command of the display's tools printed; empty when it failed.
inline std::string Tool(const std::string& command)
{
    std::string out;
    if (FILE* f = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, f))
            out += buf;
        pclose(f);
    }
    return out;
}

// The xdotool commands that put the pointer at (x, y) and wait until it is
// there. xdotool's --sync waits for the pointer to move, and waits 15 s for
// nothing when it stands there already: a step beside the place first (not
// waited for) gives it a move to see.
inline std::string PointerTo(int x, int y)
{
    return "mousemove " + std::to_string(x > 0 ? x - 1 : x + 1) + " " + std::to_string(y) + " mousemove --sync " +
           std::to_string(x) + " " + std::to_string(y);
}

// The first of the program's windows (xdotool, by its class) whose title
// is exactly title, as the window manager reads it (_NET_WM_NAME: the
// toolkit gives a Chinese title no WM_NAME outside a UTF-8 locale). Shown
// ones only when asked.
inline std::string WindowTitled(const std::string& title, bool shownOnly = true)
{
    const std::string ids = Tool(std::string("xdotool search ") + (shownOnly ? "--onlyvisible " : "") + "--class qov");
    std::size_t at = 0;
    while (at < ids.size()) {
        const std::size_t end = ids.find('\n', at);
        const std::string id = ids.substr(at, end - at);
        at = end == std::string::npos ? ids.size() : end + 1;
        if (!id.empty() && Tool("xprop -id " + id + " _NET_WM_NAME").find("\"" + title + "\"") != std::string::npos)
            return id;
    }
    return {};
}

// The program's shown windows that the window manager does not manage
// (override-redirect): its skinned menus, one a level, and its other
// pop-ups.
inline std::set<std::string> PopUpsShown()
{
    std::istringstream in(
        Tool("for w in $(xdotool search --onlyvisible --class qov); do xwininfo -id $w | grep -q "
             "'Override Redirect State: yes' && echo $w; done"));
    std::set<std::string> ids;
    for (std::string id; in >> id;)
        ids.insert(id);
    return ids;
}

// Opens a menu with click (xdotool's arguments, ending in the click) and
// presses keys (xdotool key's arguments) once it shows: a key pressed before
// the menu has taken the keyboard goes to the window under it. Each key
// waits for the menu levels it needs to have opened (levels[n]; by default
// 1 for the first key, none after), a level being a pop-up the click or a
// key brought. Then waits until those have gone, pressing Escape for one
// left open (a greyed item takes no key). False when a level did not show.
inline bool ChooseFromMenu(const std::string& click, const std::vector<std::string>& keys,
                           const std::vector<int>& levels = {})
{
    const std::set<std::string> before = PopUpsShown();
    const auto opened = [&before] {
        int count = 0;
        for (const std::string& id : PopUpsShown())
            count += before.count(id) ? 0 : 1;
        return count;
    };
    Tool("xdotool " + click);
    for (std::size_t n = 0; n < keys.size(); ++n) {
        const int level = n < levels.size() ? levels[n] : (n == 0 ? 1 : 0);
        if (level > 0 && !WaitUntil([&] { return opened() >= level; }, 10000)) {
            // What a failing test's output needs to tell a lost click from
            // a lost key.
            const auto line = [](std::string s) { return s.substr(0, s.find('\n')); };
            std::fprintf(stderr, "menu: before key %s %d of %d levels showed; focus %s, active %s\n", keys[n].c_str(),
                         opened(), level, line(Tool("xdotool getwindowfocus")).c_str(),
                         line(Tool("xdotool getactivewindow")).c_str());
            return false;
        }
        Tool("xdotool key " + keys[n]);
    }
    if (!WaitUntil([&] { return opened() == 0; }, 2000))
        Tool("xdotool key Escape");
    return WaitUntil([&] { return opened() == 0; }, 5000);
}

// The window the window manager has made active, as a number; 0 for none.
inline unsigned long ActiveWindow()
{
    return std::strtoul(Tool("xdotool getactivewindow").c_str(), nullptr, 10);
}

// Picks path in the toolkit's file dialog that owner has opened: once the
// window manager has made the dialog active (it then has the keyboard), the
// path goes into its location entry (Control+L) and Return takes it. Typed
// again should the dialog stay (a key that came before it had settled went
// astray). False when no dialog showed or it did not take the path.
inline bool PickInFileDialog(const std::string& owner, const std::string& path)
{
    const unsigned long ownerId = std::strtoul(owner.c_str(), nullptr, 10);
    unsigned long dialog = 0;
    if (!WaitUntil([&] { return (dialog = ActiveWindow()) != 0 && dialog != ownerId; }, 10000))
        return false;
    Tool("xdotool key ctrl+l");
    for (int attempt = 0; attempt < 3; ++attempt) {
        Tool("xdotool key ctrl+a");
        Tool("xdotool type --delay 20 '" + path + "'");
        Tool("xdotool key Return");
        if (WaitUntil([&] { return ActiveWindow() != dialog; }, 10000))
            return true;
    }
    return false;
}

// The session window's 文件 button, in its client area.
constexpr int kFileButtonX = 41, kFileButtonY = 49;

// The user of a session window picks 发送文件(&F)... from its 文件 menu and
// types the path into the file dialog. False when the menu or the dialog
// did not do its part (said on the test's output).
inline bool SendFileFromMenu(const std::string& window, const std::string& path)
{
    Tool("xdotool windowactivate --sync " + window);
    if (!ChooseFromMenu("mousemove --sync --window " + window + " " + std::to_string(kFileButtonX) + " " +
                            std::to_string(kFileButtonY) + " click 1",
                        {"f"})) {
        std::fprintf(stderr, "the file button's menu did not show\n");
        return false;
    }
    if (!PickInFileDialog(window, path)) {
        std::fprintf(stderr, "the file dialog did not take the path\n");
        return false;
    }
    return true;
}

// A window's place and size as the window manager has it.
inline CRect Geometry(const std::string& window)
{
    std::istringstream in(Tool("xdotool getwindowgeometry --shell " + window));
    int x = 0, y = 0, w = 0, h = 0;
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            x = value;
        else if (key == "Y")
            y = value;
        else if (key == "WIDTH")
            w = value;
        else if (key == "HEIGHT")
            h = value;
    }
    return CRect(x, y, x + w, y + h);
}

// The top left of the first link (the history's blue) in that part of the
// screen.
inline std::optional<wxPoint> LinkIn(const CRect& area)
{
    const wxImage shot = GrabScreen(area);
    if (!shot.IsOk())
        return std::nullopt;
    for (int x = 0; x < shot.GetWidth(); ++x)
        for (int y = 0; y < shot.GetHeight(); ++y)
            if (shot.GetBlue(x, y) > 180 && shot.GetRed(x, y) < 90 && shot.GetGreen(x, y) < 90)
                return wxPoint(area.left + x, area.top + y);
    return std::nullopt;
}

inline void KeepScreenshot(const std::string& windowId, const std::string& name)
{
    Tool("import -window " + windowId + " " + name + ".png");
}

// The seconds between a lost connection's sign-in attempts in the copies'
// settings.
constexpr int kReconnectIntervalS = 5;

// The settings of a copy that signs in as user to the stand-in's node
// server at port as it starts.
inline void WriteSignIn(const CQovFolder& qov, int port, const std::string& user, const std::string& password)
{
    std::ofstream(qov.Tmp() / "VUVIVI.INI")
        << "[Login]\nServerIP=127.0.0.1\nServerPort=" << port << "\nReconnectInterval=" << kReconnectIntervalS
        << "\n[messenger_login]\nuserid_count=1\nuserid_0=" << user << "\nuserid_sel=" << user
        << "\nuserid_password=" << password << "\nuserid_domain=demo\nuserid_save=1\nauto_login=1\n";
}

// Adds keys (lines "Key=value\n") to the [Login] section of a copy's
// settings.
inline void AddLoginKeys(const CQovFolder& qov, const std::string& keys)
{
    const fs::path ini = qov.Tmp() / "VUVIVI.INI";
    std::ifstream in(ini);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    text.replace(text.find("[Login]\n"), 8, "[Login]\n" + keys);
    std::ofstream(ini) << text;
}

// How often what is in text.
inline int Occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The session library's trace logs of a copy (one file a day), read whole.
inline std::string SessionLog(const CQovFolder& qov)
{
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(qov.Tmp() / "日志文件", ec)) {
        std::ifstream in(entry.path());
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

class QovSignedIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        WriteSignIn(qov, harness.NodePort(), "alice", "alice-demo");
    }
    bool WaitLog(const std::string& text, int timeoutMs = 10000)
    {
        return WaitUntil([&] { return qov.Log().find(text) != std::string::npos; }, timeoutMs);
    }
    CStandinHarness harness;
    CQovFolder qov;
};

// Two copies, alice's and bob's, set to sign in to the stand-in servers of
// the test's process; whichever a test starts is stopped at its end.
class QovTwoUsers : public ::testing::Test {
protected:
    static constexpr std::uint32_t kAlice = 1001, kBob = 1002;

    void SetUp() override
    {
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        WriteSignIn(alice, harness.NodePort(), "alice", "alice-demo");
        WriteSignIn(bob, harness.NodePort(), "bob", "bob-demo");
    }
    void TearDown() override
    {
        for (pid_t* pid : {&alicePid, &bobPid})
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                EXPECT_EQ(WaitExit(*pid, 10000), 0);
                *pid = -1;
            }
    }
    static bool WaitLog(const CQovFolder& qov, const std::string& text, int timeoutMs = 10000)
    {
        return WaitUntil([&] { return qov.Log().find(text) != std::string::npos; }, timeoutMs);
    }
    void SignIn(CQovFolder& qov, pid_t& pid, const std::string& name, std::uint32_t id)
    {
        pid = qov.Start({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitLog(qov, "signed in as " + name)) << qov.Log();
        ASSERT_TRUE(WaitUntil([&] { return harness.Server().IsOnline(id); }));
    }
    // The stand-in servers go away and come back on the same ports: both
    // copies lose their session (whileAway runs then) and sign in again.
    void ServersComeBack(const std::function<void()>& whileAway = {})
    {
        harness.Stop();
        ASSERT_TRUE(WaitLog(alice, "session ended, reason 0", 20000)) << alice.Log();
        ASSERT_TRUE(WaitLog(bob, "session ended, reason 0", 20000)) << bob.Log();
        if (whileAway)
            whileAway();
        ASSERT_TRUE(harness.StartAgain()) << harness.LastError();
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Occurrences(alice.Log(), "signed in as alice") >= 2 &&
                       Occurrences(bob.Log(), "signed in as bob") >= 2;
            },
            30000))
            << alice.Log() << bob.Log();
        ASSERT_TRUE(WaitUntil([&] { return harness.Server().IsOnline(kAlice) && harness.Server().IsOnline(kBob); }));
    }
    // A second start of the signed-in copy opens its session window with
    // peer, titled title; its id, empty when none shows.
    static std::string OpenWindow(CQovFolder& qov, const std::string& peer, const std::string& title)
    {
        std::string window;
        EXPECT_GT(qov.Start({"cmd=msg/uid=" + peer + "/"}, "second.log"), 0);
        EXPECT_TRUE(WaitUntil([&] { return !(window = WindowTitled(title)).empty(); }, 10000)) << qov.Log();
        return window;
    }

    // Bob's window with alice, opened by her invitation or offer, in front
    // at 600,0 (its id in bobWindow), and the place of its accept link;
    // a fatal failure when either does not show.
    void FindBobsLink(std::string& bobWindow, std::optional<wxPoint>& link)
    {
        ASSERT_TRUE(WaitUntil([&] { return !(bobWindow = WindowTitled("与 艾丽丝 交谈中", false)).empty(); }, 10000))
            << bob.Log();
        Tool("wmctrl -i -a " + bobWindow);
        Tool("xdotool windowmove --sync " + bobWindow + " 600 0");
        ASSERT_TRUE(WaitUntil([&] { return (link = LinkIn(CRect(600, 100, 1000, 180))).has_value(); }, 5000))
            << "no accept link in bob's window";
    }
    // A click on a link found on the screen. A later invitation's link often
    // stands where the pointer still is from the one before.
    static void ClickLink(const wxPoint& link) { Tool("xdotool " + PointerTo(link.x + 4, link.y + 2) + " click 1"); }

    CStandinHarness harness;
    CQovFolder alice, bob;
    pid_t alicePid = -1, bobPid = -1;
};

}  // namespace qovtest
