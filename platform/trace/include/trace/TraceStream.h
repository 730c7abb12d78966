#pragma once
// The debug trace of a library: a locked line buffer, a level threshold, a
// flag word and a log file. A static library: every library that links it
// has its own stream and settings (the session windows and the audio control
// keep separate ones), and none of it runs at load.
//
// A line is written as
//     CTraceStream& s = TraceBegin(level, __FILE__, __LINE__);
//     s << ...;              // or TracePrintf(s, format, ...)
//     TraceWrite(s);         // TracePrintf writes the line itself
// TraceBegin locks the stream and TraceWrite unlocks it, so lines of several
// threads never mix; a thread must end its line before it begins another.
// KV_TRACE does all three when the level is enabled.
//
// Threads: any.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/CritSec.h"

// Flag word bits: what each line starts with and where it goes.
enum : std::uint32_t {
    TRACE_TIME = 0x01,     // "%02d:%02d:%02d:%03d " local time
    TRACE_LEVEL = 0x02,    // the level and a blank
    TRACE_SOURCE = 0x04,   // file "( " line " ) "
    TRACE_LOGFILE = 0x08,  // appended to the log file
    TRACE_CONSOLE = 0x10,  // also to the console (standard error)
};

class CTraceStream {
public:
    // The buffer holds one line; what does not fit is cut.
    static constexpr std::size_t kBufferSize = 2048;

    CTraceStream& operator<<(char value);
    CTraceStream& operator<<(bool value);
    CTraceStream& operator<<(short value);
    CTraceStream& operator<<(unsigned short value);
    CTraceStream& operator<<(int value);
    CTraceStream& operator<<(unsigned int value);
    CTraceStream& operator<<(long value);
    CTraceStream& operator<<(unsigned long value);
    CTraceStream& operator<<(long long value);
    CTraceStream& operator<<(float value);
    CTraceStream& operator<<(double value);
    // "NULL" for a null pointer.
    CTraceStream& operator<<(const char* text);
    CTraceStream& operator<<(const std::string& text) { return *this << text.c_str(); }

    const char* Text() const { return m_text; }
    int Length() const { return m_length; }

private:
    friend CTraceStream& TraceBegin(int level, const char* file, int line);
    friend void TracePrintf(CTraceStream& stream, const char* format, ...);
    friend void TraceWrite(CTraceStream& stream);
    void Append(const char* text, std::size_t len);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    template <typename T>
    CTraceStream& Put(const char* format, T value)
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        AppendFormat(format, value);
#pragma GCC diagnostic pop
        return *this;
    }

    int m_length = 0;
    char m_text[kBufferSize] = {};
    CCritSec m_lock;
};

// True when the threshold is at least level.
bool TraceLevelEnabled(int level);
// Locks the stream, empties it and writes the prefixes the flags ask for.
CTraceStream& TraceBegin(int level, const char* file, int line);
// Appends the formatted text (at most 512 bytes) and writes the line out.
void TracePrintf(CTraceStream& stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the line: to the console with TRACE_CONSOLE, appended to the log file
// with TRACE_LOGFILE and a log path of two characters or more (the file is
// opened and closed again for each line); then unlocks the stream.
void TraceWrite(CTraceStream& stream);

// The settings: threshold (0 at start), flag word (0), log path (empty;
// UTF-8 file-system path).
void TraceSetLevel(int level);
int TraceGetLevel();
void TraceSetFlags(std::uint32_t flags);
std::uint32_t TraceGetFlags();
void TraceSetLogPath(const std::string& path);
std::string TraceGetLogPath();

// The set-up of the suite's libraries: threshold 6, the flags time stamp,
// source position and log file added, and one log file per day,
// "<program folder>日志文件/YYYYMMDD.log", the folder created first. When it
// cannot be created for a reason other than its existing or access being
// denied, showError gets "创建文件夹失败" with the title "错误". False when the
// program's folder is unknown (an empty text).
using TraceErrorBox = std::function<void(const std::wstring& text, const std::wstring& title)>;
bool TraceInit(const std::wstring& programFolder, const TraceErrorBox& showError);
// The same in the running program's folder.
bool TraceInit(const TraceErrorBox& showError);

#define KV_TRACE(level, ...)                                                     \
    do {                                                                         \
        if (TraceLevelEnabled(level))                                            \
            TracePrintf(TraceBegin((level), __FILE__, __LINE__), __VA_ARGS__);   \
    } while (0)
