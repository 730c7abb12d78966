// wbpeer: one user's shared whiteboard for tests across processes. A frame
// holds the vodozad board (CreateDlgWB); its host makes the board
// participant 1 of a whiteboard channel registered with the process's local
// relay, and a UDP session client joins that channel to the board of the
// same id at a stand-in relay endpoint. The test drives the window with the
// display's tools and asks what the board holds on stdin, one command a
// line; the answers and events are lines on stdout:
//
//   usage: wbpeer <relay port> <board id> <title> <x> <y>
//   events:   ready (the session client is connected)
//             | disconnected (the client was lost; it is not reopened)
//             with timing on, at each left release on the canvas
//             "released <n> <us>" (n counts them) and after each paint of a
//             page holding more shapes than the last one reported
//             "painted <shapes> <us>" (<us>: the system's monotonic clock)
//   commands: where canvas|<control id>
//                           -> where <what> <x> <y> <width> <height> (screen
//                              pixels) | where <what> none
//             streams       -> streams <pages> <hex of each page's records>
//             state         -> state pages <count> current <n> bar <count>
//                              <current> <list entries> locked <0|1>
//                              enabled <canvas> <tools> <colours> <pages>
//                              <tree> shapes <on the current page> tool
//                              <control id of the board's tool, 0 for none>
//             timing 0|1    -> timing <0|1>
//             quit (or the end of stdin)
//
// Threads: commands and events on the user-interface thread; stdin is read
// by a thread of its own that hands each line over; the channel takes
// blocks on the media threads and hands them to the board's queue.
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "DlgColorBar.h"
#include "DlgPageBar.h"
#include "DlgPageTree.h"
#include "DlgWBMgr.h"
#include "WBBytes.h"
#include "WBToolBar.h"
#include "interfaces/ILocalMcuMgr.h"
#include "whiteboard/WBBarTables.h"
#include "media/IWBSessionClient.h"
#include "media/WBChannel.h"
#include "ui/WxThreadLoop.h"
#include "whiteboard/ShapePage.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

long long NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Print(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The board's channel: blocks the store addresses to the owner go to the
// window (which queues them for its thread).
class CBoardChannel : public CWBChannel {
public:
    explicit CBoardChannel(std::uint32_t id) : CWBChannel(id) {}
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override
    {
        if (sessionId != kvmedia::kWBOwnerSession)
            return CWBChannel::SendWBCommand(sessionId, data, len);
        if (IDlgWB* board = m_board.load())
            board->OnWBData(data, len);
    }
    using CWBChannel::SendWBCommand;
    std::atomic<IDlgWB*> m_board{nullptr};
};

class CPeerApp : public wxApp, public IDlgWBNotify, public IWBSessionClientNotify {
public:
    bool OnInit() override;
    int OnExit() override;

    // IDlgWBNotify: the board's blocks enter the channel as the owner's.
    void SendWBData(const char* data, int length) override
    {
        if (m_channel)
            m_channel->OnWBData(kvmedia::kWBOwnerSession, data, length);
    }
    bool CanDraw() override { return true; }

    // IWBSessionClientNotify, on a network thread.
    void OnWBSessionConnected(std::uint32_t) override
    {
        CallAfter([] { Print("ready"); });
    }

    // The application is the first event filter: it sees the canvas's
    // events before the canvas does.
    int FilterEvent(wxEvent& ev) override;

private:
    void Command(const std::string& line);
    void Where(const std::string& what);
    void Streams();
    void State();
    void Quit();
    // None once quitting: the events the board's own destruction raises
    // reach FilterEvent while the manager is being deleted.
    CDlgWB* Board() { return m_mgr && !m_quitting ? m_mgr->Board() : nullptr; }

    std::unique_ptr<CWxThreadLoop> m_loop;
    ILocalMcuMgr* m_relay = nullptr;
    std::unique_ptr<CBoardChannel> m_channel;
    IWBSessionClient* m_client = nullptr;
    wxFrame* m_frame = nullptr;
    CDlgWBMgr* m_mgr = nullptr;
    wxTimer m_poll;
    std::thread m_stdin;
    std::atomic<bool> m_stdinDone{false};
    bool m_timing = false;
    bool m_quitting = false;
    int m_releases = 0;
    std::size_t m_shapesPainted = 0;
};

bool CPeerApp::OnInit()
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: wbpeer <relay port> <board id> <title> <x> <y>\n");
        return false;
    }
    const auto port = static_cast<std::uint16_t>(std::stoul(argv[1].ToStdString()));
    const auto boardId = static_cast<std::uint32_t>(std::stoul(argv[2].ToStdString()));
    const wxString title = argv[3];
    const int x = std::stoi(argv[4].ToStdString()), y = std::stoi(argv[5].ToStdString());

    m_loop = std::make_unique<CWxThreadLoop>();
    m_relay = CreateLocalMcuMgr(0);
    if (!m_relay) {
        std::fprintf(stderr, "wbpeer: the local relay does not start\n");
        return false;
    }
    m_frame = new wxFrame(nullptr, wxID_ANY, title, wxPoint(x, y), wxDefaultSize);
    m_frame->SetClientSize(620, 480);
    auto* panel = new wxPanel(m_frame);
    IDlgWB* board = CreateDlgWB(*this, panel);
    if (!board) {
        std::fprintf(stderr, "wbpeer: the board window cannot be made\n");
        return false;
    }
    m_mgr = static_cast<CDlgWBMgr*>(board);
    m_mgr->GetTMWnd()->OnResizedWnd(620, 480, true);
    m_frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Quit(); });
    m_frame->Show();

    m_channel = std::make_unique<CBoardChannel>(boardId);
    m_channel->m_board = board;
    if (!m_channel->Connect()) {
        std::fprintf(stderr, "wbpeer: the channel does not register\n");
        return false;
    }
    m_channel->AddSession(kvmedia::kWBOwnerSession);
    m_client = CreateWBSessionClientUDP(*this, boardId, kLoopback, 0, 0, port, 0, 0, 0, 0, false);
    if (!m_client) {
        std::fprintf(stderr, "wbpeer: the session client cannot start\n");
        return false;
    }
    // The owner polls its client: keep-alives and the repeated connect.
    m_poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_client && m_client->IsDisconnected()) {
            Print("disconnected");
            m_client->ReleaseConnections();
            m_client = nullptr;
        }
    });
    m_poll.Start(100);
    m_stdin = std::thread([this] {
        for (std::string line; std::getline(std::cin, line);) {
            CallAfter([this, line] { Command(line); });
            if (line == "quit")
                break;
        }
        m_stdinDone = true;
        CallAfter([this] { Quit(); });
    });
    return true;
}

