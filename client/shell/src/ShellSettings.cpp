/*
 * Keeps the program's settings in one ini file and in public members. The Load methods fill the
 * members from the file with a default for each key, and the Save methods write the members back
 * under the same section and key. Saving goes through a CWriteBatch, which attempts every write,
 * remembers the first failure and reports it once in Finish. A group has to be loaded before it is
 * saved, because saving writes the members as they stand. The account, tab and service getters
 * read the ini object at each call instead of a member.
 */
#include "shell/ShellSettings.h"

#include "paths/UserFolders.h"
#include "paths/WinPath.h"
#include "secret/SecretStore.h"

namespace {

constexpr wchar_t kLogin[] = L"Login";
constexpr wchar_t kVideo[] = L"Video";
constexpr wchar_t kAudio[] = L"Audio";
constexpr wchar_t kMessenger[] = L"messenger_login";
constexpr wchar_t kTabConfig[] = L"TabConfig";
constexpr wchar_t kUrl[] = L"Url";

// Windows texts of the fixed folders, mapped where they are made.
constexpr wchar_t kPrinterPages[] = L"C:\\kVTemp\\";
// Ends in a backslash because kSharedDocuments is appended to it directly, which makes the second
// folder a child of the first.
constexpr wchar_t kFileCabinet[] = L"d:\\办公文件柜\\";
constexpr wchar_t kSharedDocuments[] = L"我的共享文件\\";

}  // namespace

// One save operation. A failed write does not stop the ones after it, so one bad key does not cost
// the user the rest. The batch holds a reference to its owner and lives only inside a Save method.
// Finish has to be called, since nothing is reported when the batch is merely destroyed.
class CShellSettings::CWriteBatch {
public:
    CWriteBatch(CShellSettings& owner, std::wstring what) : m_owner(owner), m_what(std::move(what)) {}

    void Text(const std::wstring& value, const wchar_t* key, const wchar_t* section)
    {
        Note(m_owner.m_ini.WriteString(value, key, section), key, section);
    }
    void Int(int value, const wchar_t* key, const wchar_t* section)
    {
        Note(m_owner.m_ini.WriteInt(value, key, section), key, section);
    }
    void Bool(bool value, const wchar_t* key, const wchar_t* section)
    {
        Note(m_owner.m_ini.WriteBool(value, key, section), key, section);
    }
    // A value written here has to be read back with ReadProtectedString, as LoadLoginSettings and
    // GetLastPassword do.
    void Secret(const std::wstring& value, const wchar_t* key, const wchar_t* section)
    {
        Note(kvsecret::WriteProtectedString(m_owner.m_ini, value, key, section), key, section);
    }

    // Returns true when all writes succeeded. The handler is optional, and without one the failure
    // shows only in the return value. For a failed ServerPort the handler's text names the batch,
    // then Login/ServerPort, then the ini path.
    bool Finish()
    {
        if (!m_failed.empty() && m_owner.m_onWriteFailed)
            m_owner.m_onWriteFailed(L"设置保存失败 (" + m_what + L"): " + m_failed + L" — " + m_owner.m_ini.GetPath());
        return m_failed.empty();
    }

private:
    void Note(bool ok, const wchar_t* key, const wchar_t* section)
    {
        // Keeps the first failure only; later ones leave the text as it is, and an empty text
        // means success.
        if (!ok && m_failed.empty())
            m_failed = std::wstring(section) + L"/" + key;
    }

    CShellSettings& m_owner;
    std::wstring m_what;
    std::wstring m_failed;
};

// The folder must end in a separator, as file names are appended to it without one. Members are
// initialised in the order the class declares them, so m_appFolder has to be declared before
// m_ini, whose path is built from it. The parameter has been moved from by then and is not used
// again.
CShellSettings::CShellSettings(std::wstring appFolder, FaultHandler onWriteFailed)
    : m_appFolder(std::move(appFolder)), m_onWriteFailed(std::move(onWriteFailed)), m_ini(m_appFolder + kFileName)
{
}

std::wstring CShellSettings::ResolvePath(const std::wstring& text) const
{
    return kvpath::ResolvePath(m_appFolder, text);
}

// Uses the same mapping as ResolvePath, so the folder made for a text is the one
// GetFileCabinetFolder and its like return for it.
void CShellSettings::MakeFolder(const std::wstring& text)
{
    kvpath::MakeFolders(ResolvePath(text));
}

