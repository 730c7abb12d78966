/*
 * Tests the profile functions on real files, mostly by writing known bytes, calling one function
 * and comparing the value or the bytes left behind. The read tests share one sample file and run
 * through tables of cases. The write tests cover edits in place, refused names and values,
 * encodings and a path that cannot be opened. The last two fork child processes, because the lock
 * and the swap of files matter between programs.
 */
#include "ini/PrivateProfile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "IniTestHelpers.h"
#include "TempFolder.h"
#include "paths/UserFolders.h"

namespace {

using kvpath::WideFromUtf8;

// Sample for the string and the integer reads. The repeated Lang key and the second login section
// show that the first match wins, and Huge is 2^32 + 1, just past the 32-bit range.
const char kFile[] =
    "; settings written by hand\n"
    "[Login]\n"
    "ServerIP = 10.0.0.5 \n"
    "ServerPort=8080x\n"
    "Skin=Skins\\BlueStreak.xml\n"
    "Quoted=\"  padded  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Empty=\n"
    "Negative=-1\n"
    "Spaces=   42   \n"
    "NoDigits=abc\n"
    "Huge=4294967297\n"
    "Lang=first\n"
    "lang=second\n"
    "Chinese=办公文件柜\n"
    "no equals sign here\n"
    "\n"
    "[ login ]\n"
    "Extra=in a second section of the same name\n"
    "[Video]\n"
    "VideoSize=3\n";

// One read with its expected result; note is printed on failure, since all cases fail at the same
// source line.
struct ReadCase {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* def;
    const wchar_t* expected;
    const char* note;
};

TEST(PrivateProfile, ReadsStringsAsTheSettingsExpect)
{
    CTempFolder tmp;
    const std::wstring path = WideFromUtf8(tmp / "VUVIVI.INI");
    WriteBytes(tmp / "VUVIVI.INI", kFile);
    const ReadCase cases[] = {
        {L"Login", L"ServerIP", L"", L"10.0.0.5", "blanks around the value are dropped"},
        {L"LOGIN", L"serverip", L"", L"10.0.0.5", "names compare without case"},
        {L"Login", L"Skin", L"", L"Skins\\BlueStreak.xml", "the stored text keeps its backslash"},
        {L"Login", L"Quoted", L"", L"  padded  ", "matching quotes removed, inner blanks kept"},
        {L"Login", L"Single", L"", L"x", "single quotes too"},
        {L"Login", L"Half", L"", L"\"open", "an unmatched quote stays"},
        {L"Login", L"Empty", L"dflt", L"", "a present empty value is not the default"},
        {L"Login", L"Missing", L"dflt  ", L"dflt", "missing: the default without its trailing blanks"},
        {L"Nowhere", L"ServerIP", L"d", L"d", "missing section"},
        {L"Login", L"Lang", L"", L"first", "the first of two equal keys wins"},
        {L"Login", L"Chinese", L"", L"办公文件柜", "UTF-8 text"},
        {L"Login", L"Extra", L"d", L"d", "only the first section of a name is read"},
        {L"Video", L"VideoSize", L"", L"3", "last section, last line"},
        {L"Login", L"no equals sign here", L"d", L"d", "a line without '=' is no key"},
    };
    // A limit of 4097 leaves room for 4096 characters, far more than any value here, so cutting
    // plays no part.
    for (const ReadCase& c : cases)
        EXPECT_EQ(kvini::GetPrivateProfileString(c.section, c.key, c.def, 4097, path), c.expected) << c.note;
}

TEST(PrivateProfile, ReadsIntegersAsTheirLeadingDigits)
{
    CTempFolder tmp;
    const std::wstring path = WideFromUtf8(tmp / "VUVIVI.INI");
    WriteBytes(tmp / "VUVIVI.INI", kFile);
    // NoDigits, Empty and Missing have defaults other than 0, so falling back to the default can
    // be told from reading 0.
    const struct {
        const wchar_t* key;
        int def;
        int expected;
        const char* note;
    } cases[] = {
        {L"ServerPort", 0, 8080, "digits up to the first non-digit"},
        {L"NoDigits", 7, 0, "text without digits reads 0, not the default"},
        {L"Negative", 0, -1, "AutoReplyIndex uses -1 for none"},
        {L"Spaces", 0, 42, "blanks around"},
        {L"Empty", 30, 30, "an empty value reads as the default"},
        {L"Missing", 30, 30, "a missing key reads as the default"},
        {L"Huge", 0, 1, "wraps at 32 bits"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvini::GetPrivateProfileInt(L"Login", c.key, c.def, path), c.expected) << c.note;
}

TEST(PrivateProfile, CutsReadsToTheBuffer)
{
    CTempFolder tmp;
    const std::wstring path = WideFromUtf8(tmp / "a.ini");
    WriteBytes(tmp / "a.ini", "[s]\nk=abcdef\n");
    // One of the 4 places belongs to the terminator, which leaves three characters.
    EXPECT_EQ(kvini::GetPrivateProfileString(L"s", L"k", L"", 4, path), L"abc");
    EXPECT_EQ(kvini::GetPrivateProfileString(L"s", L"k", L"", 0, path), L"");
    // The default is cut like a stored value: 5 places hold "long".
    EXPECT_EQ(kvini::GetPrivateProfileString(L"s", L"missing", L"longdefault", 5, path), L"long");
}

TEST(PrivateProfile, MissingFileReadsDefaultsAndFirstWriteCreatesIt)
{
    CTempFolder tmp;
    const std::wstring path = WideFromUtf8(tmp / "VUVIVI.INI");
    EXPECT_EQ(kvini::GetPrivateProfileInt(L"Login", L"ReconnectInterval", 30, path), 30);
    // Reading must not create the file; only a write that stores something does.
    EXPECT_FALSE(kvpath::PathExists(path));
    // Deleting from a missing file creates nothing.
    EXPECT_TRUE(kvini::WritePrivateProfileString(L"Login", L"x", std::nullopt, path));
    EXPECT_FALSE(kvpath::PathExists(path));
    ASSERT_TRUE(kvini::WritePrivateProfileString(L"Login", L"ServerIP", L"1.2.3.4", path));
    // An empty file gets no blank line ahead of its first section.
    EXPECT_EQ(ReadBytes(tmp / "VUVIVI.INI"), "[Login]\nServerIP=1.2.3.4\n");
}

TEST(PrivateProfile, WritesInPlaceAndKeepsEverythingElse)
{
    CTempFolder tmp;
    const std::wstring path = WideFromUtf8(tmp / "a.ini");
    WriteBytes(tmp / "a.ini",
               "; comment\n"
               "[Login]\n"
               "ServerIP=old\n"
               "ServerPort=1\n"
               "\n"
               "[Video]\n"
               "VideoSize=3\n");
    // Each of the four writes takes another path: replace a line, insert a key before the blank
    // line that ends its section, append a section, delete a key.
    ASSERT_TRUE(kvini::WritePrivateProfileString(L"login", L"SERVERIP", L"new", path));
    ASSERT_TRUE(kvini::WritePrivateProfileString(L"Login", L"Skin", L"Skins\\BlueStreak.xml", path));
    ASSERT_TRUE(kvini::WritePrivateProfileString(L"Audio", L"AEC", L"1", path));
    ASSERT_TRUE(kvini::WritePrivateProfileString(L"Video", L"VideoSize", std::nullopt, path));
    // [Video] keeps its header after losing its only key. The blank line below it was added when
    // [Audio] was appended, as the file then ended with "VideoSize=3".
    EXPECT_EQ(ReadBytes(tmp / "a.ini"),
              "; comment\n"
              "[Login]\n"
              "SERVERIP=new\n"
              "ServerPort=1\n"
              "Skin=Skins\\BlueStreak.xml\n"
              "\n"
              "[Video]\n"
              "\n"
              "[Audio]\n"
              "AEC=1\n");
    ASSERT_TRUE(kvini::DeletePrivateProfileSection(L"video", path));
    // Removing one section must leave the keys of the others alone and in file order.
    EXPECT_EQ(kvini::GetPrivateProfileKeys(L"Login", path),
              (std::vector<std::wstring>{L"SERVERIP", L"ServerPort", L"Skin"}));
    EXPECT_EQ(ReadBytes(tmp / "a.ini").find("[Video]"), std::string::npos);
}

TEST(PrivateProfile, RefusesTextThatWouldChangeTheFileStructure)
{
    CTempFolder tmp;
    const std::wstring path = WideFromUtf8(tmp / "a.ini");
    ASSERT_TRUE(kvini::WritePrivateProfileString(L"messenger_login", L"userid_0", L"alice", path));
    const std::string before = ReadBytes(tmp / "a.ini");
    // Stored as given, the first value would add a section with its own ServerIP line. The other
    // cases would break a line, read back under another name, as a header or as a comment, or have
    // no name at all.
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } refused[] = {
        {L"messenger_login", L"userid_1", L"x\n[Login]\nServerIP=evil"},
        {L"messenger_login", L"userid_1", L"x\ry"},
        {L"messenger_login", L"a=b", L"v"},
        {L"messenger_login", L"[Login]", L"v"},
        {L"messenger_login", L";c", L"v"},
        {L"Lo]gin", L"k", L"v"},
        {L"", L"k", L"v"},
        {L"s", L"", L"v"},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(kvini::WritePrivateProfileString(r.section, r.key, std::wstring_view(r.value), path));
    // The checks come before the file is opened, so the refused writes leave it byte for byte the
    // same.
    EXPECT_EQ(ReadBytes(tmp / "a.ini"), before);
}

TEST(PrivateProfile, KeepsUtf16FilesAndReadsLegacyGbk)
{
    CTempFolder tmp;
    // "[s]\r\nk=中\r\n" in UTF-16LE with its byte-order mark.
    const std::string utf16("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x2D\x4E\r\0\n\0", 22);
    WriteBytes(tmp / "u.ini", utf16);
    const std::wstring u = WideFromUtf8(tmp / "u.ini");
    EXPECT_EQ(kvini::GetPrivateProfileString(L"s", L"k", L"", 100, u), L"中");
    ASSERT_TRUE(kvini::WritePrivateProfileString(L"s", L"k", L"x", u));
    // The byte-order mark and the "\r\n" endings survive the write. The length 22 is passed
    // because the text holds null bytes, at which a plain literal would end.
    EXPECT_EQ(ReadBytes(tmp / "u.ini"), std::string("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0x\0\r\0\n\0", 22));

    // "办公" in GBK is not valid UTF-8.
    WriteBytes(tmp / "g.ini", "[s]\nk=\xB0\xEC\xB9\xAB\n");
    // The byte 0xB0 cannot begin a UTF-8 character, so Parse turns to the legacy decoder.
    EXPECT_EQ(kvini::GetPrivateProfileString(L"s", L"k", L"", 100, WideFromUtf8(tmp / "g.ini")), L"办公");
}

TEST(PrivateProfile, UnwritablePlaceFails)
{
    CTempFolder tmp;
    // A plain file stands where the path needs a folder, so opening fails whatever rights the test
    // runs with.
    WriteBytes(tmp / "file", "");
    EXPECT_FALSE(kvini::WritePrivateProfileString(L"s", L"k", L"v", WideFromUtf8(tmp / "file/VUVIVI.INI")));
}

TEST(PrivateProfile, KeyWrittenByOneProcessIsReadByAnother)
{
    CTempFolder tmp;
    const std::wstring path = WideFromUtf8(tmp / "VUVIVI.INI");
    // A second process shares no memory with this one after the fork, so the value can only arrive
    // through the file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reports through its exit status and leaves by _exit, so it neither goes on
        // with the remaining tests nor flushes output buffers copied from the parent.
        const bool ok = kvini::WritePrivateProfileString(L"Login", L"ServerIP", L"192.168.1.2", path);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting first makes sure that the write is finished before the read below.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(kvini::GetPrivateProfileString(L"Login", L"ServerIP", L"", 4097, path), L"192.168.1.2");
}

// Several programs of the suite write the same file; a write must never
// undo another's.
TEST(PrivateProfile, ConcurrentWritersLoseNoKey)
{
    CTempFolder tmp;
    const std::wstring path = WideFromUtf8(tmp / "VUVIVI.INI");
    // 4 processes with 25 keys each give 100 different names, p0_0 to p3_24. As no name is written
    // twice, a missing one means that some writer put back an older text.
    constexpr int kProcesses = 4;
    constexpr int kKeys = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            // The write stands before && so that it runs even after an earlier one failed.
            for (int k = 0; k < kKeys; ++k)
                ok = kvini::WritePrivateProfileString(L"Race", L"p" + std::to_wstring(p) + L"_" + std::to_wstring(k),
                                                      std::to_wstring(k), path) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // The children are started before the first wait, so their writes can overlap, and the keys
    // are counted only after all have ended.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(kvini::GetPrivateProfileKeys(L"Race", path).size(), static_cast<std::size_t>(kProcesses * kKeys));
    // The default -1 cannot be mistaken for the stored 24, the last key that the last process
    // writes.
    EXPECT_EQ(kvini::GetPrivateProfileInt(L"Race", L"p3_24", -1, path), 24);
}

}  // namespace