int CPeerApp::OnExit()
{
    // A reader still waiting for a line (the frame was closed) is left to
    // the process's end.
    if (m_stdin.joinable()) {
        if (m_stdinDone)
            m_stdin.join();
        else
            m_stdin.detach();
    }
    m_channel.reset();
    m_loop.reset();
    return wxApp::OnExit();
}

int CPeerApp::FilterEvent(wxEvent& ev)
{
    CDlgWB* board = Board();
    if (!m_timing || !board || ev.GetEventObject() != board)
        return Event_Skip;
    if (ev.GetEventType() == wxEVT_LEFT_UP) {
        Print("released " + std::to_string(++m_releases) + " " + std::to_string(NowUs()));
    } else if (ev.GetEventType() == wxEVT_PAINT) {
        // Once the paint is done.
        CallAfter([this] {
            CDlgWB* b = Board();
            CShapePage* page = b ? b->Engine().CurrentPage() : nullptr;
            if (page && page->Count() > m_shapesPainted) {
                m_shapesPainted = page->Count();
                Print("painted " + std::to_string(m_shapesPainted) + " " + std::to_string(NowUs()));
            }
        });
    }
    return Event_Skip;
}

void CPeerApp::Command(const std::string& line)
{
    if (m_quitting)
        return;
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "where") {
        std::string what;
        in >> what;
        Where(what);
    } else if (word == "streams") {
        Streams();
    } else if (word == "state") {
        State();
    } else if (word == "timing") {
        int on = 0;
        in >> on;
        m_timing = on != 0;
        if (CDlgWB* b = Board())
            m_shapesPainted = b->Engine().CurrentPage() ? b->Engine().CurrentPage()->Count() : 0;
        m_releases = 0;
        Print("timing " + std::to_string(on ? 1 : 0));
    } else if (word == "quit") {
        Quit();
    } else if (!word.empty()) {
        Print("error unknown command " + word);
    }
}

void CPeerApp::Where(const std::string& what)
{
    wxWindow* w = nullptr;
    if (what == "canvas")
        w = Board();
    else if (!what.empty() && what.find_first_not_of("0123456789") == std::string::npos)
        w = wxWindow::FindWindowById(std::stoi(what), m_frame);
    if (!w || !w->IsShownOnScreen()) {
        Print("where " + what + " none");
        return;
    }
    const wxPoint at = w->GetScreenPosition();
    const wxSize size = w->GetClientSize();
    Print("where " + what + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(size.x) +
          " " + std::to_string(size.y));
}

void CPeerApp::Streams()
{
    CDlgWB* b = Board();
    if (!b)
        return;
    CWBImpl& e = b->Engine();
    std::string out = "streams " + std::to_string(e.PageCount());
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < e.PageCount(); ++i) {
        CWBWriter w;
        e.PageAt(i)->WriteStream(w);
        out += ' ';
        for (std::uint8_t c : w.Data()) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    Print(out);
}

void CPeerApp::State()
{
    CDlgWB* b = Board();
    if (!b)
        return;
    CWBImpl& e = b->Engine();
    const CPageBarModel& bar = b->PageBar()->Model();
    auto on = [](const wxWindow* w) { return std::string(w && w->IsEnabled() ? " 1" : " 0"); };
    const WBToolButton* tool = WBToolButtonOfTool(b->Input().Tool());
    Print("state pages " + std::to_string(e.PageCount()) + " current " + std::to_string(e.CurrentIndex() + 1) +
          " bar " + std::to_string(bar.Count()) + " " + std::to_string(bar.Current()) + " " +
          std::to_string(b->PageBar()->List()->GetCount()) + " locked " + (e.Locked() ? "1" : "0") + " enabled" +
          on(b) + on(b->ToolBar()) + on(b->ColorBar()) + on(b->PageBar()) + on(b->PageTree()) + " shapes " +
          std::to_string(e.CurrentPage() ? e.CurrentPage()->Count() : 0) + " tool " +
          std::to_string(tool ? tool->control : 0));
}

void CPeerApp::Quit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    m_poll.Stop();
    if (m_client)
        m_client->ReleaseConnections();
    m_client = nullptr;
    m_channel->RemoveSession(kvmedia::kWBOwnerSession);
    m_channel->m_board = nullptr;
    m_channel->ReleaseConnections();
    std::exchange(m_mgr, nullptr)->Release();
    m_frame->Destroy();
    m_relay->ReleaseConnections();
    m_relay = nullptr;
    // The application ends with its last frame.
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(CPeerApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