std::wstring CShellSettings::GetFileCabinetFolder() const
{
    return ResolvePath(kFileCabinet);
}

std::wstring CShellSettings::GetSharedDocumentsFolder() const
{
    return ResolvePath(std::wstring(kFileCabinet) + kSharedDocuments);
}

std::wstring CShellSettings::GetFileCacheFolder() const
{
    return m_appFolder + L"VODOZAD_file_cache/";
}

// Makes the working folders first, then reads the Login section. The last argument of each read is
// the value used when the key is absent.
void CShellSettings::LoadLoginSettings()
{
    MakeFolder(kPrinterPages);
    MakeFolder(L"tqa_user_image");
    MakeFolder(L"tqa_user_remark");
    MakeFolder(kFileCabinet);
    MakeFolder(std::wstring(kFileCabinet) + kSharedDocuments);
    MakeFolder(L"VODOZAD_file_cache\\");

    serverIP = m_ini.ReadString(L"ServerIP", kLogin, L"");
    serverPort = m_ini.ReadInt(L"ServerPort", kLogin, 0);
    skin = m_ini.ReadString(L"Skin", kLogin, L"Skins\\BlueStreak.xml");
    lang = m_ini.ReadString(L"Lang", kLogin, L"Languages\\default-chs.xml");
    reconnectInterval = m_ini.ReadInt(L"ReconnectInterval", kLogin, 30);
    proxyType = m_ini.ReadInt(L"ProxyType", kLogin, 0);
    proxyServerIP = m_ini.ReadString(L"ProxyServerIP", kLogin, L"");
    proxyPort = m_ini.ReadInt(L"ProxyPort", kLogin, 0);
    proxyAccount = m_ini.ReadString(L"ProxyAccount", kLogin, L"");
    proxyPassword = kvsecret::ReadProtectedString(m_ini, L"ProxyPassword", kLogin);
    audioMTType = m_ini.ReadInt(L"AudioMTType", kLogin, 0);
    videoMTType = m_ini.ReadInt(L"VideoMTType", kLogin, 0);
    dataMTType = m_ini.ReadInt(L"DataMTType", kLogin, 2);

    // These default folders are made even when the file names other paths below.
    for (const wchar_t* folder : {L"KVCRecord", L"KVRRecord", L"LocalGrabFrame", L"ReceiveFilePath", L"ShareFilePath"})
        MakeFolder(folder);
    // The defaults are full paths under the program folder, so after a SaveLoginSettings the file
    // holds the full path and no longer relies on the default.
    kvcPath = m_ini.ReadString(L"KVC", kLogin, m_appFolder + L"KVCRecord");
    kvrPath = m_ini.ReadString(L"KVR", kLogin, m_appFolder + L"KVRRecord");
    localGrabPath = m_ini.ReadString(L"LocalGrab", kLogin, m_appFolder + L"LocalGrabFrame");
    receiveFilePath = m_ini.ReadString(L"ReceiveFilePath", kLogin, m_appFolder + L"ReceiveFilePath");
    shareFilePath = m_ini.ReadString(L"ShareFilePath", kLogin, m_appFolder + L"ShareFilePath");

    soundAsk = m_ini.ReadString(L"SoundAsk", kLogin, m_appFolder + L"sound\\ask.wav");
    enableSoundAsk = m_ini.ReadBool(L"EnableSoundAsk", kLogin, true);
    soundUserLogin = m_ini.ReadString(L"SoundUserLogin", kLogin, m_appFolder + L"sound\\userlogin.wav");
    enableSoundUserLogin = m_ini.ReadBool(L"EnableSoundUserLogin", kLogin, true);
    soundUserAdd = m_ini.ReadString(L"SoundUserAdd", kLogin, m_appFolder + L"sound\\useradd.wav");
    enableSoundUserAdd = m_ini.ReadBool(L"EnableSoundUserAdd", kLogin, true);
    soundMsg = m_ini.ReadString(L"SoundMsg", kLogin, m_appFolder + L"sound\\msg.wav");
    enableSoundMsg = m_ini.ReadBool(L"EnableSoundMsg", kLogin, true);
    enableSound = m_ini.ReadBool(L"EnableSound", kLogin, true);
    showLog = m_ini.ReadBool(L"ShowLog", kLogin, false);
    autoReplyIndex = m_ini.ReadInt(L"AutoReplyIndex", kLogin, 0);
    enableAutoReply = m_ini.ReadBool(L"EnableAutoReply", kLogin, true);
}

