// The ask entries of the rich-edit control without a window: a sink that
// keeps the text and marks links with [brackets] shows where the model put
// every link and which ones are plain again.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "uibase/RichEditLinks.h"

namespace {

class TextSink : public IRichTextSink {
public:
    std::wstring text;
    long caret = 0;
    std::map<long, std::pair<long, long>> links;  // id -> range
    std::vector<CRichFormat> plainFormats;

    long InsertText(const std::wstring& t, const CRichFormat&) override
    {
        const long at = caret;
        text.insert(static_cast<std::size_t>(at), t);
        caret = at + static_cast<long>(t.size());
        for (auto& [id, r] : links)
            if (r.first >= at)
                r.first += static_cast<long>(t.size()), r.second += static_cast<long>(t.size());
        return at;
    }
    void MakeLink(long start, long end, long id) override { links[id] = {start, end}; }
    void MakePlain(long start, long end, const CRichFormat& f) override
    {
        plainFormats.push_back(f);
        for (auto it = links.begin(); it != links.end(); ++it)
            if (it->second == std::make_pair(start, end)) {
                links.erase(it);
                return;
            }
        ADD_FAILURE() << "no link at " << start << "-" << end;
    }
    void ReplaceText(long start, long end, const std::wstring& t, const CRichFormat& f) override
    {
        MakePlain(start, end, f);
        text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), t);
    }
    // The text with every link in brackets.
    std::wstring Shown() const
    {
        std::wstring out = text;
        std::vector<std::pair<long, long>> ranges;
        for (const auto& [id, r] : links)
            ranges.push_back(r);
        std::sort(ranges.rbegin(), ranges.rend());
        for (const auto& r : ranges) {
            out.insert(static_cast<std::size_t>(r.second), L"]");
            out.insert(static_cast<std::size_t>(r.first), L"[");
        }
        return out;
    }
    long LinkAt(const std::wstring& word, int nth = 0) const
    {
        for (const auto& [id, r] : links)
            if (text.substr(static_cast<std::size_t>(r.first), static_cast<std::size_t>(r.second - r.first)) == word &&
                nth-- == 0)
                return id;
        return 0;
    }
};

constexpr COLORREF kGrey = 0x545454;

