/*
 * Turns the command line into a start mode and launch data, then starts the program and later
 * shuts it down. InitInstance reads the line first and calls StartUp only if that succeeds, so a
 * request handed to a running instance ends this process before any library is started. StartUp
 * installs waiting update files, reads the version, starts the libraries and creates the main
 * window, whose result is the result of the start. ExitInstance relies on m_librariesStarted to
 * stop only what was started.
 */
#include "shell/TelvoraApp.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include "base/TextConv.h"
#include "paths/UserFolders.h"
#include "shell/ShellHelpers.h"

namespace fs = std::filesystem;

namespace {

// The folder the server connection and the updater write their logs into.
constexpr wchar_t kLogFolder[] = L"日志文件";

// As _wtoi: blanks, a sign, the leading digits; 0 without digits; the int
// range at most.
int Wtoi(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    bool negative = false;
    // Takes one sign at most and steps past it, whether it is minus or plus.
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    long long n = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        n = n * 10 + (text[i] - L'0');
        // Capping after each digit keeps n from overflowing however long the text is. The cap is
        // one above INT_MAX so that -2147483648 can still be reached; a positive 2147483648 is cut
        // to 2147483647 below.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    return static_cast<int>(n);
}

// Cuts the next field, ended by "&", off the front of rest.
bool NextField(std::wstring& rest, std::wstring& field)
{
    // The last piece has no "&" after it and is not taken: "a&b" yields "a", and the next call
    // returns false with "b" still in rest.
    const std::size_t amp = rest.find(L'&');
    if (amp == std::wstring::npos)
        return false;
    field = rest.substr(0, amp);
    rest = rest.substr(amp + 1);
    return true;
}

// Without a slash find gives npos, and substr then returns the whole text.
std::wstring UpToSlash(const std::wstring& rest)
{
    return rest.substr(0, rest.find(L'/'));
}

// Both link forms begin "<scheme>&<domain>&<account>&<password>&"; the fields
// are taken one by one, so a link cut short leaves what it did carry.
bool ReadLinkLogin(std::wstring& rest, const wchar_t* scheme, tagLAUNCH_PARAMS& launch)
{
    std::wstring field;
    // The head only has to contain the scheme, so a quote or a program name around it does no
    // harm.
    if (!NextField(rest, field) || field.find(scheme) == std::wstring::npos)
        return false;
    if (!NextField(rest, field))
        return false;
    launch.domain = field;
    if (!NextField(rest, field))
        return false;
    launch.account = field;
    if (!NextField(rest, field))
        return false;
    launch.password = field;
    return true;
}

}  // namespace

CTelvoraApp::CTelvoraApp(ITelvoraAppHost& host, IAppLibraries& libraries, std::wstring appFolder,
                         IUpdateVerifier* verifier)
    : m_host(host), m_libraries(libraries), m_verifier(verifier), m_appFolder(std::move(appFolder))
{
}

bool CTelvoraApp::InitInstance(const std::wstring& commandLine)
{
    return HandleCommandLine(commandLine) && StartUp();
}

// True means go on with the start. False covers both an unknown line and a request that another
// instance has taken over; the process ends either way.
bool CTelvoraApp::HandleCommandLine(const std::wstring& commandLine)
{
    if (commandLine.empty())
        return true;
    if (HandleMsgCommandLine(commandLine) || HandleDomainCommandLine(commandLine) ||
        HandleCastCommandLine(commandLine))
        return true;
    // The line itself is not logged: a link carries an account and password.
    return false;
}

// Reads "cmd=msg/...uid=<id>/". From "cmd=msg/x/uid=99/more" the part behind cmd= is cut at its
// first slash to "msg", uid= is looked for after that slash, and the id ends at the next one,
// giving 99. The closing slash is required.
bool CTelvoraApp::HandleMsgCommandLine(const std::wstring& commandLine)
{
    const std::size_t cmd = commandLine.find(L"cmd=");
    if (cmd == std::wstring::npos)
        return false;
    const std::wstring afterCmd = commandLine.substr(cmd + 4);
    const std::size_t slash = afterCmd.find(L'/');
    if (slash == std::wstring::npos || afterCmd.substr(0, slash) != L"msg")
        return false;
    const std::wstring fromSlash = afterCmd.substr(slash);
    const std::size_t uid = fromSlash.find(L"uid=");
    if (uid == std::wstring::npos)
        return false;
    const std::wstring afterUid = fromSlash.substr(uid + 4);
    const std::size_t end = afterUid.find(L'/');
    if (end == std::wstring::npos)
        return false;
    const std::wstring userIdText = afterUid.substr(0, end);
    if (userIdText.empty())
        return false;
    // A running instance has taken the chat, so m_handoverUserId stays as it was and false ends
    // this process.
    if (m_host.HandOverChat(userIdText))
        return false;
    m_handoverUserId = StrToUL(userIdText);
    return true;
}