// Leaves out skin and lang, which SaveSkin and SaveLang store by themselves. ShowLog and
// AutoReplyIndex are read at load but not written here.
bool CShellSettings::SaveLoginSettings()
{
    CWriteBatch w(*this, kLogin);
    w.Text(serverIP, L"ServerIP", kLogin);
    w.Int(serverPort, L"ServerPort", kLogin);
    w.Int(reconnectInterval, L"ReconnectInterval", kLogin);
    w.Int(proxyType, L"ProxyType", kLogin);
    w.Text(proxyServerIP, L"ProxyServerIP", kLogin);
    w.Int(proxyPort, L"ProxyPort", kLogin);
    w.Text(proxyAccount, L"ProxyAccount", kLogin);
    w.Secret(proxyPassword, L"ProxyPassword", kLogin);
    w.Int(audioMTType, L"AudioMTType", kLogin);
    w.Int(videoMTType, L"VideoMTType", kLogin);
    w.Int(dataMTType, L"DataMTType", kLogin);
    w.Text(kvcPath, L"KVC", kLogin);
    w.Text(kvrPath, L"KVR", kLogin);
    w.Text(localGrabPath, L"LocalGrab", kLogin);
    w.Text(receiveFilePath, L"ReceiveFilePath", kLogin);
    w.Text(shareFilePath, L"ShareFilePath", kLogin);
    w.Text(soundAsk, L"SoundAsk", kLogin);
    w.Bool(enableSoundAsk, L"EnableSoundAsk", kLogin);
    w.Text(soundUserLogin, L"SoundUserLogin", kLogin);
    w.Bool(enableSoundUserLogin, L"EnableSoundUserLogin", kLogin);
    w.Text(soundUserAdd, L"SoundUserAdd", kLogin);
    w.Bool(enableSoundUserAdd, L"EnableSoundUserAdd", kLogin);
    w.Text(soundMsg, L"SoundMsg", kLogin);
    w.Bool(enableSoundMsg, L"EnableSoundMsg", kLogin);
    w.Bool(enableSound, L"EnableSound", kLogin);
    w.Bool(enableAutoReply, L"EnableAutoReply", kLogin);
    return w.Finish();
}

void CShellSettings::LoadVideoSettings()
{
    videoCodec = m_ini.ReadInt(L"VideoCodec", kVideo, 0);
    videoDevice = m_ini.ReadInt(L"VideoDevice", kVideo, 0);
    videoSize = m_ini.ReadInt(L"VideoSize", kVideo, 3);
    videoQuality = m_ini.ReadInt(L"VideoQuality", kVideo, 3);
    videoFrame = m_ini.ReadInt(L"VideoFrame", kVideo, 1);
    deinterlace = m_ini.ReadBool(L"Deinterlace", kVideo, false);
    // Denoising in the Video section and Denoise in the Audio section are separate settings with
    // separate members.
    denoising = m_ini.ReadBool(L"Denoising", kVideo, true);
}

bool CShellSettings::SaveVideoSettings()
{
    CWriteBatch w(*this, kVideo);
    w.Int(videoCodec, L"VideoCodec", kVideo);
    w.Int(videoDevice, L"VideoDevice", kVideo);
    w.Int(videoSize, L"VideoSize", kVideo);
    w.Int(videoQuality, L"VideoQuality", kVideo);
    w.Int(videoFrame, L"VideoFrame", kVideo);
    w.Bool(deinterlace, L"Deinterlace", kVideo);
    w.Bool(denoising, L"Denoising", kVideo);
    return w.Finish();
}

void CShellSettings::LoadAudioSettings()
{
    audioDevice = m_ini.ReadInt(L"AudioDevice", kAudio, 0);
    audioCodec = m_ini.ReadInt(L"AudioCodec", kAudio, 1);
    denoise = m_ini.ReadBool(L"Denoise", kAudio, true);
    agc = m_ini.ReadBool(L"AGC", kAudio, false);
    aec = m_ini.ReadBool(L"AEC", kAudio, true);
    vad = m_ini.ReadBool(L"VAD", kAudio, false);
}