class Links : public ::testing::Test {
protected:
    // The view's opening and closing of an invitation.
    void Open(const std::wstring& text, std::vector<std::wstring> words, UINT type, UINT param)
    {
        sink.caret = static_cast<long>(sink.text.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            links.ReplaceToLink(CFM_COLOR, 0, kGrey, text, words[i], type, static_cast<UINT>(i + 1), param);
    }
    void Close(std::vector<std::wstring> words, UINT type, UINT param)
    {
        for (std::size_t i = 0; i < words.size(); ++i)
            links.ReplaceToNoLink(0, 0, kGrey, words[i], words[i], type, static_cast<UINT>(i + 1), param);
        links.ReplaceToNoLink(0, 0, 0, L"", L"", type, 1, param);
    }
    // The code a click on the word sends, 0 when it sends nothing.
    UINT Click(const std::wstring& word, int nth = 0)
    {
        const CAskLink* r = links.FindLink(sink.LinkAt(word, nth));
        return r ? r->askType * 10 + r->index : 0;
    }

    TextSink sink;
    CRichEditLinks links{sink};
};

TEST_F(Links, FileOfferLinksAreTheWordsOfItsLastSentenceEvenWhenTheNameHoldsThem)
{
    const std::wstring text = L"对方向您发送文件\"接受拒绝.doc(1.00KB)\"。\n您是要接受还是拒绝，或者另存为。\n—\n";
    Open(text, {L"接受", L"拒绝", L"另存为"}, 22, 9001);
    EXPECT_EQ(sink.text, text);
    EXPECT_EQ(sink.Shown(), L"对方向您发送文件\"接受拒绝.doc(1.00KB)\"。\n您是要[接受]还是[拒绝]，或者[另存为]。\n—\n");
    EXPECT_EQ(Click(L"接受"), 221u);
    EXPECT_EQ(Click(L"拒绝"), 222u);
    EXPECT_EQ(Click(L"另存为"), 223u);
    CAskLink record;
    ASSERT_TRUE(links.FindAsk(22, &record, 9001));
    EXPECT_EQ(record.param, 9001u);
    EXPECT_EQ(record.linkText, L"接受");
    EXPECT_TRUE(links.FindAsk(22, nullptr, 0)) << "0 matches any open offer";
    EXPECT_FALSE(links.FindAsk(22, nullptr, 9002));
    EXPECT_FALSE(links.FindAsk(21, nullptr, 0));

    Close({L"接受", L"拒绝", L"另存为"}, 22, 9001);
    EXPECT_EQ(sink.Shown(), text) << "every link plain";
    EXPECT_FALSE(links.FindAsk(22, nullptr, 0));
    EXPECT_EQ(Click(L"接受"), 0u);
    // Closed links keep the entry's colour.
    ASSERT_FALSE(sink.plainFormats.empty());
    for (const CRichFormat& f : sink.plainFormats)
        EXPECT_EQ(f.colour, kGrey);
}

TEST_F(Links, OneInvitationOfAKindAtATimeButOneFileOfferPerChannel)
{
    const std::wstring video = L"您邀请对方进行视频电话。\n请等待回应或取消视频电话的邀请。\n—\n";
    Open(video, {L"取消"}, 11, 0);
    const std::wstring once = sink.text;
    // Opened again while open: the same entry, no second text.
    Open(video, {L"取消"}, 11, 0);
    EXPECT_EQ(sink.text, once);
    EXPECT_EQ(links.EntryCount(), 1u);

    const std::wstring offer1 = L"等待对方接收文件\"a(1.00KB)\"。\n请等待回应或取消文件传输。\n如果对方长时间没有接受，请直接发送到对方办公文件柜。\n—\n";
    const std::wstring offer2 = L"等待对方接收文件\"b(2.00KB)\"。\n请等待回应或取消文件传输。\n如果对方长时间没有接受，请直接发送到对方办公文件柜。\n—\n";
    Open(offer1, {L"取消", L"办公文件柜"}, 21, 1);
    Open(offer2, {L"取消", L"办公文件柜"}, 21, 2);
    EXPECT_EQ(Click(L"取消", 1), 211u);
    EXPECT_EQ(Click(L"办公文件柜", 1), 212u);
    const CAskLink* second = links.FindLink(sink.LinkAt(L"办公文件柜", 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->param, 2u);

    // "取消" of the first offer closes that one only.
    Close({L"取消", L"办公文件柜"}, 21, 1);
    EXPECT_FALSE(links.FindAsk(21, nullptr, 1));
    EXPECT_TRUE(links.FindAsk(21, nullptr, 2));
    EXPECT_TRUE(links.FindAsk(11, nullptr, 0));
    // After the call ends the same kind can be invited again, as a new entry.
    Close({L"取消"}, 11, 0);
    Open(video, {L"取消"}, 11, 0);
    EXPECT_EQ(links.EntryCount(), 4u);
    EXPECT_TRUE(links.FindAsk(11, nullptr, 0));
}

TEST_F(Links, LinkEntriesStayClickableAndIgnoreClosing)
{
    sink.caret = 0;
    links.AddLinkText(CFM_COLOR, 0, kGrey, L"文件已经成功接收到以下目录：\n\"/tmp/a.kva\"\n—\n", L"/tmp/a.kva", 41, 1);
    EXPECT_EQ(Click(L"/tmp/a.kva"), 411u);
    links.ReplaceToNoLink(0, 0, 0, L"", L"", 41, 1, 0);
    EXPECT_EQ(Click(L"/tmp/a.kva"), 411u);
    EXPECT_FALSE(links.FindAsk(41, nullptr, 0));
}

TEST_F(Links, PositionsFollowTextInsertedBeforeAnEntry)
{
    sink.caret = 0;
    Open(L"对方邀请您视频电话。\n您是要接受还是拒绝该邀请。\n—\n", {L"接受", L"拒绝"}, 12, 0);
    // Text put in front of the entry by the control (not through the model).
    sink.caret = 0;
    sink.InsertText(L"前言\n", {});
    links.OnInserted(0, 3);
    Close({L"接受", L"拒绝"}, 12, 0);
    EXPECT_TRUE(sink.links.empty()) << "the ranges the model closed were the links";
    EXPECT_EQ(Click(L"接受"), 0u);
}

TEST_F(Links, AWordThatIsNotInTheTextMakesNoLinkAndAPlainTextCanDiffer)
{
    Open(L"对方邀请您网络电话。\n您是要接受还是拒绝该邀请。\n—\n", {L"接受", L"不在这里"}, 32, 0);
    EXPECT_EQ(sink.links.size(), 1u);
    links.ReplaceToNoLink(0, 0, kGrey, L"已接受", L"接受", 32, 1, 0);
    EXPECT_EQ(sink.text, L"对方邀请您网络电话。\n您是要已接受还是拒绝该邀请。\n—\n");
    // The entry is still open until it is ended.
    EXPECT_TRUE(links.FindAsk(32, nullptr, 0));
    links.ReplaceToNoLink(0, 0, 0, L"", L"", 32, 1, 0);
    EXPECT_FALSE(links.FindAsk(32, nullptr, 0));
    // Closing what is not open changes nothing.
    links.ReplaceToNoLink(0, 0, 0, L"", L"", 32, 1, 0);
    links.Reset();
    EXPECT_EQ(links.EntryCount(), 0u);
}

}  // namespace
