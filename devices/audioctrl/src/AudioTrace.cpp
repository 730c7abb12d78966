#include "AudioTrace.h"

#include "base/Paths.h"
#include "base/TextConv.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kTraceLevel = 6;

struct TraceState {
    std::mutex mutex;
    std::atomic<bool> on{false};
    std::string folder;  // ends with '/'
};

TraceState& State()
{
    static TraceState* state = new TraceState;
    return *state;
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

void AudioTraceStart()
{
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    if (state.on)
        return;
    const std::string folder = WCS2FSPath(GetAplicationPath()) + "日志文件/";
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "audio trace off: cannot make %s: %s\n", folder.c_str(), std::strerror(errno));
        return;
    }
    state.folder = folder;
    state.on = true;
}

bool AudioTraceEnabled(int level)
{
    return level <= kTraceLevel && State().on;
}

void AudioTracePrintf(int level, const char* file, int line, const char* format, ...)
{
    if (!AudioTraceEnabled(level))
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);

    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int millis =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);

    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    char name[32];
    std::snprintf(name, sizeof(name), "%4d%02d%02d.log", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    std::FILE* out = std::fopen((state.folder + name).c_str(), "a");
    if (!out)
        return;
    std::fprintf(out, "%02d:%02d:%02d:%03d %s( %d ) %s", local.tm_hour, local.tm_min, local.tm_sec, millis,
                 BaseName(file), line, text);
    std::fclose(out);
}