bool CShellSettings::SaveAudioSettings()
{
    CWriteBatch w(*this, kAudio);
    w.Int(audioDevice, L"AudioDevice", kAudio);
    w.Int(audioCodec, L"AudioCodec", kAudio);
    w.Bool(denoise, L"Denoise", kAudio);
    w.Bool(agc, L"AGC", kAudio);
    w.Bool(aec, L"AEC", kAudio);
    w.Bool(vad, L"VAD", kAudio);
    return w.Finish();
}

// The member changes only after the write succeeded, so skin never runs ahead of the file. The
// batch is labelled Skin for the message, although the key is in the Login section.
bool CShellSettings::SaveSkin(const std::wstring& value)
{
    CWriteBatch w(*this, L"Skin");
    w.Text(value, L"Skin", kLogin);
    if (w.Finish()) {
        skin = value;
        return true;
    }
    return false;
}

bool CShellSettings::SaveLang(const std::wstring& value)
{
    CWriteBatch w(*this, L"Lang");
    w.Text(value, L"Lang", kLogin);
    if (w.Finish()) {
        lang = value;
        return true;
    }
    return false;
}

// Adds the account to the numbered list if it is new, then makes it the selected one. With
// userid_count 2 the entries are userid_0 and userid_1; a new name becomes userid_2 and the count
// 3, while a known name leaves the list alone. There is one password and one domain for the whole
// list, so they belong to the account in userid_sel and replace those of the previous one.
bool CShellSettings::RememberAccount(const std::wstring& account, const std::wstring& password,
                                     const std::wstring& domain)
{
    CWriteBatch w(*this, kMessenger);
    const int count = GetAccountCount();
    bool known = false;
    // Stops at the first match; the comparison is exact, so a different letter case counts as a
    // new account.
    for (int i = 0; i < count && !known; ++i)
        known = GetAccount(i) == account;
    if (!known) {
        w.Text(account, (L"userid_" + std::to_wstring(count)).c_str(), kMessenger);
        w.Int(count + 1, L"userid_count", kMessenger);
    }
    w.Text(account, L"userid_sel", kMessenger);
    w.Secret(password, L"userid_password", kMessenger);
    w.Text(domain, L"userid_domain", kMessenger);
    return w.Finish();
}

int CShellSettings::GetAccountCount() const
{
    return m_ini.ReadInt(L"userid_count", kMessenger, 0);
}

// The index is not checked against the count; an absent entry reads as an empty text. Valid
// indexes run from 0 to GetAccountCount() - 1.
std::wstring CShellSettings::GetAccount(int index) const
{
    return m_ini.ReadString(L"userid_" + std::to_wstring(index), kMessenger, L"");
}

std::wstring CShellSettings::GetLastAccount() const
{
    return m_ini.ReadString(L"userid_sel", kMessenger, L"");
}

std::wstring CShellSettings::GetLastPassword() const
{
    return kvsecret::ReadProtectedString(m_ini, L"userid_password", kMessenger);
}

std::wstring CShellSettings::GetLastDomain() const
{
    return m_ini.ReadString(L"userid_domain", kMessenger, L"");
}

// On unless the file says otherwise. RememberAccount and SaveLastPassword do not look at this, so
// the caller has to decide before passing them a password.
bool CShellSettings::GetSavePassword() const
{
    return m_ini.ReadBool(L"userid_save", kMessenger, true);
}

bool CShellSettings::GetAutoLogin() const
{
    return m_ini.ReadBool(L"auto_login", kMessenger, false);
}

bool CShellSettings::SetAutoLogin(bool on)
{
    CWriteBatch w(*this, kMessenger);
    w.Bool(on, L"auto_login", kMessenger);
    return w.Finish();
}

// Replaces the stored password without touching the selected account or its domain.
bool CShellSettings::SaveLastPassword(const std::wstring& password)
{
    CWriteBatch w(*this, kMessenger);
    w.Secret(password, L"userid_password", kMessenger);
    return w.Finish();
}

// The number is part of the key: 5 reads item5. An empty text means there is no such entry.
std::wstring CShellSettings::GetTabItem(int number) const
{
    return m_ini.ReadString(L"item" + std::to_wstring(number), kTabConfig, L"");
}

std::wstring CShellSettings::GetServiceUrl() const
{
    return m_ini.ReadString(L"Service", kUrl, L"");
}

bool CShellSettings::GetEnableReg() const
{
    return m_ini.ReadBool(L"EnableReg", kLogin, false);
}
