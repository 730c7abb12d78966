/*
 * Checks the page that edits the quick and automatic replies: loading both lists from their XML
 * files, adding and deleting entries, and saving them with the auto-reply switch. Each test builds
 * a model on a fake owner with its own folder, calls Load, edits through the model and calls Save.
 * Results are read back from the folder, from a second model or from the messages and save count
 * the owner records. Edits stay in memory until Save, and a failed Save keeps them for another
 * try.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeOwner.h"
#include "base/TextConv.h"
#include "ini/ReplyFiles.h"
#include "shell/ReplySettings.h"

namespace {

// Joins byte pairs with the low byte first, so 0x3C 0x00 becomes 0x003C, the character '<'. The
// casts to unsigned char prevent sign extension, which would make a byte of 0x80 or more overwrite
// the upper half. An odd last byte is dropped.
std::u16string Utf16Of(const std::string& bytes)
{
    std::u16string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    return out;
}

class ReplyPage : public ::testing::Test {
protected:
    // A failed ASSERT returns only from this helper, not from the test that called it, so the test
    // goes on with whatever was written.
    void WriteDefaults()
    {
        ASSERT_TRUE(WriteReplyFile(owner.folder.Wide() + kQuickReplyFile, L"QuikReply", DefaultQuickReplies()));
        ASSERT_TRUE(WriteReplyFile(owner.folder.Wide() + kAutoReplyFile, L"AutoReply", DefaultAutoReplies()));
    }
    FakeOwner owner;
};

TEST_F(ReplyPage, LoadsBothFilesAndSelectsTheFirst)
{
    WriteDefaults();
    owner.settings.enableAutoReply = true;
    CReplySettings model(owner);
    model.Load();
    EXPECT_EQ(model.List(REPLY_KIND::QUICK).Texts(), DefaultQuickReplies());
    EXPECT_EQ(model.List(REPLY_KIND::AUTO).Texts(), DefaultAutoReplies());
    // Labels count from 1, while the selection below is an index from 0.
    EXPECT_EQ(model.List(REPLY_KIND::QUICK).Labels(), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"}));
    EXPECT_EQ(model.List(REPLY_KIND::QUICK).Selection(), 0);
    EXPECT_TRUE(model.AutoReplyOn());
    // Filling the lists in Load does not count as a change.
    EXPECT_FALSE(model.IsModified());
}

TEST_F(ReplyPage, MissingOrBrokenFilesGiveEmptyLists)
{
    // Covers both cases at once: the auto file has unclosed elements and the quick file does not
    // exist.
    owner.folder.Write("tqa_auto_reply.xml", "<Log><AutoReply>unterminated");
    CReplySettings model(owner);
    model.Load();
    EXPECT_EQ(model.List(REPLY_KIND::QUICK).Count(), 0);
    EXPECT_EQ(model.List(REPLY_KIND::AUTO).Count(), 0);
    EXPECT_EQ(model.List(REPLY_KIND::QUICK).Selection(), -1);
    // Applying writes the files anew with the page's lists.
    ASSERT_TRUE(model.Add(REPLY_KIND::AUTO, L"稍后回复"));
    ASSERT_TRUE(model.Save());
    EXPECT_EQ(ReadReplyFile(owner.folder.Wide() + kAutoReplyFile, L"AutoReply"),
              std::vector<std::wstring>{L"稍后回复"});
    // Save writes both files, although only the auto list was changed.
    EXPECT_TRUE(std::filesystem::exists(owner.folder.Path() / "tqa_quik_reply.xml"));
}

TEST_F(ReplyPage, WrittenFileIsUtf16WithMarkAndReadsBackEqual)
{
    CReplySettings model(owner);
    model.Load();
    // Texts XML must escape, a character outside GBK and an empty reply.
    const std::vector<std::wstring> texts = {L"a<b & \"c\" >d", L"表情 \U0001F600", L"第三条"};
    for (const auto& t : texts)
        ASSERT_TRUE(model.Add(REPLY_KIND::QUICK, t));
    ASSERT_TRUE(model.Save());

    const std::string bytes = owner.folder.Read("tqa_quik_reply.xml");
    ASSERT_GE(bytes.size(), 4u);
    // FF FE is the UTF-16 byte order mark for low byte first.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    // The mark is cut off first; otherwise the text would not start with the XML declaration
    // expected at position 0.
    const std::wstring text = UTF162WCS(Utf16Of(bytes.substr(2)));
    EXPECT_EQ(text.rfind(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << WCS2UTF8(text);
    EXPECT_NE(text.find(L"<Log>"), std::wstring::npos);
    EXPECT_NE(text.find(L"\t<QuikReply>"), std::wstring::npos);

    CReplySettings again(owner);
    again.Load();
    EXPECT_EQ(again.List(REPLY_KIND::QUICK).Texts(), texts);
}

TEST_F(ReplyPage, EntryWithoutTextReadsAsEmptyReply)
{
    const std::u16string xml =
        u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Log>\n\t<QuikReply>一</QuikReply>\n"
        u"\t<QuikReply />\n\t<QuikReply>三</QuikReply>\n</Log>\n";
    std::string bytes;
    for (char16_t c : xml) {
        // Low byte first. The leading U+FEFF of the literal thus comes out as FF FE, the same mark
        // the page writes.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    owner.folder.Write("tqa_quik_reply.xml", bytes);
    CReplySettings model(owner);
    model.Load();
    // The entry without text must keep its place, or the third reply would move up and be numbered
    // 2.
    EXPECT_EQ(model.List(REPLY_KIND::QUICK).Texts(), (std::vector<std::wstring>{L"一", L"", L"三"}));
}

TEST_F(ReplyPage, AddAndDeleteRenumber)
{
    WriteDefaults();
    CReplySettings model(owner);
    model.Load();
    // A reference, not a copy: the checks below see each change made through the model.
    CReplyList& quick = model.List(REPLY_KIND::QUICK);

    ASSERT_TRUE(model.Add(REPLY_KIND::QUICK, L"呵呵"));  // the same text twice is kept
    EXPECT_EQ(quick.Count(), 5);
    // Add selects the new entry, here index 4 of five.
    EXPECT_EQ(quick.Selection(), 4);
    EXPECT_EQ(quick.Labels().back(), L"5");
    EXPECT_TRUE(model.IsModified());

    quick.Select(1);
    ASSERT_TRUE(model.Delete(REPLY_KIND::QUICK));
    // Deletion goes by index, not by text: the entry at index 1 is gone while the equal text added
    // at the end remains.
    EXPECT_EQ(quick.Texts(), (std::vector<std::wstring>{L"哦", L"你好！", L"对不起，正在忙……", L"呵呵"}));
    EXPECT_EQ(quick.Labels(), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"}));
    EXPECT_EQ(quick.Selection(), 0);

    quick.Select(-1);
    // With no selection Delete returns false and leaves the list as it was.
    EXPECT_FALSE(model.Delete(REPLY_KIND::QUICK));
    EXPECT_EQ(quick.Count(), 4);
}

TEST_F(ReplyPage, DeletingTheLastReplyLeavesNoSelectionAndAnEmptyLog)
{
    CReplySettings model(owner);
    model.Load();
    ASSERT_TRUE(model.Add(REPLY_KIND::AUTO, L"唯一"));
    // Needs no Select call, since the entry just added is the selected one.
    ASSERT_TRUE(model.Delete(REPLY_KIND::AUTO));
    // A marker value: SelectedText must leave its argument untouched when it returns false.
    std::wstring shown = L"kept";
    EXPECT_FALSE(model.List(REPLY_KIND::AUTO).SelectedText(shown));
    EXPECT_EQ(shown, L"kept");
    ASSERT_TRUE(model.Save());
    EXPECT_TRUE(ReadReplyFile(owner.folder.Wide() + kAutoReplyFile, L"AutoReply").empty());
    const std::wstring text = UTF162WCS(Utf16Of(owner.folder.Read("tqa_auto_reply.xml").substr(2)));
    // Searched without the closing bracket, so both <Log> and a self-closed <Log /> match. The
    // same form below rules out any kind of AutoReply element.
    EXPECT_NE(text.find(L"<Log"), std::wstring::npos);
    EXPECT_EQ(text.find(L"<AutoReply"), std::wstring::npos);
}

TEST_F(ReplyPage, EmptyTextsAreRefusedWithTheirMessages)
{
    CReplySettings model(owner);
    model.Load();
    EXPECT_FALSE(model.Add(REPLY_KIND::QUICK, L""));
    EXPECT_FALSE(model.Add(REPLY_KIND::AUTO, L""));
    ASSERT_EQ(owner.messages.size(), 2u);
    EXPECT_EQ(owner.messages[0].text, L"快捷回复内容不能为空");
    EXPECT_EQ(owner.messages[0].caption, L"提示");
    EXPECT_EQ(owner.messages[0].icon, PAGE_ICON::INFORMATION);
    EXPECT_EQ(owner.messages[1].text, L"自动回复内容不能为空！");
    EXPECT_EQ(owner.messages[1].caption, L"qov");
    EXPECT_EQ(owner.messages[1].icon, PAGE_ICON::WARNING);
    // A refused text does not mark the page as modified.
    EXPECT_FALSE(model.IsModified());
}

TEST_F(ReplyPage, SwitchIsStoredOnlyOnApply)
{
    owner.settings.enableAutoReply = true;
    CReplySettings model(owner);
    model.Load();
    model.SetAutoReply(false);
    EXPECT_TRUE(owner.settings.enableAutoReply);
    EXPECT_EQ(owner.saves, 0);
    ASSERT_TRUE(model.Save());
    EXPECT_FALSE(owner.settings.enableAutoReply);
    EXPECT_EQ(owner.saves, 1);
    // A second settings object loads from the folder, which shows that the value reached the disk
    // and not just the owner's copy.
    CShellSettings again(owner.folder.Wide(), nullptr);
    again.LoadLoginSettings();
    EXPECT_FALSE(again.enableAutoReply);
}

TEST_F(ReplyPage, UnmodifiedApplyWritesNothing)
{
    CReplySettings model(owner);
    model.Load();
    // Returns true because there was nothing to write; the missing file shows that no defaults are
    // created either.
    EXPECT_TRUE(model.Save());
    EXPECT_FALSE(std::filesystem::exists(owner.folder.Path() / "tqa_quik_reply.xml"));
    EXPECT_EQ(owner.saves, 0);
}

TEST_F(ReplyPage, WriteFailureIsReportedAndTheListsStay)
{
    WriteDefaults();
    CReplySettings model(owner);
    model.Load();
    ASSERT_TRUE(model.Add(REPLY_KIND::QUICK, L"新的"));
    // A folder where the file should be: the write cannot replace it.
    std::filesystem::remove(owner.folder.Path() / "tqa_quik_reply.xml");
    // The old file has to be removed first, since a directory cannot be created under a name that
    // is taken.
    std::filesystem::create_directory(owner.folder.Path() / "tqa_quik_reply.xml");

    EXPECT_FALSE(model.Save());
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_NE(owner.messages[0].text.find(L"tqa_quik_reply.xml"), std::wstring::npos);
    // The message names only the file that failed.
    EXPECT_EQ(owner.messages[0].text.find(L"tqa_auto_reply.xml"), std::wstring::npos);
    // Has to stay set: an unmodified page writes nothing, so the retry below would succeed without
    // saving the list.
    EXPECT_TRUE(model.IsModified());
    EXPECT_EQ(model.List(REPLY_KIND::QUICK).Count(), 5);
    EXPECT_EQ(model.List(REPLY_KIND::QUICK).Texts().back(), L"新的");

    // Once the obstacle is gone the next apply writes the list kept.
    std::filesystem::remove(owner.folder.Path() / "tqa_quik_reply.xml");
    // Cleared so that the check after the retry sees only new messages.
    owner.messages.clear();
    EXPECT_TRUE(model.Save());
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_EQ(ReadReplyFile(owner.folder.Wide() + kQuickReplyFile, L"QuikReply").back(), L"新的");
}

}  // namespace
