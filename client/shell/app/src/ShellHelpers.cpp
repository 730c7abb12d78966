/*
 * Supplies the shell with text parsing, file tree work and thin wrappers over process and
 * dynamic-library calls. The file routines and RegisterServerDll send their paths through FsPath,
 * which maps the Windows form and encodes it as UTF-8. RunProgramAndWait instead hands its program
 * text to the process layer unchanged, after cutting the arguments with SplitString.
 */
#include "shell/ShellHelpers.h"

#include <dlfcn.h>
#include <glob.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "paths/UserFolders.h"
#include "paths/WinPath.h"
#include "process/Process.h"

namespace fs = std::filesystem;

namespace {

fs::path FsPath(const std::wstring& path)
{
    return fs::path(kvpath::Utf8FromWide(kvpath::MapWindowsPath(path)));
}

}  // namespace

std::uint32_t StrToUL(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    if (i < text.size() && text[i] == L'+')
        ++i;
    std::uint32_t n = 0;
    // Unsigned arithmetic makes the wrap well defined: "4294967297" gives 1, and "12ab" stops at
    // 12.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>(text[i] - L'0');
    return n;
}

std::wstring IntToStr(int value)
{
    return std::to_wstring(value);
}

int SplitString(std::vector<std::wstring>& pieces, const std::wstring& text, const std::wstring& separators)
{
    pieces.clear();
    std::size_t start = 0;
    for (;;) {
        // Neighbouring separators yield an empty piece: "a,,b" cut at "," gives "a", "" and "b",
        // so the count is 3.
        const std::size_t at = separators.empty() ? std::wstring::npos : text.find_first_of(separators, start);
        if (at == std::wstring::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        // After a trailing separator this equals text.size(), a position substr still accepts; it
        // yields the empty last piece.
        start = at + 1;
    }
    return static_cast<int>(pieces.size());
}

bool IsValidFileName(const std::wstring& text)
{
    return text.find_first_of(L"/\\:*?\"<>|") == std::wstring::npos;
}

std::wstring GetFileExt(const std::wstring& fileName)
{
    const std::size_t dot = fileName.rfind(L'.');
    return dot == std::wstring::npos ? fileName : fileName.substr(dot + 1);
}

bool IsFileExist(const std::wstring& path)
{
    std::error_code ec;
    return fs::exists(FsPath(path), ec);
}

std::uint32_t GetFileSizeByName(const std::wstring& path)
{
    const std::string pattern = FsPath(path).string();
    glob_t g {};
    std::uint32_t size = 0;
    // glob sorts its matches, so the first one is first in that order, not in folder order.
    // Entries that are not regular files are passed over.
    if (::glob(pattern.c_str(), 0, nullptr, &g) == 0) {
        for (std::size_t i = 0; i < g.gl_pathc; ++i) {
            struct stat st {};
            if (::stat(g.gl_pathv[i], &st) == 0 && S_ISREG(st.st_mode)) {
                // A file of 5368709120 bytes (5 GiB) is reported as 1073741824.
                size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(st.st_size) & 0xFFFFFFFFu);
                break;
            }
        }
    }
    ::globfree(&g);
    return size;
}

std::vector<std::wstring> CopyFolderFiles(const std::wstring& source, const std::wstring& destination)
{
    std::vector<std::wstring> copied;
    const fs::path from = FsPath(source);
    const fs::path to = FsPath(destination);
    std::error_code ec;
    fs::create_directories(to, ec);
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Kept apart from ec, which steers the loop: an error on one entry skips just that entry,
        // while an error in the iterator ends the walk with the files copied so far.
        std::error_code e;
        const fs::path rel = fs::relative(it->path(), from, e);
        if (e)
            continue;
        if (it->is_directory(e)) {
            fs::create_directories(to / rel, e);
        } else if (it->is_regular_file(e)) {
            fs::create_directories((to / rel).parent_path(), e);
            if (fs::copy_file(it->path(), to / rel, fs::copy_options::overwrite_existing, e) && !e)
                copied.push_back(kvpath::WideFromUtf8(rel.string()));
        }
    }
    return copied;
}

std::vector<std::wstring> CopyFolderFiles(const std::wstring& destination)
{
    std::error_code ec;
    return CopyFolderFiles(kvpath::WideFromUtf8(fs::current_path(ec).string()), destination);
}

bool DeleteFolderFiles(const std::wstring& folder)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(FsPath(folder), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e;
        // is_directory follows links, so a link to a folder counts as a folder and stays. The walk
        // does not enter it either, because the iterator by default does not follow such links.
        if (!it->is_directory(e))
            fs::remove(it->path(), e);
    }
    return true;
}

bool DeleteFilesInFolder(const std::wstring& folder)
{
    std::error_code ec;
    for (auto it = fs::directory_iterator(FsPath(folder), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code e;
        if (!it->is_directory(e))
            fs::remove(it->path(), e);
    }
    return true;
}

std::wstring GetModuleFileTitle()
{
    return kvproc::GetModuleFileTitle();
}

bool IsMutexExist(const std::wstring& name)
{
    return kvproc::IsNamedMutexExist(name);
}

bool RunProgramAndWait(const std::wstring& program, const std::wstring& arguments)
{
    std::vector<std::wstring> args;
    std::vector<std::wstring> pieces;
    SplitString(pieces, arguments, L" ");
    // Runs of blanks leave empty pieces, dropped here so that they do not reach the program as
    // empty arguments. An argument cannot contain a blank, even in quotes: "my file" in quotes
    // arrives as two arguments, each with one quote sign.
    for (std::wstring& p : pieces) {
        if (!p.empty())
            args.push_back(std::move(p));
    }
    return kvproc::RunProgramAndWait(program, args);
}

bool RegisterServerDll(const std::wstring& path)
{
    // RTLD_NOW resolves all symbols at once, so a library with an unresolved function fails here
    // and not in the middle of the call below.
    void* lib = ::dlopen(FsPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
    using RegisterFn = long (*)();
    // The function's result is not looked at; true tells the caller only that the library was
    // loaded.
    if (auto fn = reinterpret_cast<RegisterFn>(::dlsym(lib, "DllRegisterServer")))
        fn();
    ::dlclose(lib);
    return true;
}
