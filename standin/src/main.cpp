// standin: runs the stand-in node and command servers on loopback until it is
// interrupted (SIGINT, SIGTERM or SIGHUP). "standin --config FILE" reads
// [Standin] of FILE over the defaults; the first start creates the database
// with the demo organisation.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include "standin/RelayAssignment.h"
#include "standin/StandinRelay.h"
#include "standin/StandinServer.h"
#include "standin/StandinWeatherPage.h"

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: standin [--config FILE]\n"
                 "Runs the stand-in node and command servers and the media relay on loopback.\n");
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
    // The stop signals are blocked in every thread (the server's threads
    // inherit the mask) and taken with sigwait below, so that none can come
    // between a check and the wait and be missed.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    CStandinServer server;
    std::string error;
    // The media relays: one on the servers' address, a second one when set.
    CStandinRelay first(&server.Log());
    CStandinRelay second(&server.Log());
    std::vector<CStandinRelay*> relays{&first};
    CRelaySettings relaySettings;
    relaySettings.enableRepeatMs = settings.relayEnableRepeatMs;
    relaySettings.silenceMs = settings.relaySilenceMs;
    relaySettings.bandwidthPaceBitsPerSecond = settings.relayBandwidthPaceBps;
    relaySettings.address = settings.listenAddress;
    if (!settings.secondRelayAddress.empty())
        relaySettings.cascadeRelays = {settings.secondRelayAddress};
    if (!first.Start(relaySettings, error)) {
        std::fprintf(stderr, "standin: %s\n", error.c_str());
        return 1;
    }
    std::string relayNames = settings.listenAddress;
    if (!settings.secondRelayAddress.empty()) {
        relaySettings.address = settings.secondRelayAddress;
        relaySettings.cascadeRelays = {settings.listenAddress};
        if (!second.Start(relaySettings, error)) {
            std::fprintf(stderr, "standin: %s\n", error.c_str());
            return 1;
        }
        relays.push_back(&second);
        relayNames += "," + settings.secondRelayAddress;
    }
    CRelayAssignment assignment(relays);
    server.SetRelayAssigner(&assignment);
    if (!server.Start(settings, error)) {
        std::fprintf(stderr, "standin: %s\n", error.c_str());
        return 1;
    }
    CStandinWeatherPage weather;
    if (settings.weatherPort != 0) {
        if (!weather.Start(settings.listenAddress, settings.weatherPort, settings.weatherGzip != 0, error)) {
            std::fprintf(stderr, "standin: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "standin: weather page on %s:%u\n", settings.listenAddress.c_str(), weather.Port());
    }
    // One line on stdout that scripts wait for.
    std::printf("standin ready: node %s:%u command %s:%u relay %s (an endpoint per signed-in session)\n",
                settings.listenAddress.c_str(), server.NodePort(), settings.listenAddress.c_str(), server.CommandPort(),
                relayNames.c_str());
    std::fflush(stdout);
    int received = 0;
    while (sigwait(&stops, &received) != 0) {
    }
    std::fprintf(stderr, "standin: stopping on signal %d\n", received);
    weather.Stop();
    server.Stop();
    second.Stop();
    first.Stop();
    return 0;
}
