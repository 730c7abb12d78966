#include <gtest/gtest.h>

#include "FileIconCache.h"
#include "FileTypes.h"
#include "RemoteShareDir.h"
#include "SearchFile.h"
#include "ShareFile.h"

namespace {

TEST(FileTypes, ClassByLastExtensionIgnoringCase)
{
    struct Row {
        const wchar_t* name;
        const wchar_t* typeClass;
        const wchar_t* label;
    } rows[] = {
        {L"song.MP3", L"Audio", L"音频"},
        {L"archive.tar.gz", L"Arc", L"压缩包"},
        {L"README", L"", L""},
        {L"a.docx", L"", L""},
        {L"film.rmvb", L"Video", L"视频"},
        {L"x.bz2", L"Arc", L"压缩包"},
        {L"photo.JpEg", L"Image", L"图像"},
        {L"setup.exe", L"Pro", L"程序"},
        {L"notes.txt", L"Doc", L"文档"},
        {L"disc.toast", L"Iso", L"CD镜像"},
        {L"a.z", L"Arc", L"压缩包"},
        {L"dir.d/noext", L"", L""},
        {L".", L"", L""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GetTypeClass(row.name), row.typeClass) << row.name;
        EXPECT_EQ(GetTypeLabel(GetTypeClass(row.name)), row.label) << row.name;
    }
    EXPECT_EQ(GetTypeLabel(L"audio"), L"");
    EXPECT_EQ(GetTypeLabel(L""), L"");
}

TEST(FileTypes, FormatSize)
{
    struct Row {
        double value;
        bool kilo;
        bool perSecond;
        int precision;
        const wchar_t* text;
    } rows[] = {
        {0, false, false, 2, L"0 Bytes"},
        {0, false, true, 2, L"0 B/s"},
        {-5, false, false, 2, L"0 Bytes"},
        {512, false, false, 2, L"512 B"},
        {1023, false, true, 2, L"1023 B/s"},
        {1536, false, false, 2, L"1.50 KB"},
        {1023999, false, false, 2, L"1000.00 KB"},
        {1048576, false, false, 2, L"1.00 MB"},
        {1, true, true, 1, L"1.0 KB/s"},
        {1073741824.0 * 3, false, false, 1, L"3.0 GB"},
        {1099511627776.0 * 2, false, false, 0, L"2 TB"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FormatSize(row.value, row.kilo, row.perSecond, row.precision), row.text) << row.value;
}

TEST(FileTypes, NumbersAndPaths)
{
    struct Row {
        const wchar_t* text;
        std::uint32_t value;
    } rows[] = {{L"0", 0},
                {L"  42", 42},
                {L"+7", 7},
                {L"-1", 4294967295u},
                {L"-2147483648", 2147483648u},
                {L"4294967295", 4294967295u},
                {L"4294967296", 4294967295u},
                {L"99999999999999999999", 4294967295u},
                {L"12abc", 12},
                {L"abc", 0},
                {L"", 0},
                {L"-", 0}};
    for (const Row& row : rows)
        EXPECT_EQ(TextToU32(row.text), row.value) << row.text;
    // A size of 2^31 or more is saved negative and reads back the same.
    EXPECT_EQ(IntToText(static_cast<std::int32_t>(3000000000u)), L"-1294967296");
    EXPECT_EQ(TextToU32(IntToText(static_cast<std::int32_t>(3000000000u))), 3000000000u);

    EXPECT_EQ(ExtensionOfPath(L"/a/b.c/file.tar.gz"), L".gz");
    EXPECT_EQ(ExtensionOfPath(L"/a/b.c/file"), L"");
    EXPECT_EQ(PathWithoutExtension(L"/a/file.tar.gz"), L"/a/file.tar");
    EXPECT_EQ(PathWithoutExtension(L"file"), L"file");
}

TEST(FileTypes, SetNameReplacesWhatNamesCannotHold)
{
    struct Row {
        const wchar_t* name;
        bool replace;
        const wchar_t* shown;
        const wchar_t* extension;
        const wchar_t* typeClass;
    } rows[] = {
        {L"a:b?.txt", true, L"a-b-.txt", L".txt", L"Doc"},
        {L"a:b?.txt", false, L"a:b?.txt", L".txt", L"Doc"},
        {L"/><*:?\"\\|.mp3", true, L"---------.mp3", L".mp3", L"Audio"},
        {L"plain", true, L"plain", L"", L""},
    };
    for (const Row& row : rows) {
        CShareFile file;
        file.SetName(row.name, row.replace, true);
        EXPECT_EQ(file.GetName(), row.shown);
        EXPECT_EQ(file.GetExtension(), row.extension);
        EXPECT_EQ(file.GetTypeClass(), row.typeClass);
    }
    CShareFile other;
    other.SetTypeClass(L"Spreadsheet");
    EXPECT_EQ(other.GetTypeLabel(), L"Spreadsheet");
    other.SetTypeClass(L"Doc");
    EXPECT_EQ(other.GetTypeLabel(), L"文档");
}

TEST(FileTypes, SearchHitsFromTheWire)
{
    struct Row {
        const char* hash;
        std::uint32_t size;
        bool usable;
    } rows[] = {{"31D6CFE0D16AE931B73C59D7E0C089C0", 10, true},
                {"31D6CFE0D16AE931B73C59D7E0C089C0", 0, false},
                {"31D6CFE0D16AE931B73C59D7E0C089C", 10, false},
                {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\x", 10, false}};
    for (const Row& row : rows) {
        CCmdPacket packet;
        packet.PutAttrib("filehash", row.hash);
        packet.PutAttribUL("filesize", row.size);
        packet.PutAttrib("filename", "report.doc");
        packet.PutAttribUL("userid", 7);
        const CSearchFile hit(packet);
        EXPECT_EQ(hit.IsUsable(), row.usable) << row.hash;
        EXPECT_EQ(hit.extension, L".doc");
        EXPECT_EQ(hit.userId, 7u);
    }
}

TEST(FileTypes, RemoteFoldersHoldOneFilePerHash)
{
    CCmdPacket answer;
    answer.PutAttrib("filehash", "0123456789abcdef0123456789abcdef");
    answer.PutAttrib("filename", "/home/alice/docs/");
    CRemoteShareDir folder(answer);
    EXPECT_EQ(folder.GetId(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(folder.GetName(), "/home/alice/docs/");
    auto make = [](const std::string& hash, const std::wstring& name) {
        auto item = std::make_unique<CSearchFile>();
        item->hash = hash;
        item->name = name;
        return item;
    };
    auto first = make("BB", L"first");
    auto second = make("BB", L"second");
    auto third = make("AA", L"third");
    EXPECT_TRUE(folder.AddItem(first));
    EXPECT_FALSE(folder.AddItem(second));
    ASSERT_NE(second, nullptr);  // still the caller's
    EXPECT_TRUE(folder.AddItem(third));
    EXPECT_EQ(folder.FindItem("BB")->name, L"first");
    const auto items = folder.CopyItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->name, L"third");
    folder.Clear();
    EXPECT_EQ(folder.CountItems(), 0u);
}

TEST(FileTypes, IconsAreAskedOncePerExactExtension)
{
    class CCountingSource : public IFileIconSource {
    public:
        int AddIconForExtension(const std::wstring& extension) override
        {
            asked.push_back(extension);
            return static_cast<int>(asked.size()) - 1;
        }
        void ResetImages() override { ++resets; }
        std::vector<std::wstring> asked;
        int resets = 0;
    } source;
    CFileIconCache cache(source);
    EXPECT_EQ(cache.GetIconIndex(L".doc"), 0);
    EXPECT_EQ(cache.GetIconIndex(L".doc"), 0);
    EXPECT_EQ(cache.GetIconIndex(L".DOC"), 1);
    EXPECT_EQ(source.asked, (std::vector<std::wstring>{L".doc", L".DOC"}));
    cache.Reset();
    EXPECT_EQ(cache.GetIconIndex(L".doc"), 2);
    EXPECT_EQ(source.resets, 1);
}

}  // namespace
