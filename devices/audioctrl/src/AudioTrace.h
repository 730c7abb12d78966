#pragma once
// The audio library's debug trace: one file a day, "<application
// folder>日志文件/YYYYMMDD.log", lines "HH:MM:SS:mmm file( line ) text".
// Library-wide level 6; a line is written when its level is at most that.
// Any thread; lines are whole.
#include <cstdarg>

// Makes the folder; on failure the trace stays off (one line on standard
// error). Called at InitAudioIO; until then nothing is written.
void AudioTraceStart();
bool AudioTraceEnabled(int level);
void AudioTracePrintf(int level, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#define AUDIO_TRACE(level, ...)                                          \
    do {                                                                 \
        if (AudioTraceEnabled(level))                                    \
            AudioTracePrintf(level, __FILE__, __LINE__, __VA_ARGS__);    \
    } while (0)