// Needs an "&" after the id, although the password behind it may be empty. Fields read before a
// failure stay in m_launch, so the start mode, set last, is what tells a complete link.
bool CTelvoraApp::HandleDomainCommandLine(const std::wstring& commandLine)
{
    std::wstring rest = commandLine;
    if (!ReadLinkLogin(rest, L"tavmeet://sdomain", m_launch))
        return false;
    std::wstring field;
    if (!NextField(rest, field))
        return false;
    m_launch.vodozadId = Wtoi(field);
    m_launch.vodozadPassword = UpToSlash(rest);
    m_startMode = START_VODOZAD;
    return true;
}

bool CTelvoraApp::HandleCastCommandLine(const std::wstring& commandLine)
{
    std::wstring rest = commandLine;
    if (!ReadLinkLogin(rest, L"tavmeet://scast", m_launch))
        return false;
    std::wstring field;
    if (!NextField(rest, field))
        return false;
    m_launch.castId = Wtoi(field);
    if (!NextField(rest, field))
        return false;
    // castName is kept as narrow text, unlike the other fields, hence the conversion.
    m_launch.castName = PW2A(field);
    m_launch.castKind = Wtoi(UpToSlash(rest));
    m_startMode = START_CAST;
    // Asked last because it needs both numbers. When it succeeds, the start mode is already
    // START_CAST although false is returned.
    if (m_host.HandOverCast(m_launch.castId, m_launch.castKind))
        return false;
    return true;
}

bool CTelvoraApp::StartUp()
{
    const std::wstring logFolder = m_appFolder + kLogFolder;
    // The user is told, but the start goes on without the folder.
    if (!kvpath::MakeFolders(logFolder))
        m_host.ShowError(L"创建文件夹失败", L"错误");
    // Has to come before ReadAppVersion, so that the version is read from the application folder
    // after the update.
    InstallUpdateFiles();
    CopyWindowsFiles();
    m_version = ReadAppVersion(m_appFolder);
    m_libraries.InitVoiceEngine();
    m_libraries.InitAudioIO(false);
    m_libraries.VideoCaptureDeviceInit(true);
    m_libraries.InitSkin();
    // Set before the window is created: if that fails, ExitInstance still shuts the libraries
    // down.
    m_librariesStarted = true;
    return m_host.CreateMainWindow();
}

int CTelvoraApp::ExitInstance()
{
    m_host.DestroyMainWindow();
    if (m_librariesStarted) {
        // Not the reverse of the start order: the skin goes before the
        // devices, whose windows are gone with the main window.
        m_libraries.UnInitVoiceEngine();
        m_libraries.UnInitSkin();
        m_libraries.UnInitAudioIO();
        m_libraries.VideoCaptureDeviceUninit();
        // Keeps a second call from shutting the libraries down twice.
        m_librariesStarted = false;
    }
    return 0;
}

// Moves verified files from TempInstall to the same relative place in the application folder. A
// file that is not verified or cannot be copied stays where it is and is counted as kept.
void CTelvoraApp::InstallUpdateFiles()
{
    const fs::path root(kvpath::Utf8FromWide(m_appFolder + L"TempInstall"));
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return;
    int kept = 0;
    int installed = 0;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Separate from ec, which steers the walk: a problem with one file must not end the loop.
        std::error_code e;
        if (!it->is_regular_file(e))
            continue;
        const fs::path rel = fs::relative(it->path(), root, e);
        const std::wstring relText = kvpath::WideFromUtf8(rel.string());
        // Without a verifier nothing is installed. The verifier is asked by relative path, the
        // same path that decides the target.
        if (e || !m_verifier || !m_verifier->IsVerified(relText)) {
            ++kept;
            continue;
        }
        const fs::path target = fs::path(kvpath::Utf8FromWide(m_appFolder)) / rel;
        fs::create_directories(target.parent_path(), e);
        if (!fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, e) || e) {
            m_host.Log(L"更新文件无法安装，保留: " + relText);
            ++kept;
            continue;
        }
        // Removed only after a successful copy. A failed removal is not reported, and the file is
        // met again at the next start.
        fs::remove(it->path(), e);
        ++installed;
    }
    if (kept > 0 && !m_verifier)
        m_host.Log(L"TempInstall: " + std::to_wstring(kept) +
                   L" file(s) not installed: the updater has not verified them");
    else if (kept > 0)
        m_host.Log(L"TempInstall: " + std::to_wstring(kept) + L" file(s) not installed");
    if (installed > 0)
        m_host.Log(L"TempInstall: " + std::to_wstring(installed) + L" file(s) installed");
}

// Copies nothing, despite its name: it makes the folder, counts its direct entries, logs the count
// if there are some, and returns true on every path.
bool CTelvoraApp::CopyWindowsFiles()
{
    const std::wstring folder = m_appFolder + L"windows";
    kvpath::MakeFolders(folder);
    std::error_code ec;
    int count = 0;
    for (auto it = fs::directory_iterator(kvpath::Utf8FromWide(folder), ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        ++count;
    if (count > 0)
        m_host.Log(L"windows: " + std::to_wstring(count) +
                   L" item(s) left in place: nothing is copied into a system folder");
    return true;
}
