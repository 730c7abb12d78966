/*
 * Loads and saves the shell's settings in one ini file, mostly through tables that tie a key name
 * to a member field, a storage kind and a default. ReadKeys and WriteKeys walk the same table for
 * a section, so a key cannot be read one way and written another. Remembered accounts, tab items
 * and the service URL bypass the tables and are read from the file at each call. Writes go through
 * a CWriteBatch, which carries on after a failure and reports the first failed key once. Several
 * paths are built by appending to m_appFolder, so it has to end in a separator.
 */
#include "shell/ShellSettings.h"

#include <variant>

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
constexpr wchar_t kFileCabinet[] = L"d:\\办公文件柜\\";
// Relative on purpose: it is appended to kFileCabinet, which therefore has to keep its trailing
// backslash.
constexpr wchar_t kSharedDocuments[] = L"我的共享文件\\";

// Merges one lambda per value kind into a single visitor for std::visit. A kind added to CKey
// without a handler then fails to compile instead of being skipped at run time. The braces at the
// call sites need no deduction guide, because C++20 deduces the arguments of an aggregate.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace

// Collects the outcome of a run of writes so that the user gets one message instead of one per
// key. Every batch has to end in Finish(): there is no destructor that reports, so a batch dropped
// without it loses its failures silently.
class CShellSettings::CWriteBatch {
public:
    CWriteBatch(CShellSettings& owner, std::wstring what) : m_owner(owner), m_what(std::move(what)) {}

    // The order is value, key, section. Key and section have the same type, so swapping them
    // compiles and writes to the wrong place.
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
    // Takes the protected path of kvsecret; the value has to be read back with
    // ReadProtectedString, not with a plain ReadString.
    void Secret(const std::wstring& value, const wchar_t* key, const wchar_t* section)
    {
        Note(kvsecret::WriteProtectedString(m_owner.m_ini, value, key, section), key, section);
    }

    // Reports and returns the result of the whole batch. With the label Login and a first failure
    // at ServerIP the message names "(Login)" and then "Login/ServerIP", followed by the path of
    // the ini file. The handler is optional, and the result is false without one too. Keys written
    // before or after the failed one are not undone.
    bool Finish()
    {
        if (!m_failed.empty() && m_owner.m_onWriteFailed)
            m_owner.m_onWriteFailed(L"设置保存失败 (" + m_what + L"): " + m_failed + L" — " + m_owner.m_ini.GetPath());
        return m_failed.empty();
    }

private:
    // Keeps the first failure only; later ones often share its cause. The key is copied into a
    // string, so callers may pass the text of a temporary.
    void Note(bool ok, const wchar_t* key, const wchar_t* section)
    {
        if (!ok && m_failed.empty())
            m_failed = std::wstring(section) + L"/" + key;
    }

    // Held by reference: a batch is a local of one call and must not outlive its settings object.
    CShellSettings& m_owner;
    std::wstring m_what;
    // "section/key" of the first failed write. Empty means that no write has failed, which the
    // slash makes certain, since a noted failure is never an empty text.
    std::wstring m_failed;
};

// m_ini is built from the member m_appFolder, not from the parameter, which has already been moved
// from. This relies on m_appFolder being declared before m_ini, because members are initialised in
// the order of their declaration.
CShellSettings::CShellSettings(std::wstring appFolder, FaultHandler onWriteFailed)
    : m_appFolder(std::move(appFolder)), m_onWriteFailed(std::move(onWriteFailed)), m_ini(m_appFolder + kFileName)
{
}

std::wstring CShellSettings::ResolvePath(const std::wstring& text) const
{
    return kvpath::ResolvePath(m_appFolder, text);
}

// Best effort: the outcome of MakeFolders is not passed on, so a load continues when a folder
// cannot be made.
void CShellSettings::MakeFolder(const std::wstring& text)
{
    kvpath::MakeFolders(ResolvePath(text));
}

std::wstring CShellSettings::GetFileCabinetFolder() const
{
    return ResolvePath(kFileCabinet);
}

// Joins the two Windows texts before resolving, so that the path is mapped as a whole, the same
// way LoadLoginSettings does when it makes the folder.
std::wstring CShellSettings::GetSharedDocumentsFolder() const
{
    return ResolvePath(std::wstring(kFileCabinet) + kSharedDocuments);
}

// Does not go through ResolvePath: the name is put straight behind the application folder, and the
// closing slash lets a caller append a file name.
std::wstring CShellSettings::GetFileCacheFolder() const
{
    return m_appFolder + L"VODOZAD_file_cache/";
}

