// The conversation without a window: the answers of the invitation links,
// chat lines read from peers, the rich-message blob, the send path, the
// chat font setting, and the typing notice and shake on the test clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "FakeAskEntries.h"
#include "ChatFontSetting.h"
#include "ChatLine.h"
#include "ChatPicture.h"
#include "MsgSendPath.h"
#include "MsgViewAsks.h"
#include "NullDlgMsgNotify.h"
#include "RichMessageBlob.h"
#include "ShakeRun.h"
#include "TempFolder.h"
#include "TypingWatcher.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "base/TextConv.h"
#include "ini/IniFile.h"

namespace {

using sessiontest::FakeAsks;

// Writes each action as a line into a log it does not own. AskFixture lends it the log of the
// asks, so closing an ask and calling its action appear in one sequence, and their order can be
// tested.
class RecordingActions : public IMsgViewActions {
public:
    void CancelVideoCall() override { Note("CancelVideoCall"); }
    void AcceptVideoCall() override { Note("AcceptVideoCall"); }
    void RejectVideoCall() override { Note("RejectVideoCall"); }
    void CancelAudioCall() override { Note("CancelAudioCall"); }
    void AcceptAudioCall() override { Note("AcceptAudioCall"); }
    void RejectAudioCall() override { Note("RejectAudioCall"); }
    void CancelFileOffer(std::uint32_t id) override { Note("CancelFileOffer " + std::to_string(id)); }
    void SendFileToCabinet(std::uint32_t id) override { Note("SendFileToCabinet " + std::to_string(id)); }
    void AcceptFile(std::uint32_t id) override { Note("AcceptFile " + std::to_string(id)); }
    void RejectFile(std::uint32_t id) override { Note("RejectFile " + std::to_string(id)); }
    bool AcceptFileAs(std::uint32_t id) override
    {
        Note("AcceptFileAs " + std::to_string(id));
        // The view keeps the offer open when this is false, as after a cancelled save dialog. The
        // answer is set per row through saveAsChosen.
        return saveAsChosen;
    }
    // The flag goes into the line as 1 or 0, so a row also checks whether the peer is to be told.
    void HangupDesktop(bool tell) override { Note(std::string("HangupDesktop ") + (tell ? "1" : "0")); }
    void AcceptDesktop() override { Note("AcceptDesktop"); }
    void HangupWhiteboard(bool tell) override { Note(std::string("HangupWhiteboard ") + (tell ? "1" : "0")); }
    void AcceptWhiteboard() override { Note("AcceptWhiteboard"); }
    void OpenReceivedPath(const std::wstring& path) override { Note("Open " + WCS2UTF8(path)); }
    void ShowUserFileMgr() override { Note("ShowUserFileMgr"); }
    void SendOrgFile() override { Note("SendOrgFile"); }
    void RecordVoiceMail() override { Note("RecordVoiceMail"); }

