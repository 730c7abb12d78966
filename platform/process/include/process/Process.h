#pragma once
// Processes and process-wide names of the suite: starting programs by path
// and a named flag that tells whether another holder exists. Program names
// are mapped as kvpath::MapProgramName does ("Freshen.exe" -> "Freshen").
// Arguments travel as an argument vector, never through a shell, so no text
// of a caller is interpreted as a command. Any thread.
#include <string>
#include <vector>

namespace kvproc {

// Starts the program and waits, without limit, for it to end. False when it
// cannot be started.
bool RunProgramAndWait(const std::wstring& program, const std::vector<std::wstring>& args);

// Starts the program and returns at once; it is reaped in the background.
bool StartProgram(const std::wstring& program, const std::vector<std::wstring>& args);

// The full path of a program found in the folders of PATH (as a shell would
// find it: the first executable file of that name); empty when none is
// found. A name that holds a '/' is returned as it is.
std::wstring FindProgramOnPath(const std::wstring& name);

// Takes the named flag of this user (a locked file in the runtime folder) for
// the rest of the process; true when it existed already: held by another
// process, or taken before by this one.
bool IsNamedMutexExist(const std::wstring& name);

// The running program's file name without its folder.
std::wstring GetModuleFileTitle();

}  // namespace kvproc
