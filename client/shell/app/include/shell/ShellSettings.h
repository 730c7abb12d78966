#pragma once
// The main program's settings in "VUVIVI.INI" of the application folder:
// the sections Login, Video and Audio loaded into fields, the remembered
// accounts of messenger_login, the left tab bar's TabConfig and the Url
// section. The main window holds one; its load and save routines carry the
// names the rest of the shell uses.
//
// Passwords (ProxyPassword, userid_password) are stored protected
// (kvsecret); a value written before protection reads as it stands and is
// protected by the next save. Path values keep their Windows texts as
// stored; ResolvePath turns one into a path of this system.
//
// A write that fails is reported to the fault handler (the main window logs
// it and shows it in the task-bar notifier) and the save returns false.
//
// Threads: user-interface thread.
#include <functional>
#include <span>
#include <string>

#include "ini/IniFile.h"

class CShellSettings {
public:
    using FaultHandler = std::function<void(const std::wstring& text)>;

    static constexpr wchar_t kFileName[] = L"VUVIVI.INI";

    // appFolder ends with '/'.
    CShellSettings(std::wstring appFolder, FaultHandler onWriteFailed);

    CIniFile& Ini() { return m_ini; }
    const std::wstring& AppFolder() const { return m_appFolder; }
    std::wstring ResolvePath(const std::wstring& text) const;

    // Makes the fixed folders (kVTemp, user pictures and remarks, the file
    // cabinet and its shared documents, the file cache) and the default data
    // folders, then reads the Login keys.
    void LoadLoginSettings();
    bool SaveLoginSettings();
    void LoadVideoSettings();
    bool SaveVideoSettings();
    void LoadAudioSettings();
    bool SaveAudioSettings();

    // The skin and language commands write their one key each.
    bool SaveSkin(const std::wstring& skin);
    bool SaveLang(const std::wstring& lang);

    // Adds the account to the remembered list once, then stores it as the
    // last login with its password (protected) and domain.
    bool RememberAccount(const std::wstring& account, const std::wstring& password, const std::wstring& domain);
    int GetAccountCount() const;
    std::wstring GetAccount(int index) const;
    std::wstring GetLastAccount() const;
    std::wstring GetLastPassword() const;
    std::wstring GetLastDomain() const;
    bool GetSavePassword() const;
    // Log in at start-up; one default for every reader: false.
    bool GetAutoLogin() const;
    bool SetAutoLogin(bool on);
    // The password of the signed-in user's record, as the server sends it.
    bool SaveLastPassword(const std::wstring& password);

    // TabConfig "item1" .. "item5".
    std::wstring GetTabItem(int number) const;
    std::wstring GetServiceUrl() const;
    bool GetEnableReg() const;

    // The folders the main window keeps.
    std::wstring GetFileCabinetFolder() const;
    std::wstring GetSharedDocumentsFolder() const;
    std::wstring GetFileCacheFolder() const;

    // Login.
    std::wstring serverIP;
    int serverPort = 0;
    std::wstring skin;
    std::wstring lang;
    int reconnectInterval = 0;
    int proxyType = 0;
    std::wstring proxyServerIP;
    int proxyPort = 0;
    std::wstring proxyAccount;
    std::wstring proxyPassword;
    int audioMTType = 0;
    int videoMTType = 0;
    int dataMTType = 0;
    std::wstring kvcPath;
    std::wstring kvrPath;
    std::wstring localGrabPath;
    std::wstring receiveFilePath;
    std::wstring shareFilePath;
    std::wstring soundAsk;
    bool enableSoundAsk = false;
    std::wstring soundUserLogin;
    bool enableSoundUserLogin = false;
    std::wstring soundUserAdd;
    bool enableSoundUserAdd = false;
    std::wstring soundMsg;
    bool enableSoundMsg = false;
    bool enableSound = false;
    bool showLog = false;
    int autoReplyIndex = 0;
    bool enableAutoReply = false;
    // Picture blocks: the largest picture a received block may state (its
    // length sizes an allocation), and the largest own picture sent (what
    // the server takes).
    int maxPictureBytes = 4 << 20;
    int maxUploadPictureBytes = 1 << 20;

    // Video.
    int videoCodec = 0;
    int videoDevice = 0;
    int videoSize = 0;
    int videoQuality = 0;
    int videoFrame = 0;
    bool deinterlace = false;
    bool denoising = false;

    // Audio.
    int audioDevice = 0;
    int audioCodec = 0;
    bool denoise = false;
    bool agc = false;
    bool aec = false;
    bool vad = false;

private:
    // Collects the outcome of a series of writes; reports the first failure.
    class CWriteBatch;

    // One key of the Login, Video or Audio section: its name, the field it
    // fills, its default, and whether the section's save writes it.
    struct CKey;
    static const CKey kLoginKeys[];
    static const CKey kVideoKeys[];
    static const CKey kAudioKeys[];

    void ReadKeys(std::span<const CKey> keys, const wchar_t* section);
    bool WriteKeys(std::span<const CKey> keys, const wchar_t* section);
    // Writes one text key of Login; field takes the value once it is written.
    bool SaveLoginText(const wchar_t* key, std::wstring& field, const std::wstring& value);
    void MakeFolder(const std::wstring& text);

    std::wstring m_appFolder;
    FaultHandler m_onWriteFailed;
    CIniFile m_ini;
};