    void Note(const std::string& what) { log->push_back(what); }
    // Null until the fixture sets it, and Note uses it unchecked. A recorder used without
    // AskFixture needs its log set before the first action.
    std::vector<std::string>* log = nullptr;
    bool saveAsChosen = true;
};

struct AskFixture {
    // All members exist by the time this body runs, so the address of the log is valid. It points
    // into this very object, so a copied fixture would still write to the log of the first one.
    AskFixture() { actions.log = &asks.log; }
    FakeAsks asks;
    RecordingActions actions;
    CMsgViewAsks view{asks, actions};
};

// Which invitation each row opens first (0: none), the code clicked, the
// parameter of the link, and what follows, in order, from the first log
// entry after the invitation.
struct LinkRow {
    const char* note;
    // The same numbers as the ask types in the log; 0 is for links that need no open invitation,
    // such as a received file.
    int open;  // 11 video out, 12 video in, 21/22 files, ...
    int code;
    // Used both for opening the invitation and for the click, so for file offers the two name the
    // same channel.
    std::uint32_t param;
    std::vector<std::string> expected;
    // True unless a row says otherwise; only the cancelled save-as row turns it off.
    bool saveAsChosen = true;
};

// Opens the ask that a row clicks on. The parameter matters to the file offers 21 and 22 alone;
// the other types ignore it. Type 0 falls through to the default and opens nothing.
void OpenInvitation(CMsgViewAsks& v, int type, std::uint32_t param)
{
    switch (type) {
    case 11:
        v.ShowVideoCallSent();
        break;
    case 12:
        v.ShowVideoCallReceived();
        break;
    case 21:
        v.ShowFileOfferSent(L"a.txt", 10, param);
        break;
    case 22:
        v.ShowFileOfferReceived(L"a.txt", 10, param);
        break;
    case 31:
        v.ShowAudioCallSent();
        break;
    case 32:
        v.ShowAudioCallReceived();
        break;
    case 61:
        v.ShowDesktopInviteSent(true);
        break;
    case 62:
        v.ShowDesktopInviteReceived(false);
        break;
    case 71:
        v.ShowWhiteboardInviteSent();
        break;
    case 72:
        v.ShowWhiteboardInviteReceived();
        break;
    default:
        break;
    }
}

// Pins the order of closing an ask and calling its action. Outgoing calls and file offers call the
// action first; incoming calls, desktop and whiteboard close first, so the action already finds
// the ask gone. For save-as the action has to come first, because its answer decides whether the
// offer closes at all.
TEST(MsgViewLinks, EachCodeAnswersAndClosesInItsOrder)
{
    // Reading a row: code 121 is link 1 of type 12. Closing that ask turns its two links to plain
    // text, "plain 12.1" and "plain 12.2", then ends it with "end 12 0", where 0 is the parameter,
    // and only then is the call accepted. Unknown indexes differ by group: 129, 623 and 720 still
    // close their ask, while 213 and 224 leave a file offer as it was.
    const std::vector<LinkRow> rows = {
        {"cancel first, then close", 11, 111, 0, {"CancelVideoCall", "plain 11.1", "end 11 0"}},
        {"close before accepting", 12, 121, 0, {"plain 12.1", "plain 12.2", "end 12 0", "AcceptVideoCall"}},
        {"close before refusing", 12, 122, 0, {"plain 12.1", "plain 12.2", "end 12 0", "RejectVideoCall"}},
        {"another index closes, calls nothing", 12, 129, 0, {"plain 12.1", "plain 12.2", "end 12 0"}},
        {"file cancel by channel", 21, 211, 7, {"CancelFileOffer 7", "plain 21.1", "plain 21.2", "end 21 7"}},
        {"file to the cabinet", 21, 212, 7, {"SendFileToCabinet 7", "plain 21.1", "plain 21.2", "end 21 7"}},
        {"file index 3 of an outgoing offer", 21, 213, 7, {}},
        {"file accept", 22, 221, 9, {"AcceptFile 9", "plain 22.1", "plain 22.2", "plain 22.3", "end 22 9"}},
        {"file refuse", 22, 222, 9, {"RejectFile 9", "plain 22.1", "plain 22.2", "plain 22.3", "end 22 9"}},
        {"save as chosen", 22, 223, 9, {"AcceptFileAs 9", "plain 22.1", "plain 22.2", "plain 22.3", "end 22 9"}},
        {"save as cancelled keeps the offer", 22, 223, 9, {"AcceptFileAs 9"}, false},
        {"file index 4", 22, 224, 9, {}},
        {"voice cancel", 31, 311, 0, {"CancelAudioCall", "plain 31.1", "end 31 0"}},
        {"voice accept", 32, 321, 0, {"plain 32.1", "plain 32.2", "end 32 0", "AcceptAudioCall"}},
        {"voice refuse", 32, 322, 0, {"plain 32.1", "plain 32.2", "end 32 0", "RejectAudioCall"}},
        {"received file opens", 0, 411, 0, {"Open /tmp/x.doc"}},
        {"offline file", 0, 511, 0, {"ShowUserFileMgr"}},
        {"send to the cabinet", 0, 521, 0, {"SendOrgFile"}},
        {"voice mail", 0, 531, 0, {"RecordVoiceMail"}},
        {"desktop cancel closes first", 61, 611, 0, {"plain 61.1", "end 61 0", "HangupDesktop 1"}},
        {"desktop accept", 62, 621, 0, {"plain 62.1", "plain 62.2", "end 62 0", "AcceptDesktop"}},
        {"desktop refuse", 62, 622, 0, {"plain 62.1", "plain 62.2", "end 62 0", "HangupDesktop 1"}},
        {"desktop index 3 only closes", 62, 623, 0, {"plain 62.1", "plain 62.2", "end 62 0"}},
        {"whiteboard cancel", 71, 711, 0, {"plain 71.1", "end 71 0", "HangupWhiteboard 1"}},
        {"whiteboard accept", 72, 721, 0, {"plain 72.1", "plain 72.2", "end 72 0", "AcceptWhiteboard"}},
        {"whiteboard refuse", 72, 722, 0, {"plain 72.1", "plain 72.2", "end 72 0", "HangupWhiteboard 1"}},
        {"whiteboard index 0", 72, 720, 0, {"plain 72.1", "plain 72.2", "end 72 0"}},
    };
    for (const LinkRow& row : rows) {
        // A fresh fixture for each row, so that no ask or log line of an earlier row is left.
        AskFixture f;
        f.actions.saveAsChosen = row.saveAsChosen;
        OpenInvitation(f.view, row.open, row.param);
        // Opening the invitation logs its links too. The comparison starts behind them, at the
        // first entry the click causes.
        const std::size_t before = f.asks.log.size();
        // The click counts as handled even where the index does nothing, as with 213. The path
        // goes along with each click, but only the row with 411 expects it in the log.
        EXPECT_TRUE(f.view.OnLinkClick(row.code, row.param, L"/tmp/x.doc")) << row.note;
        const std::vector<std::string> after(f.asks.log.begin() + static_cast<long>(before), f.asks.log.end());
        EXPECT_EQ(after, row.expected) << row.note;
    }
}

TEST(MsgViewLinks, GroupsOutsideOneToSevenAreNotHandled)
{
    // By hundreds these fall outside the groups 1 to 7: 0, 9 and 99 have no hundreds, 800 to 999
    // lie above, and -111 is negative. Beside the false result, the empty log shows that nothing
    // was closed or called on the way.
    for (int code : {0, 9, 99, 800, 811, 999, -111}) {
        AskFixture f;
        EXPECT_FALSE(f.view.OnLinkClick(code, 0, L"")) << code;
        EXPECT_TRUE(f.asks.log.empty()) << code;
    }
}

TEST(MsgViewLinks, InvitationsOpenOncePerTypeFileOffersPerChannel)
{
    AskFixture f;
    f.view.ShowVideoCallSent();
    f.view.ShowVideoCallSent();
    // Comparing the whole log shows that the second call added no line, not merely that an ask is
    // open.
    EXPECT_EQ(f.asks.log, (std::vector<std::string>{"link 11.1 取消"}));
    EXPECT_TRUE(f.view.HasVideoCallSent());
    // The refusal closes the ask, so the next invitation opens again. What blocks a repeat is the
    // open ask, not the fact that one was shown before.
    f.view.ShowVideoCallRejected();
    EXPECT_FALSE(f.view.HasVideoCallSent());
    f.view.ShowVideoCallSent();
    EXPECT_TRUE(f.view.HasVideoCallSent());

    // Two offers at once; cancelling one leaves the other.
    f.view.ShowFileOfferSent(L"a", 1, 5);
    f.view.ShowFileOfferSent(L"b", 2, 6);
    // File offers are kept by type and channel together, so 21 with 5 and 21 with 6 stand side by
    // side.
    EXPECT_TRUE(f.asks.FindAsk(21, 5));
    EXPECT_TRUE(f.asks.FindAsk(21, 6));
    f.view.OnLinkClick(211, 5, L"取消");
    EXPECT_FALSE(f.asks.FindAsk(21, 5));
    // This question does not look at the channel: offer 6 is enough for a yes after 5 has gone.
    EXPECT_TRUE(f.view.HasFileOfferSent());
    // The transfer's own end closes the offer by its channel, without any click.
    f.view.ShowFileStopped(L"b", 6);
    EXPECT_FALSE(f.view.HasFileOfferSent());
}

TEST(MsgViewLinks, EndingACallClosesBothDirectionsThenSaysSo)
{
    AskFixture f;
    f.view.ShowAudioCallSent();
    f.view.ShowAudioCallReceived();
    // Drops the lines from opening the two asks, so the comparison below covers the ending alone.
    f.asks.log.clear();
    f.view.ShowAudioCallEnded();
    // Both directions are closed, the outgoing ask first, before the closing text is added. No
    // action is called, as the call has already ended.
    EXPECT_EQ(f.asks.log, (std::vector<std::string>{"plain 31.1", "end 31 0", "plain 32.1", "plain 32.2", "end 32 0",
                                                    "system 停止网络电话\n—\n"}));
}

TEST(MsgViewLinks, FileOfferTextsCarryNameAndSize)
{
    AskFixture f;
    f.view.ShowFileOfferReceived(L"报告.doc", 1536, 3);
    // An incoming offer has three links, and their indexes are what the codes 221, 222 and 223
    // refer to.
    EXPECT_EQ(f.asks.log, (std::vector<std::string>{"link 22.1 接受", "link 22.2 拒绝", "link 22.3 另存为"}));
    f.view.ShowFileReceived(L"/home/u/报告.doc");
    // Only the last entry is compared. The path is itself the link text, under type 41 and index
    // 1, so a click on it arrives as code 411.
    EXPECT_EQ(f.asks.log.back(), "addlink 41.1 /home/u/报告.doc");
}

// --- chat lines from peers ---

TEST(ChatLineRead, MissingAttributesFacesAndBadText)
{
    struct Row {
        const char* note;
        // A map, so that a row can leave an attribute out altogether, which is different from
        // sending it empty.
        std::map<std::string, std::string> attributes;
        std::wstring face;
        std::uint32_t size;
        std::wstring text;
    };
    // The line is read leniently: whatever is missing becomes empty or 0, and the row with 300
    // shows that a large size is not limited here. In bad UTF-8 each broken byte gives one
    // replacement character, so the cut sequence e4 bd gives two. The literal is split before "b"
    // because a hex escape would otherwise take that letter as a further digit.
    const std::vector<Row> rows = {
        {"complete", {{"fontface", "宋体"}, {"fontsize", "12"}, {"msg", "你好"}}, L"宋体", 12, L"你好"},
        {"no size reads 0", {{"fontface", "Tahoma"}, {"msg", "hi"}}, L"Tahoma", 0, L"hi"},
        {"nothing at all", {}, L"", 0, L""},
        {"face cut to 32", {{"fontface", std::string(40, 'F')}, {"msg", "x"}}, std::wstring(32, L'F'), 0, L"x"},
        {"size kept as received", {{"fontsize", "300"}, {"msg", "x"}}, L"", 300, L"x"},
        {"bad UTF-8 shows replacement",
         {{"msg",
           "a\xff\xfe"
           "b\xe4\xbd"}},
         L"",
         0,
         L"a\uFFFD\uFFFDb\uFFFD\uFFFD"},
        {"overlong form", {{"msg", "\xc0\xaf"}}, L"", 0, L"\uFFFD\uFFFD"},
    };
    for (const Row& row : rows) {
        CCmdPacket p;
        for (const auto& [k, v] : row.attributes)
            p.PutAttrib(k, v);
        const tagChatLine line = ReadChatLine(p);
        EXPECT_EQ(line.face, row.face) << row.note;
        EXPECT_EQ(line.size, row.size) << row.note;
        EXPECT_EQ(line.text, row.text) << row.note;
    }
}

// --- the rich-message blob ---

std::vector<std::uint8_t> Str(const std::string& s)
{
    // The length counts the closing zero. "Tahoma" has 6 letters, so it becomes 00 00 00 07, the
    // letters and a zero, 11 bytes in all. Going by size() keeps zero bytes inside an encoded
    // picture.
    const std::uint32_t n = static_cast<std::uint32_t>(s.size() + 1);
    std::vector<std::uint8_t> out = {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                                     std::uint8_t(n)};
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> U32(std::uint32_t v)
{
    // Highest byte first whatever the machine's own order: 255 becomes 00 00 00 FF.
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

std::string TwoByTwo()
{
    // Four pixels of three bytes each, red, green, blue and white, the smallest picture here with
    // both rows and columns.
    const std::uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    return EncodeChatPicture(rgb, 2, 2);
}

TEST(RichMessageBlob, GoldenBytesAndReadBack)
{
    tagRichMessage m;
    m.face = WCS2UTF8(L"宋体");
    m.size = 9;
    m.colour = 0xFF;
    m.flags = 5;
    m.text = WCS2UTF8(L"看/:<bo>");
    m.pictures = {TwoByTwo()};
    // Stops here if encoding failed; the expected bytes and the decoding below would mean nothing
    // with an empty picture.
    ASSERT_FALSE(m.pictures[0].empty());
    std::vector<std::uint8_t> golden;
    // The layout built by hand, apart from the writer under test: face, size, colour, flags and
    // text, then one byte with the number of pictures, then each picture stored like a string. A
    // change of this order or of the number widths breaks reading of blobs written the old way.
    for (const auto& part : {Str("\xe5\xae\x8b\xe4\xbd\x93"), U32(9), U32(0xFF), U32(5), Str("\xe7\x9c\x8b/:<bo>"),
                             std::vector<std::uint8_t>{1}, Str(m.pictures[0])})
        golden.insert(golden.end(), part.begin(), part.end());
    const std::vector<std::uint8_t> blob = WriteRichMessage(m);
    EXPECT_EQ(blob, golden);

    tagRichMessage back;
    ASSERT_TRUE(ReadRichMessage(blob.data(), blob.size(), back));
    EXPECT_EQ(back.face, m.face);
    EXPECT_EQ(back.size, 9u);
    EXPECT_EQ(back.colour, 0xFFu);
    EXPECT_EQ(back.flags, 5u);
    EXPECT_EQ(back.text, m.text);
    ASSERT_EQ(back.pictures.size(), 1u);
    CRgbPixels pixels;
    // Decoding shows that the picture came through in a usable form; just its dimensions are
    // compared, not its colours.
    ASSERT_TRUE(DecodeChatPicture(back.pictures[0], pixels));
    EXPECT_EQ(pixels.width, 2u);
    EXPECT_EQ(pixels.height, 2u);
}

// Damage up to the end of the text makes the whole read fail. Damage after it costs only pictures:
// the read succeeds with the text and the pictures that were complete.
TEST(RichMessageBlob, BrokenBlobsKeepWhatReads)
{
    tagRichMessage m;
    m.face = "Tahoma";
    m.size = 9;
    m.text = "a/:<bo>b/:<bo>";
    m.pictures = {TwoByTwo(), TwoByTwo()};
    const std::vector<std::uint8_t> whole = WriteRichMessage(m);
    // Offset of the picture count: 11 bytes of face, 12 for the three numbers and 19 for the text
    // (4 of length, 14 characters, a zero), which makes 42. The damaged blobs below are cut or
    // changed relative to it.
    const std::size_t head = Str("Tahoma").size() + 12 + Str(m.text).size();

    struct Row {
        const char* note;
        std::vector<std::uint8_t> blob;
        bool reads;
        std::size_t pictures;
    };
    // The second picture's length field stays intact but promises five bytes more than are left.
    std::vector<std::uint8_t> cutInSecond(whole.begin(), whole.end() - 5);
    std::vector<std::uint8_t> countBeyond = whole;
    // Claims 7 pictures where 2 follow. The reader has to stop at the end of the data, not trust
    // the count.
    countBeyond[head] = 7;
    std::vector<std::uint8_t> noCount(whole.begin(), whole.begin() + static_cast<long>(head));
    // Ends inside the text, so the text's length points past the data and nothing useful can be
    // returned.
    std::vector<std::uint8_t> textPastEnd(whole.begin(), whole.begin() + static_cast<long>(head) - 3);
    std::vector<std::uint8_t> faceTooLong = whole;
    // Turns the length 00 00 00 07 into 7F 00 00 07, over two billion. The reader must check it
    // against the bytes that remain before it allocates or copies.
    faceTooLong[0] = 0x7F;
    const std::vector<Row> rows = {
        {"whole", whole, true, 2},
        {"second picture runs past the end", cutInSecond, true, 1},
        {"count beyond the strings", countBeyond, true, 2},
        {"no count byte", noCount, true, 0},
        {"text past the end", textPastEnd, false, 0},
        {"face length past the end", faceTooLong, false, 0},
        {"empty", {}, false, 0},
        {"three bytes", {0, 0, 0}, false, 0},
    };
    for (const Row& row : rows) {
        tagRichMessage back;
        // The "empty" row may pass a null pointer, as data() of an empty vector can be null; the
        // size of 0 has to be enough to refuse it.
        EXPECT_EQ(ReadRichMessage(row.blob.data(), row.blob.size(), back), row.reads) << row.note;
        // Checked for failed reads too: these must not leave pictures behind.
        EXPECT_EQ(back.pictures.size(), row.pictures) << row.note;
        if (row.reads) {
            EXPECT_EQ(back.text, m.text) << row.note;
        }
    }
}

// --- the send path ---

class StoreHost : public NullDlgMsgNotify {
public:
    void SendChatMessage(std::uint32_t peer, CCmdPacket& p) override
    {
        // Grows together with packets, so the same index names a receiver and what it was sent.
        sends.push_back(peer);
        packets.push_back(p);
    }
    bool SaveMessage(std::uint32_t from, std::uint32_t to, const std::string& time, const std::string& text,
                     const std::string& face, int size, int colour, int flags) override
    {
        // The single receiver is stored as a list of one, so tests compare both ways of saving
        // through the same field.
        saved.push_back({from, {to}, time, text, face, size, colour, flags});
        return true;
    }
    bool SaveMessages(std::uint32_t from, std::list<std::uint32_t>& to, const std::string& time,
                      const std::string& text, const std::string& face, int size, int colour, int flags) override
    {
        saved.push_back(
            {from, std::vector<std::uint32_t>(to.begin(), to.end()), time, text, face, size, colour, flags});
        // Counts only saves through the list call. Together with the size of saved it shows which
        // of the two calls was used.
        ++batches;
        return true;
    }
    void UpdateContactTime(std::uint32_t peer) override { stamped.push_back(peer); }

    // Filled by position in both save methods, so the order of these fields must match their
    // arguments.
    struct Saved {
        std::uint32_t from;
        std::vector<std::uint32_t> to;
        std::string time, text, face;
        int size, colour, flags;
    };
    std::vector<std::uint32_t> sends;
    std::vector<CCmdPacket> packets;
    std::vector<Saved> saved;
    std::vector<std::uint32_t> stamped;
    int batches = 0;
};

TEST(MsgSendPath, PlainLineSendsFiveAttributesAndStoresOnceInAnsi)
{
    StoreHost host;
    CMsgSendPath path(host, 1, 2);
    // The percent sign and the "/:)" are in the text to show that it passes through literally,
    // neither taken as a format nor replaced.
    tagOutgoingMessage m{L"你好 100%/:)", L"宋体", 10, 0xFF, 5, {}, 0};
    // Null receivers mean that the line goes to the peer, 2, alone. The picture callback may be
    // null as well, as this message has no pictures.
    EXPECT_EQ(path.Send(m, nullptr, nullptr, 0), CMsgSendPath::Sent::Chat);
    // Has to be an assertion: packets[0] is read next and would not exist without a send.
    ASSERT_EQ(host.sends, std::vector<std::uint32_t>{2});
    const CCmdPacket& p = host.packets[0];
    EXPECT_EQ(p.GetAttrib("fontface"), WCS2UTF8(L"宋体"));
    EXPECT_EQ(p.GetAttribUL("fontsize"), 10u);
    EXPECT_EQ(p.GetAttribUL("fontcolor"), 0xFFu);
    EXPECT_EQ(p.GetAttribUL("fontflag"), 5u);
    EXPECT_EQ(p.GetAttrib("msg"), WCS2UTF8(L"你好 100%/:)"));
    ASSERT_EQ(host.saved.size(), 1u);
    // The same text takes two encodings: UTF-8 in the packet above, the ANSI code page in the
    // store. Mixing them up would go unnoticed with plain ASCII, hence the Chinese text and face.
    EXPECT_EQ(host.saved[0].text, PW2A(L"你好 100%/:)"));
    EXPECT_EQ(host.saved[0].face, PW2A(L"宋体"));
    EXPECT_EQ(host.saved[0].to, std::vector<std::uint32_t>{2});
    // The time comes from the running clock, so only its form is checked. regex_match must cover
    // the whole string, which rules out fractions or a zone at the end.
    EXPECT_TRUE(std::regex_match(host.saved[0].time, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(host.stamped, std::vector<std::uint32_t>{2});
}

TEST(MsgSendPath, ReceiversGetOneEachPeerLastAndOneBatch)
{
    StoreHost host;
    CMsgSendPath path(host, 1, 2);
    const std::vector<std::uint32_t> receivers = {7, 8};
    tagOutgoingMessage m{L"all", L"Tahoma", 9, 0, 0, {}, 0};
    EXPECT_EQ(path.Send(m, &receivers, nullptr, 0), CMsgSendPath::Sent::ChatToReceivers);
    // The peer is not in the list of receivers; the send path adds it itself, at the end.
    EXPECT_EQ(host.sends, (std::vector<std::uint32_t>{7, 8, 2}));
    ASSERT_EQ(host.saved.size(), 1u);
    // Three sends but one save: the batch call is used once with the full list, the peer included,
    // instead of one record per receiver.
    EXPECT_EQ(host.batches, 1);
    EXPECT_EQ(host.saved[0].to, (std::vector<std::uint32_t>{7, 8, 2}));
    EXPECT_STREQ(CMsgSendPath::kAllReceivers, L"所有接收者");
}

TEST(MsgSendPath, PicturesGoAsTheBlobAloneAndNothingIsStored)
{
    StoreHost host;
    CMsgSendPath path(host, 1, 2);
    const std::vector<std::uint32_t> receivers = {7};
    std::vector<std::vector<std::uint8_t>> blobs;
    tagOutgoingMessage m{L"看/:<bo>", L"宋体", 9, 0xFF, 5, {TwoByTwo()}, 1};
    // Receiver 7 is passed on purpose. With pictures the list is not used for chat packets: the
    // callback gets one blob and the host is asked to send, store and stamp nothing.
    EXPECT_EQ(path.Send(
                  m, &receivers, [&](std::vector<std::uint8_t> b) { blobs.push_back(std::move(b)); }, 0),
              CMsgSendPath::Sent::Rich);
    ASSERT_EQ(blobs.size(), 1u);
    tagRichMessage back;
    ASSERT_TRUE(ReadRichMessage(blobs[0].data(), blobs[0].size(), back));
    EXPECT_EQ(back.pictures.size(), 1u);
    EXPECT_TRUE(host.sends.empty());
    EXPECT_TRUE(host.saved.empty());
    EXPECT_TRUE(host.stamped.empty());
}

TEST(MsgSendPath, EmptyMessageDoesNothing)
{
    StoreHost host;
    CMsgSendPath path(host, 1, 2);
    int blobs = 0;
    // The callback is present so that an empty blob handed to it would be counted.
    EXPECT_EQ(path.Send(
                  tagOutgoingMessage{}, nullptr, [&](std::vector<std::uint8_t>) { ++blobs; }, 0),
              CMsgSendPath::Sent::Nothing);
    EXPECT_TRUE(host.sends.empty());
    EXPECT_TRUE(host.saved.empty());
    EXPECT_TRUE(host.stamped.empty());
    EXPECT_EQ(blobs, 0);
}

// --- the chat font ---

TEST(ChatFontSetting, SettingsTable)
{
    // A folder of its own keeps the test away from any real settings.
    CTempFolder dir;
    const std::wstring ini = FSPath2WCS(dir.Path()) + L"/VUVIVI.ini";
    struct Row {
        const char* note;
        const wchar_t* face;
        int size;
        int flags;
        std::wstring wantFace;
        int wantTwips;
        int wantFlags;
        bool custom;
    };
    // Sizes are stored in points and returned in twips, 20 to a point: 10 gives 200, 11 gives 220
    // and the default 9 gives 180. Without a face or a size the stored font is dropped as a whole,
    // so flags 1 come back as 0. Of the flags 0x35 only the low part, 5, remains.
    const std::vector<Row> rows = {
        {"10 points bold underlined", L"宋体", 10, 5, L"宋体", 200, 5, true},
        {"no size keeps Tahoma 9", L"宋体", 0, 1, L"Tahoma", 180, 0, false},
        {"no face keeps Tahoma 9", L"", 12, 1, L"Tahoma", 180, 0, false},
        {"high bits dropped", L"Arial", 11, 0x35, L"Arial", 220, 5, true},
    };
    for (const Row& row : rows) {
        // The rows share one file, but each writes all three keys, so nothing of the previous row
        // shows through. The font is read while this object still exists, so its writes must have
        // reached the file by then.
        CIniFile f(ini);
        f.WriteString(row.face, L"fontface", L"ChatFont");
        f.WriteInt(row.size, L"fontsize", L"ChatFont");
        f.WriteInt(row.flags, L"fontflags", L"ChatFont");
        const tagChatFont font = ReadChatFont(ini);
        EXPECT_EQ(font.face, row.wantFace) << row.note;
        EXPECT_EQ(font.twips, row.wantTwips) << row.note;
        EXPECT_EQ(font.flags, row.wantFlags) << row.note;
        EXPECT_EQ(font.fromSettings, row.custom) << row.note;
    }
    // The font dialog's 10.5 points are 210 twips: stored as 10.
    WriteChatFont(ini, L"宋体", 210, 0xFF, 1);
    // The half point is lost for good: reading the font back would give 200 twips, not 210. The
    // default of -1 would show a key that was not written.
    EXPECT_EQ(CIniFile(ini).ReadInt(L"fontsize", L"ChatFont", -1), 10);
    EXPECT_EQ(CIniFile(ini).ReadInt(L"fontcolor", L"ChatFont", -1), 0xFF);
    EXPECT_EQ(CIniFile(ini).ReadString(L"fontface", L"ChatFont", L""), L"宋体");
}

// --- typing notice and shake on the test clock ---

TEST(TypingWatcher, TypingReportedOnceAndItsEndOnceTwoSecondsAfterTheLastKey)
{
    // Time moves only through Advance, so the test takes no real seconds and its limits do not
    // depend on the machine's load.
    CTestClock clock;
    CHeadlessLoop loop;
    std::vector<std::pair<std::uint32_t, int>> reports;
    // Keeps the clock's time with each flag, as the test is about when the reports come as well as
    // how many there are.
    CTypingWatcher watcher(loop, [&](std::uint8_t flag) { reports.emplace_back(clock.Now(), flag); });
    const std::uint32_t start = clock.Now();
    auto run = [&](std::uint32_t ms) {
        // Advances in steps of 50 ms and runs timers, then pending work, after each. A report can
        // thus come a little later than its exact time, which is why the limits below leave some
        // room.
        for (std::uint32_t t = 0; t < ms; t += 50) {
            clock.Advance(50);
            loop.RunDueTimers();
            loop.RunPending();
        }
    };
    run(500);
    EXPECT_TRUE(reports.empty());
    // Keys every 300 ms for 3 seconds.
    for (int i = 0; i < 10; ++i) {
        watcher.OnKey();
        run(300);
    }
    // The first key falls at start + 500 and the tenth nine gaps later, at start + 3200. The end
    // is thus expected after start + 5200 and by start + 5350; the run goes on to start + 6500, so
    // a second end would show too.
    const std::uint32_t lastKey = start + 500 + 9 * 300;
    run(3000);
    // Exactly two, although ten keys were pressed: the gaps of 300 ms are far below the two
    // seconds, so typing never counted as ended in between.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].second, 1);
    EXPECT_LE(reports[0].first, start + 500 + 100);
    EXPECT_EQ(reports[1].second, 0);
    // Strictly later: a watcher that measured from the first key, or ended at two seconds sharp,
    // would fail here.
    EXPECT_GT(reports[1].first, lastKey + 2000);
    EXPECT_LE(reports[1].first, lastKey + 2000 + 150);
}

TEST(ShakeRun, PositionsThirtyFiveMillisecondsApartThenTheEnd)
{
    CTestClock clock;
    CHeadlessLoop loop;
    std::vector<std::pair<std::uint32_t, CPoint>> moves;
    int ended = 0;
    CShakeRun run(
        loop, [&](CPoint p) { moves.emplace_back(clock.Now(), p); }, [&] { ++ended; });
    const std::uint32_t start = clock.Now();
    run.Start(CPoint(100, 200));
    // A second start while it runs is ignored.
    run.Start(CPoint(0, 0));
    // Ends with the shake, or after 400 x 5 = 2000 ms if the end never comes. The step of 5 ms
    // divides the pause of 35 evenly, so moves can be compared with exact times.
    for (int i = 0; i < 400 && !ended; ++i) {
        clock.Advance(5);
        loop.RunDueTimers();
        loop.RunPending();
    }
    EXPECT_EQ(ended, 1);
    // Must hold before the loop below, which uses the index of a move for the steps too.
    ASSERT_EQ(moves.size(), 24u);
    const std::vector<CShakeRun::Step> steps = CShakeRun::Steps(CPoint(100, 200));
    // The first move is expected at the start time itself. The clock had not advanced yet, so
    // Start must make it directly and not wait for a timer.
    std::uint32_t at = start;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].second, steps[i].position) << i;
        EXPECT_EQ(moves[i].first, at) << i;
        // Steps without a pause share the time of the one before. Moves 6 and 7 are such a pair,
        // as checked again below.
        if (steps[i].pauseAfter)
            at += CShakeRun::kPauseMs;
    }
    // The first position lies 5 left of and 5 below the starting point. The fixed values here
    // guard against an error in Steps, which the loop above would accept on both sides.
    EXPECT_EQ(moves[0].second, CPoint(95, 205));
    EXPECT_EQ(moves[6].second, CPoint(110, 205));
    EXPECT_EQ(moves[7].first, moves[6].first);
    // The last move returns to the starting point, so a window shaken this way does not drift.
    EXPECT_EQ(moves.back().second, CPoint(100, 200));
}

TEST(ShakeRun, StopEndsWhereItIsWithoutTheEnd)
{
    CTestClock clock;
    CHeadlessLoop loop;
    int moves = 0;
    int ended = 0;
    CShakeRun run(
        loop, [&](CPoint) { ++moves; }, [&] { ++ended; });
    run.Start(CPoint(0, 0));
    clock.Advance(35);
    loop.RunDueTimers();
    // By now there were two moves: one from Start and one from the timer after 35 ms.
    run.Stop();
    // Another 1400 ms, in steps of one pause each, give a timer that survived Stop ample time to
    // show itself.
    for (int i = 0; i < 40; ++i) {
        clock.Advance(35);
        loop.RunDueTimers();
        loop.RunPending();
    }
    // Stop makes no move back either, so whoever stops a shake early has to restore the position
    // if it matters.
    EXPECT_EQ(moves, 2);
    // The end callback belongs to a shake that ran to its last step; code that waits for it gets
    // no call after Stop.
    EXPECT_EQ(ended, 0);
}

}  // namespace
