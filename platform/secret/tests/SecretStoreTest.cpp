/*
 * Exercises protection through real files: each test gets its own fixture with a temporary folder
 * that holds both the settings file and, through XDG_CONFIG_HOME, the key. Besides round trips,
 * the tests look at the bytes on disk, the permission bits and what happens with a foreign,
 * damaged or missing key. Forked children stand for the suite's other programs and report back by
 * exit code alone.
 */
#include "secret/SecretStore.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "IniTestHelpers.h"
#include "TempFolder.h"
#include "ini/IniFile.h"
#include "paths/UserFolders.h"

namespace {

using kvsecret::SecretForm;

class SecretStoreTest : public ::testing::Test {
protected:
    // Declared before m_config, whose initialiser uses it; members are built in this order.
    CTempFolder m_tmp;
    CScopedEnv m_config{"XDG_CONFIG_HOME", (m_tmp / "config").c_str()};
    std::wstring IniPath() const { return kvpath::WideFromUtf8(m_tmp / "VUVIVI.INI"); }
};

// Runs body in a forked child and returns 0 when it was true, 1 when false, and -1 when the child
// did not exit normally. A failed expectation inside the child would not reach the parent's test
// result, hence the bool.
int RunInChild(const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stream flushing that the child inherited from the test
    // program.
    if (child == 0)
        ::_exit(body() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SecretStoreTest, ProtectedPasswordIsNotInClearAndReadsBackInAnotherProcess)
{
    // Characters outside ASCII make the round trip cover the UTF-8 conversion in both directions.
    const std::wstring password = L"s3cret-密码";
    CIniFile ini(IniPath());
    ASSERT_TRUE(kvsecret::WriteProtectedString(ini, password, L"ProxyPassword", L"Login"));
    const std::string file = ReadBytes(m_tmp / "VUVIVI.INI");
    EXPECT_EQ(file.find("s3cret"), std::string::npos);
    EXPECT_EQ(file.find(kvpath::Utf8FromWide(password)), std::string::npos);

    // The updater's view: a process of its own that only has the file.
    const int rc = RunInChild([&] {
        CIniFile other(IniPath());
        return kvsecret::ReadProtectedString(other, L"ProxyPassword", L"Login") == password;
    });
    EXPECT_EQ(rc, 0);

    struct stat st {};
    ASSERT_EQ(::stat(kvpath::Utf8FromWide(kvsecret::KeyFilePath()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The key's folder is made on first use and must shut out group and others as well.
    ASSERT_EQ(::stat((m_tmp / "config/kvsuite").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(SecretStoreTest, EachProtectionIsFreshAndTheEmptyTextStaysEmpty)
{
    const auto a = kvsecret::ProtectSecret(L"pw");
    const auto b = kvsecret::ProtectSecret(L"pw");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b) << "a new nonce each time";
    EXPECT_EQ(kvsecret::UnprotectSecret(*a).value, L"pw");
    EXPECT_EQ(kvsecret::UnprotectSecret(*a).form, SecretForm::Protected);
    // The fallback "x" tells an empty result from no result at all.
    EXPECT_EQ(kvsecret::ProtectSecret(L"").value_or(L"x"), L"");
}

// Each case is turned down before a key is needed. "hunter2" and the text with a space have 7 and
// 9 characters, no multiple of four; the two valid ones decode to 4 and 3 bytes, below the 32-byte
// minimum.
TEST_F(SecretStoreTest, LegacyClearValuesReadAsTheyStand)
{
    const struct {
        const wchar_t* stored;
        const char* note;
    } cases[] = {
        {L"hunter2", "plain password"},
        {L"S1ZTMQ==", "Base64 of the marker alone is too short"},
        {L"abcd", "valid Base64 without the marker"},
        {L"YWJj ZA==", "not Base64"},
        {L"", "empty"},
    };
    for (const auto& c : cases) {
        const kvsecret::SecretValue v = kvsecret::UnprotectSecret(c.stored);
        EXPECT_EQ(v.form, SecretForm::Clear) << c.note;
        EXPECT_EQ(v.value, c.stored) << c.note;
    }
}

TEST_F(SecretStoreTest, LegacyValueIsMigratedByTheNextWrite)
{
    // "oldclear" is itself valid Base64, eight characters for 6 bytes, so it is the length and
    // marker check that lets it pass as clear.
    WriteBytes(m_tmp / "VUVIVI.INI", "[messenger_login]\nuserid_password=oldclear\n");
    CIniFile ini(IniPath());
    const std::wstring read = kvsecret::ReadProtectedString(ini, L"userid_password", L"messenger_login");
    EXPECT_EQ(read, L"oldclear");
    ASSERT_TRUE(kvsecret::WriteProtectedString(ini, read, L"userid_password", L"messenger_login"));
    // Writing the value back under the same entry must replace the clear text, not add to it.
    EXPECT_EQ(ReadBytes(m_tmp / "VUVIVI.INI").find("oldclear"), std::string::npos);
    EXPECT_EQ(kvsecret::ReadProtectedString(ini, L"userid_password", L"messenger_login"), L"oldclear");
}

TEST_F(SecretStoreTest, AnotherUsersOrTamperedValueReadsEmpty)
{
    const auto stored = kvsecret::ProtectSecret(L"pw");
    ASSERT_TRUE(stored);
    std::wstring tampered = *stored;
    // Swaps in another valid Base64 character, so the text still decodes. Character 10 lies in the
    // third group, bytes 6 to 8, which is inside the nonce (bytes 4 to 15); the marker stays whole
    // and only the tag check can fail.
    tampered[10] = tampered[10] == L'A' ? L'B' : L'A';
    EXPECT_EQ(kvsecret::UnprotectSecret(tampered).form, SecretForm::Unreadable);
    EXPECT_EQ(kvsecret::UnprotectSecret(tampered).value, L"");

    // From here the key path leads to a folder with no key. Opening the value makes a new key
    // there, and the tag does not match under it.
    CScopedEnv other("XDG_CONFIG_HOME", (m_tmp / "other-user").c_str());
    const kvsecret::SecretValue v = kvsecret::UnprotectSecret(*stored);
    EXPECT_EQ(v.form, SecretForm::Unreadable);
    EXPECT_EQ(v.value, L"");
}

TEST_F(SecretStoreTest, KeyOpenToOthersIsMadePrivateAndBrokenKeyIsKept)
{
    const auto stored = kvsecret::ProtectSecret(L"pw");
    ASSERT_TRUE(stored);
    const std::string key = kvpath::Utf8FromWide(kvsecret::KeyFilePath());
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    // This call does the repair checked below: ReadKey narrows the mode before it reads the key.
    EXPECT_EQ(kvsecret::UnprotectSecret(*stored).value, L"pw");
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Five bytes fail the size check, and since the file exists LoadOrCreateKey gives up instead
    // of making a new one.
    WriteBytes(key, "short");
    EXPECT_FALSE(kvsecret::ProtectSecret(L"pw").has_value()) << "no value is stored without a key";
    EXPECT_EQ(ReadBytes(key), "short") << "a broken key is not replaced";
    CIniFile ini(IniPath());
    EXPECT_FALSE(kvsecret::WriteProtectedString(ini, L"pw", L"ProxyPassword", L"Login"));
    // Protection failed first, so the settings file was not even created.
    EXPECT_FALSE(kvpath::PathExists(IniPath()));
}

// No key exists before the forks, so the children may all try to make it. A value sealed under a
// key that lost the race would read back empty at the end.
TEST_F(SecretStoreTest, TwoProcessesMakingTheKeyAtOnceAgree)
{
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CIniFile ini(IniPath());
            // Name and value are the same text, so the parent can check each entry without a
            // table. The entries share one file, so this also needs concurrent writes to keep each
            // other's lines.
            const std::wstring key = L"p" + std::to_wstring(i);
            ::_exit(kvsecret::WriteProtectedString(ini, key, key, L"Race") ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Opened only after the children have ended, so it sees what they all wrote.
    CIniFile ini(IniPath());
    for (int i = 0; i < 4; ++i) {
        const std::wstring key = L"p" + std::to_wstring(i);
        EXPECT_EQ(kvsecret::ReadProtectedString(ini, key, L"Race"), key);
    }
}

}  // namespace
