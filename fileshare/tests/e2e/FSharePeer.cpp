// fsharepeer: one user's share database over a real server client, without
// a window, driven by lines on standard input:
//   share FOLDER | unshare FOLDER   the folder alone
//   step                            one step of the sharing pipeline
//   stop                            the database ends and saves its lists
//   quit                            signs out and ends
// Each line is answered by one line: "ok", or for "step" "step R S P" (files
// registered so far, files shared, files waiting to be hashed). It prints
// "ready" once signed in and the database has loaded its lists.
// Arguments: node port, user, password, domain, version text, download
// folder, list folder (ending with '/').
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "ClientShareOwner.h"
#include "SharedFolderWalk.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "interfaces/KVMTC2SNotifyBase.h"

namespace {

class CPeerNotify : public CKVMTC2SNotifyBase {
public:
    void OnConnected() override { connected = true; }
    void OnLogin(std::uint16_t, std::uint32_t) override { signedIn = true; }
    bool connected = false;
    bool signedIn = false;
};

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: fsharepeer PORT USER PASSWORD DOMAIN VERSION DOWNLOADS LISTS\n");
        return 2;
    }
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    CPeerNotify notify;
    IKVMTC2S* client = CreateKVClient(notify);
    const auto port = static_cast<std::uint16_t>(std::stoul(argv[1]));
    if (!client->Connect("127.0.0.1", port, 0, "", 0, "", "") ||
        !loop.RunUntil([&] { return notify.connected; }, 10000))
        return 3;
    client->Login(argv[2], argv[3], argv[4], argv[5], "");
    if (!loop.RunUntil([&] { return notify.signedIn; }, 10000))
        return 4;

    CClientShareOwner owner(*client, FSPath2WCS(argv[6]), FSPath2WCS(argv[7]));
    auto shares = std::make_unique<CShareFileMgr>(owner, loop);
    shares->StartThread();
    if (!loop.RunUntil([&] { return shares->IsLoaded(); }, 10000))
        return 5;
    Say("ready");

    // Lines are read on a thread of their own and handled on the loop.
    std::atomic<bool> quit{false};
    std::thread reader([&] {
        std::string line;
        while (!quit && std::getline(std::cin, line))
            loop.Post([&, line] {
                const std::size_t blank = line.find(' ');
                const std::string command = line.substr(0, blank);
                const std::wstring folder = blank == std::string::npos ? L"" : FSPath2WCS(line.substr(blank + 1));
                if (command == "share" && shares) {
                    ShareFolder(*shares, folder, false);
                    Say("ok");
                } else if (command == "unshare" && shares) {
                    UnshareFolder(*shares, folder, false);
                    Say("ok");
                } else if (command == "step" && shares) {
                    shares->ShareStep();
                    Say("step " + std::to_string(owner.registeredFiles) + " " +
                        std::to_string(shares->CountSharedFiles()) + " " + std::to_string(shares->CountPending()));
                } else if (command == "stop" && shares) {
                    shares->Stop();
                    shares.reset();
                    Say("ok");
                } else if (command == "quit") {
                    quit = true;
                } else {
                    Say("error " + line);
                }
            });
        quit = true;
    });
    loop.RunUntil([&] { return quit.load(); }, 0xFFFFFFFFu);
    if (shares)
        shares->Stop();
    shares.reset();
    client->Release();
    Say("ok");
    // The reader may still wait for a line that never comes.
    reader.detach();
    std::_Exit(0);
}
