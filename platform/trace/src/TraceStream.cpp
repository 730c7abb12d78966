/*
 * Builds each trace line in one shared buffer and sends it to the console, the log file or both.
 * TraceBegin takes the stream's lock and writes the prefixes, the << operators or TracePrintf add
 * text, and TraceWrite puts the line out and releases the lock. The level and the flags are
 * atomics and the log path has its own mutex, so settings can change while another thread is
 * inside a line. TraceInit fills in all three settings for daily log files.
 */
#include "trace/TraceStream.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "base/Paths.h"
#include "base/TextConv.h"

namespace {

// Formatted arguments of TracePrintf are cut at this many bytes.
constexpr std::size_t kPrintfMax = 512;

std::atomic<int> g_level {0};
std::atomic<std::uint32_t> g_flags {0};
std::mutex g_pathLock;
std::string g_logPath;

// Built on first use, so nothing runs at load, and the language makes this first construction safe
// between threads.
CTraceStream& Stream()
{
    static CTraceStream stream;
    return stream;
}

}  // namespace

// Keeps m_length at 2047 or less and the text terminated. At length 2040 there is room for 7 more
// bytes, so 20 are cut to 7; in a full buffer nothing is added.
void CTraceStream::Append(const char* text, std::size_t len)
{
    const std::size_t room = kBufferSize - 1 - static_cast<std::size_t>(m_length);
    if (len > room)
        len = room;
    std::memcpy(m_text + m_length, text, len);
    m_length += static_cast<int>(len);
    m_text[m_length] = '\0';
}

void CTraceStream::AppendFormat(const char* format, ...)
{
    char buf[kPrintfMax + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what was stored: for 700 the
    // buffer holds 512 bytes, so the count must be capped. A negative result means an error and
    // adds nothing.
    if (n > 0)
        Append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), kPrintfMax));
}

CTraceStream& CTraceStream::operator<<(char value)
{
    Append(&value, 1);
    return *this;
}
CTraceStream& CTraceStream::operator<<(bool value) { return *this << (value ? "true" : "false"); }
CTraceStream& CTraceStream::operator<<(short value) { return Put("%d", value); }
CTraceStream& CTraceStream::operator<<(unsigned short value) { return Put("%u", value); }
CTraceStream& CTraceStream::operator<<(int value) { return Put("%d", value); }
CTraceStream& CTraceStream::operator<<(unsigned int value) { return Put("%u", value); }
CTraceStream& CTraceStream::operator<<(long value) { return Put("%ld", value); }
CTraceStream& CTraceStream::operator<<(unsigned long value) { return Put("%lu", value); }
CTraceStream& CTraceStream::operator<<(long long value) { return Put("%lld", value); }
CTraceStream& CTraceStream::operator<<(float value) { return Put("%f", static_cast<double>(value)); }
CTraceStream& CTraceStream::operator<<(double value) { return Put("%f", value); }
CTraceStream& CTraceStream::operator<<(const char* text)
{
    if (!text)
        text = "NULL";
    // Goes straight to Append, so a long string is limited by the room in the line and not by
    // kPrintfMax.
    Append(text, std::strlen(text));
    return *this;
}

// Higher numbers are more detailed: with threshold 6, level 6 is written and level 7 is not. At
// the starting threshold of 0, level 0 already passes.
bool TraceLevelEnabled(int level) { return g_level.load() >= level; }

// Returns with the lock held. Each call has to be matched by one TraceWrite, directly or through
// TracePrintf, or other threads block at their next line.
CTraceStream& TraceBegin(int level, const char* file, int line)
{
    CTraceStream& s = Stream();
    s.m_lock.Lock();
    s.m_length = 0;
    s.m_text[0] = '\0';
    const std::uint32_t flags = g_flags.load();
    if (flags & TRACE_TIME) {
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        // Milliseconds within the current second: the total since the epoch modulo 1000.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm tm {};
        ::localtime_r(&t, &tm);
        s.AppendFormat("%02d:%02d:%02d:%03d ", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    }
    if (flags & TRACE_LEVEL)
        s.AppendFormat("%d ", level);
    if (flags & TRACE_SOURCE)
        s.AppendFormat("%s( %d ) ", file ? file : "NULL", line);
    return s;
}

// The stream must come from TraceBegin, since the line is finished and unlocked here. Text added
// with << beforehand stays in front of the formatted part.
void TracePrintf(CTraceStream& stream, const char* format, ...)
{
    char buf[kPrintfMax + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    if (n > 0)
        stream.Append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), kPrintfMax));
    TraceWrite(stream);
}

// Puts out the bytes as they are and adds no line break; the caller's text has to contain it.
void TraceWrite(CTraceStream& stream)
{
    // Read again here, so a change made since TraceBegin decides where the line goes but not which
    // prefixes it has.
    const std::uint32_t flags = g_flags.load();
    if (flags & TRACE_CONSOLE) {
        std::fwrite(stream.m_text, 1, static_cast<std::size_t>(stream.m_length), stderr);
        std::fflush(stderr);
    }
    if (flags & TRACE_LOGFILE) {
        // Works on a copy, so the path mutex is not held during file access.
        const std::string path = TraceGetLogPath();
        if (path.size() > 1) {
            if (FILE* f = std::fopen(path.c_str(), "ab")) {
                std::fwrite(stream.m_text, 1, static_cast<std::size_t>(stream.m_length), f);
                std::fclose(f);
            }
        }
    }
    // Released after the output, so that a line is complete in the file and on the console before
    // the next begins.
    stream.m_lock.Unlock();
}

void TraceSetLevel(int level) { g_level = level; }
int TraceGetLevel() { return g_level.load(); }
void TraceSetFlags(std::uint32_t flags) { g_flags = flags; }
std::uint32_t TraceGetFlags() { return g_flags.load(); }

void TraceSetLogPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_pathLock);
    g_logPath = path;
}

std::string TraceGetLogPath()
{
    std::lock_guard<std::mutex> lock(g_pathLock);
    return g_logPath;
}

bool TraceInit(const std::wstring& programFolder, const TraceErrorBox& showError)
{
    if (programFolder.empty())
        return false;
    TraceSetLevel(6);
    // Adds to the flags already set, so a console flag chosen earlier stays on.
    TraceSetFlags(TraceGetFlags() | TRACE_TIME | TRACE_SOURCE | TRACE_LOGFILE);
    std::wstring folder = programFolder;
    if (folder.back() != L'/')
        folder += L'/';
    folder += L"日志文件/";
    const std::string fsFolder = WCS2FSPath(folder);
    // An existing folder is the normal case from the second start on. No failure here ends the
    // set-up: the path is still set and the result is still true.
    if (::mkdir(fsFolder.c_str(), 0755) != 0 && errno != EEXIST && errno != EACCES && showError)
        showError(L"创建文件夹失败", L"错误");
    const std::time_t t = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&t, &tm);
    char name[32];
    // tm counts years from 1900 and months from 0, so 125, 0 and 5 give 20250105.log. The day is
    // that of this call; a program running past midnight keeps the same file until TraceInit is
    // called again.
    std::snprintf(name, sizeof(name), "%4d%02d%02d.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    TraceSetLogPath(fsFolder + name);
    return true;
}

bool TraceInit(const TraceErrorBox& showError) { return TraceInit(GetAplicationPath(), showError); }