// One row of a settings table. The field is a pointer to member, so one constant table serves any
// settings object. The alternative held in value decides both how the key is read and how it is
// written.
struct CShellSettings::CKey {
    struct Text {
        std::wstring CShellSettings::*field;
        const wchar_t* fallback;
        // The default is fallback in the application folder.
        bool inAppFolder = false;
    };
    // Stored protected (kvsecret).
    struct Secret {
        // Has no fallback, unlike the other kinds: ReadProtectedString is given only the file, the
        // key and the section.
        std::wstring CShellSettings::*field;
    };
    struct Int {
        int CShellSettings::*field;
        int fallback;
    };
    struct Bool {
        bool CShellSettings::*field;
        bool fallback;
    };

    const wchar_t* name;
    std::variant<Text, Secret, Int, Bool> value;
    // Skin and Lang are written by their own commands, ShowLog and
    // AutoReplyIndex by nobody: the section's save leaves them as they are.
    bool saved = true;
};

// In the order the keys are written: a key new to the file goes at the end of
// its section.
const CShellSettings::CKey CShellSettings::kLoginKeys[] = {
    {L"ServerIP", CKey::Text{&CShellSettings::serverIP, L""}},
    {L"ServerPort", CKey::Int{&CShellSettings::serverPort, 0}},
    {L"Skin", CKey::Text{&CShellSettings::skin, L"Skins\\BlueStreak.xml"}, false},
    {L"Lang", CKey::Text{&CShellSettings::lang, L"Languages\\default-chs.xml"}, false},
    {L"ReconnectInterval", CKey::Int{&CShellSettings::reconnectInterval, 30}},
    {L"ProxyType", CKey::Int{&CShellSettings::proxyType, 0}},
    {L"ProxyServerIP", CKey::Text{&CShellSettings::proxyServerIP, L""}},
    {L"ProxyPort", CKey::Int{&CShellSettings::proxyPort, 0}},
    {L"ProxyAccount", CKey::Text{&CShellSettings::proxyAccount, L""}},
    {L"ProxyPassword", CKey::Secret{&CShellSettings::proxyPassword}},
    {L"AudioMTType", CKey::Int{&CShellSettings::audioMTType, 0}},
    {L"VideoMTType", CKey::Int{&CShellSettings::videoMTType, 0}},
    {L"DataMTType", CKey::Int{&CShellSettings::dataMTType, 2}},
    {L"KVC", CKey::Text{&CShellSettings::kvcPath, L"KVCRecord", true}},
    {L"KVR", CKey::Text{&CShellSettings::kvrPath, L"KVRRecord", true}},
    {L"LocalGrab", CKey::Text{&CShellSettings::localGrabPath, L"LocalGrabFrame", true}},
    {L"ReceiveFilePath", CKey::Text{&CShellSettings::receiveFilePath, L"ReceiveFilePath", true}},
    {L"ShareFilePath", CKey::Text{&CShellSettings::shareFilePath, L"ShareFilePath", true}},
    {L"SoundAsk", CKey::Text{&CShellSettings::soundAsk, L"sound\\ask.wav", true}},
    {L"EnableSoundAsk", CKey::Bool{&CShellSettings::enableSoundAsk, true}},
    {L"SoundUserLogin", CKey::Text{&CShellSettings::soundUserLogin, L"sound\\userlogin.wav", true}},
    {L"EnableSoundUserLogin", CKey::Bool{&CShellSettings::enableSoundUserLogin, true}},
    {L"SoundUserAdd", CKey::Text{&CShellSettings::soundUserAdd, L"sound\\useradd.wav", true}},
    {L"EnableSoundUserAdd", CKey::Bool{&CShellSettings::enableSoundUserAdd, true}},
    {L"SoundMsg", CKey::Text{&CShellSettings::soundMsg, L"sound\\msg.wav", true}},
    {L"EnableSoundMsg", CKey::Bool{&CShellSettings::enableSoundMsg, true}},
    {L"EnableSound", CKey::Bool{&CShellSettings::enableSound, true}},
    {L"ShowLog", CKey::Bool{&CShellSettings::showLog, false}, false},
    {L"AutoReplyIndex", CKey::Int{&CShellSettings::autoReplyIndex, 0}, false},
    {L"EnableAutoReply", CKey::Bool{&CShellSettings::enableAutoReply, true}},
    {L"MaxPictureBytes", CKey::Int{&CShellSettings::maxPictureBytes, 4 << 20}, false},
    {L"MaxUploadPictureBytes", CKey::Int{&CShellSettings::maxUploadPictureBytes, 1 << 20}, false},
};

