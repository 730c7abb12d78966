#pragma once
// A wbpeer program run by a test or a benchmark (WBPEER_PATH), the questions
// asked of it on its stdin, and xdotool for the user's hand on the display.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "PeerProcess.h"
#include "base/testing/WaitUntil.h"

// The display's own input tool; true when it ran.
inline bool Xdotool(const std::string& args)
{
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// A window's place on the screen, in pixels.
struct WBPeerRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    std::string Centre() const { return std::to_string(x + width / 2) + " " + std::to_string(y + height / 2); }
};

class CWBPeer {
public:
    // The board of that id at the relay endpoint; the frame at (x, 0).
    bool Start(std::uint16_t relayPort, std::uint32_t boardId, const std::string& title, int x)
    {
        m_title = title;
        return m_process.Start(
            {WBPEER_PATH, std::to_string(relayPort), std::to_string(boardId), title, std::to_string(x), "0"});
    }
    // Its session client is connected.
    bool Ready() { return !m_process.WaitLine("ready", 0, 20000).empty(); }
    // The answer to one command: the first line with that word after it.
    std::string Ask(const std::string& command)
    {
        const std::size_t from = m_process.LineCount();
        if (!m_process.Send(command))
            return {};
        return m_process.WaitLine(command.substr(0, command.find(' ')) + " ", from);
    }
    // The canvas or a control by its id; empty when not shown.
    WBPeerRect Where(const std::string& what)
    {
        std::istringstream in(Ask("where " + what));
        std::string word, name;
        WBPeerRect r;
        if (!(in >> word >> name >> r.x >> r.y >> r.width >> r.height))
            return {};
        return r;
    }
    // Waits until the window manager has placed the frame: where the X
    // server has its window and where the program says its canvas is have
    // both stayed the same for 300 ms. A frame just shown moves a moment
    // later, once the window manager has put its title bar on it; a picture
    // of the canvas taken before is of the place it left.
    bool WaitPlaced(int timeoutMs = 10000)
    {
        std::string last;
        auto since = std::chrono::steady_clock::now();
        return ::WaitUntil(
            [&] {
                const WBPeerRect c = Where("canvas");
                const std::string place = ServerPlace() + " " + std::to_string(c.x) + " " + std::to_string(c.y);
                const auto now = std::chrono::steady_clock::now();
                if (c.Empty() || place != last) {
                    last = place;
                    since = now;
                    return false;
                }
                return now - since >= std::chrono::milliseconds(300);
            },
            timeoutMs);
    }
    // A point of the canvas, as xdotool takes it.
    std::string Canvas(int x, int y)
    {
        const WBPeerRect c = Where("canvas");
        return std::to_string(c.x + x) + " " + std::to_string(c.y + y);
    }
    // A left click in the middle of a control.
    bool Click(const std::string& control)
    {
        const WBPeerRect r = Where(control);
        return !r.Empty() && Xdotool("mousemove --sync " + r.Centre() + " sleep 0.1 click 1 sleep 0.1");
    }
    // Takes a tool by its button: clicked until the board has it (a click
    // the toolkit took before the button was ready is lost), at most three
    // times. A drag started before would draw with the tool before.
    bool PickTool(const std::string& control)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!Click(control))
                return false;
            if (::WaitUntil([&] { return StateOf("tool") == control; }, 5000))
                return true;
        }
        return false;
    }
    std::string Streams() { return Ask("streams"); }
    std::string State() { return Ask("state"); }
    // The words after key in the state line (count of them).
    std::string StateOf(const std::string& key, int words = 1)
    {
        std::istringstream in(State());
        std::string w, out;
        while (in >> w)
            if (w == key) {
                for (int i = 0; i < words && in >> w; ++i)
                    out += (i ? " " : "") + w;
                return out;
            }
        return {};
    }
    CPeerProcess& Process() { return m_process; }
    // Ends the program (its stdin closed); its exit status or -1.
    int Finish() { return m_process.Finish(10000); }

private:
    // The X server's place and size of the frame's windows, as xdotool
    // prints them.
    std::string ServerPlace() const
    {
        std::string out;
        const std::string command =
            "xdotool search --onlyvisible --name '^" + m_title + "$' getwindowgeometry %@ 2>/dev/null";
        if (FILE* f = popen(command.c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, f))
                out += buf;
            pclose(f);
        }
        return out;
    }

    CPeerProcess m_process;
    std::string m_title;
};
