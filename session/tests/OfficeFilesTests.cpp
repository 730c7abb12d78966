// The office files' decisions: voice-mail names, the list of office files,
// the note and the seal rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OfficeFiles.h"
#include "TempFolder.h"
#include "base/TextConv.h"

namespace {

// Fixes the date at 7 December 2026 and takes only the clock time from the caller. tm_year counts
// from 1900 and tm_mon from 0, so December is 11. Weekday and day of the year stay 0.
std::tm At(int h, int m, int s)
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 7;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

// Makes the file, or cuts an existing one down to the new content. The temporary stream closes at
// the end of the statement, so the bytes are on disk when this returns. With 0 bytes the file
// exists but is empty.
void Touch(const std::string& path, std::size_t bytes = 3)
{
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

}  // namespace

TEST(VoiceMailName, Table)
{
    CTempFolder dir;
    const std::wstring folder = UTF82WCS(dir.Path());
    // The numbers carry no leading zeros. This must match the At(9, 5, 3) passed in the loop
    // below.
    const std::wstring stamp = L"2026年12月7日9时5分3秒";
    struct tagRow {
        const char* name;
        std::string nickname;
        std::string depart;
        std::wstring expected;  // below the folder
    };
    // Each bad character becomes one underscore: a/b\c gives a_b_c and two dots give two
    // underscores. Empty parts keep both hyphens, so the name still has its three fields.
    const std::vector<tagRow> rows = {
        {"plain", "alice", "sales", L"alice-sales-" + stamp + L".kva"},
        {"a separator in the nickname", "a/b\\c", "sales", L"a_b_c-sales-" + stamp + L".kva"},
        {"a department of dots", "alice", "..", L"alice-__-" + stamp + L".kva"},
        {"leading dots only; a dot inside stays", "..x.y", "r&d", L"__x.y-r&d-" + stamp + L".kva"},
        {"control characters", "al\nice\t", "s", L"al_ice_-s-" + stamp + L".kva"},
        {"empty parts", "", "", L"--" + stamp + L".kva"},
    };
    for (const tagRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The folder ends in a slash here and has none in the calls further down; the expected
        // path has a single slash either way. No row creates its file, so none gets a counter.
        const std::wstring path = VoiceMailPath(folder + L"/", row.nickname, row.depart, At(9, 5, 3));
        EXPECT_EQ(path, folder + L"/" + row.expected);
        // Never outside the folder.
        EXPECT_EQ(std::filesystem::path(WCS2FSPath(path)).parent_path().string(), dir.Path());
    }
    // A long name keeps at most 64 bytes of each part, whole characters.
    std::string longName;
    // Thirty characters of three UTF-8 bytes each make 90 bytes, well past the limit.
    for (int i = 0; i < 30; ++i)
        longName += PW2A(L"张");
    const std::wstring part = VoiceMailNamePart(longName);
    EXPECT_LE(WCS2UTF8(part).size(), 64u);
    // 21 characters take 63 bytes and a 22nd would need 66, so the cut falls back to a whole
    // character.
    EXPECT_EQ(part, std::wstring(21, L'张'));
    EXPECT_EQ(VoiceMailNamePart(std::string(100, 'a')), std::wstring(64, L'a'));

    // The same second twice, and a third time: the earlier files stay.
    const std::wstring first = VoiceMailPath(folder, "bob", "ops", At(10, 0, 0));
    // Puts the first name on disk, so the same parts in the same second must step aside to (1).
    Touch(WCS2FSPath(first));
    const std::wstring second = VoiceMailPath(folder, "bob", "ops", At(10, 0, 0));
    EXPECT_EQ(second, folder + L"/bob-ops-2026年12月7日10时0分0秒(1).kva");
    Touch(WCS2FSPath(second));
    EXPECT_EQ(VoiceMailPath(folder, "bob", "ops", At(10, 0, 0)), folder + L"/bob-ops-2026年12月7日10时0分0秒(2).kva");
    // One second later the name is a new one, so it has no counter.
    EXPECT_EQ(VoiceMailPath(folder, "bob", "ops", At(10, 0, 1)), folder + L"/bob-ops-2026年12月7日10时0分1秒.kva");
}

TEST(OfficeFileList, Table)
{
    CTempFolder dir;
    Touch(dir / "Report.doc", 10);
    // A second file where the file system tells case apart. Its size differs so that the list
    // shows which spelling it kept.
    Touch(dir / "REPORT.DOC", 20);
    Touch(dir / "empty.txt", 0);
    Touch(dir / "with blank \"quoted\"\nline.xls", 5);
    // Sparse files: no disk space taken.
    for (const auto& [name, size] : std::vector<std::pair<std::string, std::uintmax_t>>{
             {"five.iso", 5ull << 30}, {"four.iso", 4ull << 30}, {"under.iso", (4ull << 30) - 1}}) {
        // resize_file needs an existing file, so an empty one is made first and then stretched.
        // The sizes are shifted as 64-bit values because 4 << 30 does not fit a 32-bit int.
        Touch(dir / name, 0);
        std::filesystem::resize_file(dir / name, size);
    }
    struct tagRow {
        const char* name;
        std::string file;
        EOfficeAdd expected;
    };
    // The order matters: Report.doc has to be added before the two rows that expect Listed.
    const std::vector<tagRow> rows = {
        {"a file", "Report.doc", EOfficeAdd::Added},
        {"the same file again", "Report.doc", EOfficeAdd::Listed},
        {"the same path in another case", "REPORT.DOC", EOfficeAdd::Listed},
        {"a missing file", "gone.doc", EOfficeAdd::Missing},
        {"a folder", "", EOfficeAdd::Missing},
        {"an empty file", "empty.txt", EOfficeAdd::Empty},
        {"blanks, quotes and a line break pass unchanged", "with blank \"quoted\"\nline.xls", EOfficeAdd::Added},
        {"a sparse 5 GiB file", "five.iso", EOfficeAdd::TooLarge},
        {"exactly 4 GiB", "four.iso", EOfficeAdd::TooLarge},
        {"one byte under 4 GiB", "under.iso", EOfficeAdd::Added},
    };
    // One list serves all rows, so a refused file must leave the earlier entries as they were.
    COfficeFileList list;
    for (const tagRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(list.Add(UTF82WCS(dir / row.file)), row.expected);
    }
    ASSERT_EQ(list.Rows().size(), 3u);
    // 10 bytes and not 20: the spelling added first stays.
    EXPECT_EQ(list.Rows()[0].size, 10u);
    EXPECT_EQ(list.Rows()[1].path, UTF82WCS(dir / "with blank \"quoted\"\nline.xls"));
    EXPECT_EQ(list.Rows()[2].size, (4ull << 30) - 1);
    // The test makes no such file; the message quotes the full path it is given.
    EXPECT_EQ(TooLargeText(L"/x/five.iso"), L"文件\"/x/five.iso\"大于4GB，无法发送。");
}

TEST(OfficeFileNote, Table)
{
    struct tagRow {
        const char* name;
        std::wstring note;
        ENoteCheck expected;
        std::wstring trimmed;
    };
    // The limit counts characters, not bytes: 250 of these take 750 bytes in UTF-8 and still pass.
    // A note that is too long comes back whole, not cut to 250.
    const std::vector<tagRow> rows = {
        {"a note", L"请看附件", ENoteCheck::Ok, L"请看附件"},
        {"blanks around", L"  see\t\r\n", ENoteCheck::Ok, L"see"},
        {"empty", L"", ENoteCheck::Empty, L""},
        {"blanks only, an ideographic space too", L" \t\r\n\x3000 ", ENoteCheck::Empty, L""},
        {"250 characters", std::wstring(250, L'字'), ENoteCheck::Ok, std::wstring(250, L'字')},
        {"251 characters", std::wstring(251, L'字'), ENoteCheck::TooLong, std::wstring(251, L'字')},
    };
    for (const tagRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts as a question mark so that the empty rows prove the output is written even when
        // the note is refused.
        std::wstring trimmed = L"?";
        EXPECT_EQ(CheckNote(row.note, trimmed), row.expected);
        EXPECT_EQ(trimmed, row.trimmed);
    }
}

TEST(OfficeFileSeal, Table)
{
    struct tagRow {
        const wchar_t* path;
        bool tool;
        bool expected;
    };
    // Only the last extension of the file name counts, in either case. A .doc in the folder's name
    // or before .txt does not, and .docx is no match. Without the tool even a .doc is refused.
    const std::vector<tagRow> rows = {
        {L"/d/a.doc", true, true},       {L"/d/a.DOC", true, true},   {L"/d/a.docx", true, false},
        {L"/d/no dot", true, false},     {L"/d/a.doc", false, false}, {L"/d/a.doc.txt", true, false},
        {L"/d.doc/readme", true, false},
    };
    for (const tagRow& row : rows) {
        SCOPED_TRACE(WCS2UTF8(row.path) + (row.tool ? " with the tool" : " without the tool"));
        EXPECT_EQ(CanSeal(row.path, row.tool), row.expected);
    }
}