// Rows that leave out the third value keep saved = true, so a save writes this whole section, in
// the order of the rows.
const CShellSettings::CKey CShellSettings::kVideoKeys[] = {
    {L"VideoCodec", CKey::Int{&CShellSettings::videoCodec, 0}},
    {L"VideoDevice", CKey::Int{&CShellSettings::videoDevice, 0}},
    {L"VideoSize", CKey::Int{&CShellSettings::videoSize, 3}},
    {L"VideoQuality", CKey::Int{&CShellSettings::videoQuality, 3}},
    {L"VideoFrame", CKey::Int{&CShellSettings::videoFrame, 1}},
    {L"Deinterlace", CKey::Bool{&CShellSettings::deinterlace, false}},
    {L"Denoising", CKey::Bool{&CShellSettings::denoising, true}},
};

// Denoise here and Denoising in the video table are separate keys with separate fields.
const CShellSettings::CKey CShellSettings::kAudioKeys[] = {
    {L"AudioDevice", CKey::Int{&CShellSettings::audioDevice, 0}},
    {L"AudioCodec", CKey::Int{&CShellSettings::audioCodec, 1}},
    {L"Denoise", CKey::Bool{&CShellSettings::denoise, true}},
    {L"AGC", CKey::Bool{&CShellSettings::agc, false}},
    {L"AEC", CKey::Bool{&CShellSettings::aec, true}},
    {L"VAD", CKey::Bool{&CShellSettings::vad, false}},
};

// Assigns each field in the table, including those a save skips. A load therefore replaces values
// that were changed in memory but not saved.
void CShellSettings::ReadKeys(std::span<const CKey> keys, const wchar_t* section)
{
    for (const CKey& key : keys) {
        std::visit(Overloaded{
                       [&](const CKey::Text& k) {
                           // With the application folder /app/ the default for KVC is
                           // /app/KVCRecord. Only the fallback gets the folder in front; a text
                           // that comes from the file is assigned as ReadString returns it.
                           this->*k.field = m_ini.ReadString(key.name, section,
                                                             k.inAppFolder ? m_appFolder + k.fallback : k.fallback);
                       },
                       [&](const CKey::Secret& k) {
                           this->*k.field = kvsecret::ReadProtectedString(m_ini, key.name, section);
                       },
                       [&](const CKey::Int& k) { this->*k.field = m_ini.ReadInt(key.name, section, k.fallback); },
                       [&](const CKey::Bool& k) { this->*k.field = m_ini.ReadBool(key.name, section, k.fallback); },
                   },
                   key.value);
    }
}

// Tries each saved key even after one has failed, so a single bad write does not cost the rest of
// the section. True means that all of them were written.
bool CShellSettings::WriteKeys(std::span<const CKey> keys, const wchar_t* section)
{
    // The section name doubles as the label in the failure message.
    CWriteBatch w(*this, section);
    for (const CKey& key : keys) {
        // MaxPictureBytes and MaxUploadPictureBytes carry this mark too, so a save leaves whatever
        // the file holds for them.
        if (!key.saved)
            continue;
        std::visit(Overloaded{
                       [&](const CKey::Text& k) { w.Text(this->*k.field, key.name, section); },
                       [&](const CKey::Secret& k) { w.Secret(this->*k.field, key.name, section); },
                       [&](const CKey::Int& k) { w.Int(this->*k.field, key.name, section); },
                       [&](const CKey::Bool& k) { w.Bool(this->*k.field, key.name, section); },
                   },
                   key.value);
    }
    return w.Finish();
}

// Makes the working folders first and then fills the fields of the Login section. The default data
// folders are made on each load, even when the file names other paths.
void CShellSettings::LoadLoginSettings()
{
    MakeFolder(kPrinterPages);
    MakeFolder(L"tqa_user_image");
    MakeFolder(L"tqa_user_remark");
    MakeFolder(kFileCabinet);
    MakeFolder(std::wstring(kFileCabinet) + kSharedDocuments);
    MakeFolder(L"VODOZAD_file_cache\\");
    // The default data folders, where the paths of the keys KVC to
    // ShareFilePath point when the file names none.
    for (const wchar_t* folder : {L"KVCRecord", L"KVRRecord", L"LocalGrabFrame", L"ReceiveFilePath", L"ShareFilePath"})
        MakeFolder(folder);
    // The folder names in the loop above repeat the fallbacks of the key table; changing one means
    // changing the other, or the default path points to a folder nobody made.
    ReadKeys(kLoginKeys, kLogin);
}

