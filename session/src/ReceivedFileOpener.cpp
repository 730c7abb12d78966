/*
 * Turns the path of a received file into a program with arguments and starts it. OpenReceivedFile
 * gets the command from OpenCommandFor, which tests the extension first and IsRunnableFile second,
 * then finds the program and hands over the argument vector. IsRunnableFile weighs execute bits,
 * the content type by name, the content type by leading bytes and a "#!" start; one hit is enough.
 * No state is kept between calls.
 */
#include "ReceivedFileOpener.h"

#include <filesystem>

#include <gio/gio.h>

#include "SessionText.h"
#include "base/TextConv.h"
#include "process/Process.h"

namespace {

bool EqualsNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

// Content types that open by running: programs, scripts and launchers.
bool IsRunnableType(const char* type)
{
    static const char* const kRunnable[] = {
        "application/x-executable",
        "application/x-sharedlib",
        "application/x-desktop",
        "application/x-shellscript",
        "application/x-msdownload",
        "application/x-ms-dos-executable",
        "application/x-pie-executable",
        "application/vnd.microsoft.portable-executable",
        "text/x-python",
        "text/x-python3",
        "application/x-perl",
        "application/x-ruby",
        "application/x-java-archive",
        "application/x-appimage",
        "application/x-sh",
        "text/x-shellscript",
        "application/x-csh",
    };
    for (const char* r : kRunnable)
        if (g_content_type_is_a(type, r))
            return true;
    // GIO also counts plain text as possibly executable, so text/plain and its subtypes are let
    // through here. A script type derived from text/plain therefore counts as runnable only
    // through the table above.
    return g_content_type_can_be_executable(type) && !g_content_type_is_a(type, "text/plain");
}

}  // namespace

bool IsRunnableFile(const std::wstring& path)
{
    namespace fs = std::filesystem;
    const std::string file = WCS2FSPath(path);
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    // Directories carry execute bits too, hence the regular-file test. When the status cannot be
    // read, the name and the content below decide alone.
    if (!ec &&
        (st.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
            fs::perms::none &&
        fs::is_regular_file(st))
        return true;
    // By name and by the first bytes, as the desktop decides.
    guchar head[4096];
    gsize got = 0;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    gboolean uncertain = FALSE;
    gchar* byName = g_content_type_guess(file.c_str(), nullptr, 0, &uncertain);
    // With nothing read, null goes in instead of the uninitialised buffer.
    gchar* byData = g_content_type_guess(nullptr, got ? head : nullptr, got, &uncertain);
    const bool runnable = (byName && IsRunnableType(byName)) || (byData && IsRunnableType(byData)) ||
                          (got >= 2 && head[0] == '#' && head[1] == '!');
    g_free(byName);
    g_free(byData);
    return runnable;
}

tagOpenCommand OpenCommandFor(const std::wstring& path, const std::wstring& programFolder)
{
    // Tested before IsRunnableFile, so a recording goes to the player even with an execute bit
    // set. The folder is joined without a separator and must end in one.
    if (EqualsNoCase(GetFileExtension(path), L".kva"))
        return {programFolder + L"KVAVPlayer", {path}};
    if (IsRunnableFile(path)) {
        const std::wstring folder = FSPath2WCS(std::filesystem::path(WCS2FSPath(path)).parent_path().string());
        // A bare file name has an empty parent path; "." then stands for the current folder.
        return {L"xdg-open", {folder.empty() ? L"." : folder}};
    }
    return {L"xdg-open", {path}};
}

bool OpenReceivedFile(const std::wstring& path, const std::wstring& programFolder)
{
    tagOpenCommand command = OpenCommandFor(path, programFolder);
    const std::wstring program = kvproc::FindProgramOnPath(command.program);
    if (program.empty())
        return false;
    return kvproc::StartProgram(program, command.args);
}
