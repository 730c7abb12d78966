#pragma once
// The audio library's debug trace, on the suite's trace stream (a copy of
// its own inside this library): one file a day, "<application
// folder>日志文件/YYYYMMDD.log", lines "HH:MM:SS:mmm file( line ) text", level
// 6. Any thread; lines are whole.
#include "trace/TraceStream.h"

#include <string>

// Makes the folder, with no message box; when it cannot be made the trace
// stays off and one line goes to standard error. Called at InitAudioIO;
// until then nothing is written. The second form takes the program folder
// (tests).
void AudioTraceStart();
void AudioTraceStart(const std::wstring& programFolder);

#define AUDIO_TRACE(level, ...) KV_TRACE(level, __VA_ARGS__)