bool CShellSettings::SaveLoginSettings()
{
    return WriteKeys(kLoginKeys, kLogin);
}

// Reads only; unlike the login load it makes no folders.
void CShellSettings::LoadVideoSettings()
{
    ReadKeys(kVideoKeys, kVideo);
}

bool CShellSettings::SaveVideoSettings()
{
    return WriteKeys(kVideoKeys, kVideo);
}

void CShellSettings::LoadAudioSettings()
{
    ReadKeys(kAudioKeys, kAudio);
}

bool CShellSettings::SaveAudioSettings()
{
    return WriteKeys(kAudioKeys, kAudio);
}

// Writes a single text of the Login section. The file comes first and the field follows only on
// success, so after a failure memory still holds the old value.
bool CShellSettings::SaveLoginText(const wchar_t* key, std::wstring& field, const std::wstring& value)
{
    // The label is the key, not the section, so a failed skin change reads "(Skin): Login/Skin".
    CWriteBatch w(*this, key);
    w.Text(value, key, kLogin);
    if (!w.Finish())
        return false;
    field = value;
    return true;
}

// Stores at once the one key that its table row keeps out of SaveLoginSettings; SaveLang does the
// same for its own.
bool CShellSettings::SaveSkin(const std::wstring& value)
{
    return SaveLoginText(L"Skin", skin, value);
}

bool CShellSettings::SaveLang(const std::wstring& value)
{
    return SaveLoginText(L"Lang", lang, value);
}

// Adds the account to the list if it is new and makes it the last one used. The list is userid_0
// to userid_(count - 1), with the count in userid_count. With a count of 2, a new account becomes
// userid_2 and the count 3; a known one leaves the list alone. The comparison is exact, so a
// different letter case makes a new entry.
bool CShellSettings::RememberAccount(const std::wstring& account, const std::wstring& password,
                                     const std::wstring& domain)
{
    CWriteBatch w(*this, kMessenger);
    // Read once, before anything is written: it is both the limit of the search and the index of
    // the new entry.
    const int count = GetAccountCount();
    bool known = false;
    for (int i = 0; i < count && !known; ++i)
        known = GetAccount(i) == account;
    if (!known) {
        // The key text is a temporary that lives until the call ends, which is long enough because
        // the batch copies what it keeps.
        w.Text(account, (L"userid_" + std::to_wstring(count)).c_str(), kMessenger);
        w.Int(count + 1, L"userid_count", kMessenger);
    }
    w.Text(account, L"userid_sel", kMessenger);
    // userid_save is not consulted here: the password passed in is the one written, so the choice
    // belongs to the caller.
    w.Secret(password, L"userid_password", kMessenger);
    w.Text(domain, L"userid_domain", kMessenger);
    return w.Finish();
}

int CShellSettings::GetAccountCount() const
{
    return m_ini.ReadInt(L"userid_count", kMessenger, 0);
}

// The index starts at 0 and runs to GetAccountCount() - 1.
std::wstring CShellSettings::GetAccount(int index) const
{
    return m_ini.ReadString(L"userid_" + std::to_wstring(index), kMessenger, L"");
}

std::wstring CShellSettings::GetLastAccount() const
{
    return m_ini.ReadString(L"userid_sel", kMessenger, L"");
}

// Reads the key that RememberAccount and SaveLastPassword write, through the matching protected
// call.
std::wstring CShellSettings::GetLastPassword() const
{
    return kvsecret::ReadProtectedString(m_ini, L"userid_password", kMessenger);
}

std::wstring CShellSettings::GetLastDomain() const
{
    return m_ini.ReadString(L"userid_domain", kMessenger, L"");
}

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

// Replaces the password alone; the last account and domain stay, so it belongs to whichever
// account is selected in the file.
bool CShellSettings::SaveLastPassword(const std::wstring& password)
{
    CWriteBatch w(*this, kMessenger);
    w.Secret(password, L"userid_password", kMessenger);
    return w.Finish();
}

// The number goes into the key without padding: 3 reads item3.
std::wstring CShellSettings::GetTabItem(int number) const
{
    return m_ini.ReadString(L"item" + std::to_wstring(number), kTabConfig, L"");
}

std::wstring CShellSettings::GetServiceUrl() const
{
    return m_ini.ReadString(L"Service", kUrl, L"");
}

// EnableReg lies in the Login section but has no row in the key table, so SaveLoginSettings does
// not write it and each call asks the file.
bool CShellSettings::GetEnableReg() const
{
    return m_ini.ReadBool(L"EnableReg", kLogin, false);
}
