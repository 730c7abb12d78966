#pragma once
// Opens a received file from its link in the conversation: a recording
// (".kva", any case) in the suite's player "KVAVPlayer" of the program
// folder, with the path as its one argument; any other file with the
// desktop's opener, xdg-open. The peer chose the file and its type, so a
// file the desktop would run instead of showing (an execute bit, a
// launcher, a script or a program by its content type) is not opened: its
// folder is. Programs start from argument vectors, never through a shell.
//
// No window (GIO's content types); user-interface thread.
#include <string>
#include <vector>

struct tagOpenCommand {
    std::wstring program;  // a program of the folder, or a name on the PATH
    std::vector<std::wstring> args;
};

// Whether opening the file would run it.
bool IsRunnableFile(const std::wstring& path);
tagOpenCommand OpenCommandFor(const std::wstring& path, const std::wstring& programFolder);
// Starts the command; false when it cannot be started (nothing reported).
bool OpenReceivedFile(const std::wstring& path, const std::wstring& programFolder);
