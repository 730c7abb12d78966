/*
 * Implements IShellPageOwner for tests by appending the pages' requests to public vectors, while
 * Settings() and Loop() hand out real objects that a test can prepare and pump. The settings work
 * on a temporary folder held by the same object, so a save goes through the real file code and can
 * be read back while the FakeOwner lives.
 */
#pragma once
// The main window as the pages see it, for tests: the settings in a scratch
// application folder, the test's own loop, and a record of every message,
// notice, save and request the pages made.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/HeadlessLoop.h"
#include "shell/PageOwner.h"

class ScratchAppFolder {
public:
    ScratchAppFolder()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer rather
        // than a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "pagestest-XXXXXX").string();
        const char* dir = mkdtemp(tmpl.data());
        m_path = std::filesystem::path(dir ? dir : "/tmp");
    }
    ~ScratchAppFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }
    // The folder as the shell names it: wide, ending with '/'.
    std::wstring Wide() const
    {
        // Each byte becomes one wide character, which keeps the path intact as long as it is plain
        // ASCII.
        const std::string s = m_path.string() + "/";
        return std::wstring(s.begin(), s.end());
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // Opening for output truncates, so a second write under the same name replaces the first.
        std::ofstream out(m_path / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Read(const std::string& name) const
    {
        // A file that does not exist reads as an empty string, not as an error.
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_path;
};

struct MessageRecord {
    std::wstring text;
    std::wstring caption;
    PAGE_ICON icon;
};

class FakeOwner : public IShellPageOwner {
public:
    FakeOwner() : settings(folder.Wide(), [this](const std::wstring& t) { writeFaults.push_back(t); }) {}

    CShellSettings& Settings() override { return settings; }
    bool SaveLoginSettings() override
    {
        ++saves;
        // The call is counted and then really carried out, so tests can check both the number of
        // saves and the file.
        return settings.SaveLoginSettings();
    }
    void ShowMessage(const std::wstring& text, const std::wstring& caption, PAGE_ICON icon) override
    {
        messages.push_back({text, caption, icon});
    }
    void ShowTaskbarNotice(const std::wstring& text) override { notices.push_back(text); }
    IThreadLoop& Loop() override { return loop; }
    std::wstring AppTitle() const override { return L"qov"; }
    bool SetOwnPicture(const std::wstring& path) override
    {
        pictures.push_back(path);
        // The path is recorded even when the answer is a refusal.
        return pictureTaken;
    }
    void StartRegistration(const tagUserInfo& record) override { registrations.push_back(record); }
    void StartVideoCall(std::uint32_t userId) override { calls.push_back(userId); }

    std::wstring LastMessage() const { return messages.empty() ? std::wstring() : messages.back().text; }
    bool IniExists() const { return std::filesystem::exists(folder.Path() / "VUVIVI.INI"); }

    // Must stay above settings, whose initializer calls folder.Wide().
    ScratchAppFolder folder;
    CHeadlessLoop loop;
    CShellSettings settings;
    std::vector<std::wstring> writeFaults;
    std::vector<MessageRecord> messages;
    std::vector<std::wstring> notices;
    std::vector<std::wstring> pictures;
    // What the message manager answers to SetOwnPicture.
    bool pictureTaken = true;
    std::vector<tagUserInfo> registrations;
    std::vector<std::uint32_t> calls;
    int saves = 0;
};
