#include "audioctrl/AudioIO.h"

#include <atomic>

namespace {
std::atomic<bool> g_started{false};
}

bool InitAudioIO(bool)
{
    g_started = true;
    return true;
}

void UnInitAudioIO()
{
    g_started = false;
}

bool IsAudioIOStarted()
{
    return g_started;
}
