#include "AudioTrace.h"

#include "base/Paths.h"
#include "base/TextConv.h"

#include <cstdio>
#include <mutex>
#include <sys/stat.h>

void AudioTraceStart()
{
    AudioTraceStart(GetAplicationPath());
}

void AudioTraceStart(const std::wstring& programFolder)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    if (TraceGetLevel() > 0)
        return;
    // The stream's own set-up reports only some failures, and in a box: the
    // folder is checked here instead.
    const bool set = TraceInit(programFolder, nullptr);
    std::wstring folder = programFolder;
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    const std::string path = WCS2FSPath(folder + L"日志文件");
    struct stat info {};
    if (!set || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        TraceSetLevel(0);
        TraceSetFlags(0);
        TraceSetLogPath("");
        std::fprintf(stderr, "audio trace off: cannot make the folder %s\n", path.c_str());
    }
}
