#include "voiceengine/VoiceEngine.h"

#include <atomic>

namespace {
std::atomic<bool> g_started{false};
}

bool InitVoiceEngine()
{
    g_started = true;
    return true;
}

void UnInitVoiceEngine()
{
    g_started = false;
}

bool IsVoiceEngineStarted()
{
    return g_started;
}
