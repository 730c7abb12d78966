// standin: runs the stand-in node and command servers on loopback until it is
// interrupted. "standin --config FILE" reads [Standin] of FILE over the
// defaults; the first start creates the database with the demo organisation.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "standin/StandinServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: standin [--config FILE]\n"
                 "Runs the stand-in node and command servers on loopback.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    CStandinSettings settings;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            std::string error;
            if (!settings.Load(argv[++i], error)) {
                std::fprintf(stderr, "standin: %s\n", error.c_str());
                return 2;
            }
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage();
            return 0;
        } else {
            Usage();
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    CStandinServer server;
    std::string error;
    if (!server.Start(settings, error)) {
        std::fprintf(stderr, "standin: %s\n", error.c_str());
        return 1;
    }
    // One line on stdout that scripts wait for.
    std::printf("standin ready: node %s:%u command %s:%u\n", settings.listenAddress.c_str(), server.NodePort(),
                settings.listenAddress.c_str(), server.CommandPort());
    std::fflush(stdout);
    while (!g_stop)
        pause();
    server.Stop();
    return 0;
}
