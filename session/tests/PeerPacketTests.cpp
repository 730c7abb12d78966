// The vocabulary of the session windows' packets without a network: every
// writer's text form, every received packet's call, and what bad input does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeerPacketRecords.h"
#include "PeerPacketRows.h"

namespace {

using peertest::RecordingTarget;

// What the receiving window sees of the text form alone (a data block
// travels beside it).
CCmdPacket Received(const std::string& text)
{
    // Only the text is set, so a packet made here has no data block for a reader to find.
    CCmdPacket p;
    p.SetString(text);
    return p;
}

TEST(PeerPackets, EveryWriterGivesItsTextFormAndEveryPacketItsCall)
{
    for (const peertest::PeerRow& row : peertest::Rows()) {
        SCOPED_TRACE(row.msgtype);
        CCmdPacket sent;
        row.write(sent);
        EXPECT_EQ(sent.GetString(), row.text);
        // Through the binary form, as a frame carries it.
        char* bytes = nullptr;
        // GetData allocates the array and leaves it to the caller, who frees it with delete[]. It
        // is freed before the dispatch, so arrived must not depend on these bytes any longer.
        const std::uint32_t n = sent.GetData(&bytes);
        CCmdPacket arrived(bytes, n);
        delete[] bytes;
        RecordingTarget target;
        EXPECT_TRUE(DispatchPeerPacket(arrived, target));
        // Comparing with a list of one also catches a packet that makes the right call twice or
        // makes a second one.
        EXPECT_EQ(target.calls, std::vector<std::string>{row.call});
    }
}

TEST(PeerPackets, RowsAreComparedInTheProtocolsOrder)
{
    std::size_t count = 0;
    const CPeerPacketRow* rows = PeerPacketRows(count);
    const std::vector<std::string> order = {
        "run_item",    "video_mcu_change", "audio_mcu_change", "file_ack",       "file_sdp",  "file_ok",
        "data_ack",    "data_sdp",         "data_ok",          "file_start",     "key_input", "desktop_call",
        "desktop_ack", "desktop_sdp",      "desktop_hangup",   "desktop_accept", "shake",     "wb_putcall",
        "wb_accept",   "wb_hangup",        "wb_start",         "wb_ack",         "wb_sdp",
    };
    // Fatal on purpose: the loop below indexes order up to count, so with more rows than names it
    // would read past the end.
    ASSERT_EQ(count, order.size());
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(rows[i].msgtype, order[i]) << i;
    // Every row has a sample.
    EXPECT_EQ(peertest::Rows().size(), count);
}

TEST(PeerPackets, ReceivedPacketsOfPeersAsTheyComeIn)
{
    // An empty calls list means that the dispatcher must match nothing and return false. Some
    // numbers traced: -1294967296 plus 4294967296 is 3000000000, the same 32 bits read unsigned;
    // port 70000 minus 65536 leaves 4464; and in text the sequence /:} stands for the character >
    // that would otherwise end an attribute, so a/:}b reads a>b.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> calls;
    } cases[] = {
        {"wbchannelid as negative text reads the same 32 bits",
         "<msgtype=wb_putcall><wbchannelid=-1294967296>",
         {"OnWbPutCall(3000000000)"}},
        {"wbchannelid written unsigned by an older peer",
         "<msgtype=wb_putcall><wbchannelid=3000000000>",
         {"OnWbPutCall(3000000000)"}},
        {"data_ack is keyed filechannelid", "<datachannelid=5><filechannelid=9><msgtype=data_ack>", {"OnDataAck(9)"}},
        {"data_sdp is keyed filechannelid",
         "<datachannelid=5><filechannelid=9><ip0=1><msgtype=data_sdp><port=2>",
         {"OnDataSdp(9,1,0,0,2)"}},
        {"data_ok is keyed datachannelid", "<datachannelid=5><filechannelid=9><msgtype=data_ok>", {"OnDataOk(5)"}},
        {"run_item without relay fields reads zeros",
         "<audiochannelid=7><calltype=2><msgtype=run_item><videochannelid=8>",
         {"OnRunItem(2,7,8,0,0,0,0,0,0,0,0)"}},
        {"absent attributes read 0 or empty", "<msgtype=desktop_call>", {"OnDesktopCall(0,0:,,view)"}},
        {"a number that is no decimal reads 0", "<filechannelid=abc><msgtype=file_ok>", {"OnFileOk(0)"}},
        {"hexadecimal is no decimal", "<filechannelid=0x10><msgtype=file_ack>", {"OnFileAck(0)"}},
        {"key_input flag 0", "<flag=0><msgtype=key_input>", {"OnKeyInput(0)"}},
        {"a port above 16 bits keeps its low 16",
         "<ip0=1><ip1=2><ip2=3><msgtype=wb_sdp><port=70000>",
         {"OnWbSdp(1,2,3,4464)"}},
        {"escaped text comes back", "<msgtype=desktop_call><natip=a/:}b>", {"OnDesktopCall(0,0:,a>b,view)"}},
        {"unknown msgtype", "<msgtype=file_nak>", {}},
        {"wrong case", "<msgtype=File_Ok><filechannelid=1>", {}},
        {"trailing blank", "<msgtype=shake >", {}},
        {"no msgtype", "<filechannelid=1>", {}},
        {"empty packet", "", {}},
    };
    for (const Case& c : cases) {
        RecordingTarget target;
        // One field drives both checks: a row with calls must be matched and a row without must
        // not. An absent or unreadable attribute is still a match, with 0 or empty text passed on;
        // only the msgtype decides.
        const bool matched = DispatchPeerPacket(Received(c.text), target);
        EXPECT_EQ(matched, !c.calls.empty()) << c.what;
        EXPECT_EQ(target.calls, c.calls) << c.what;
    }
}

TEST(PeerPackets, DesktopStartDataTravelsAsTheDataBlock)
{
    CCmdPacket sent;
    // 70000 bytes is more than a 16-bit length can hold (65535), so a length cut to 16 bits would
    // leave 4464 of them. The fill steps by 7 and wraps at 256: byte 0 is 0, byte 36 is 252, byte
    // 37 is 3. Zero bytes thus occur throughout, and a block treated as a C string would come back
    // empty.
    std::string start(70000, '\0');
    for (std::size_t i = 0; i < start.size(); ++i)
        start[i] = static_cast<char>(i * 7);
    WriteDesktopCall(sent, 1, start, "10.0.0.1", false);
    char* bytes = nullptr;
    const std::uint32_t n = sent.GetData(&bytes);
    // The packet is a temporary that is gone after this statement, and bytes is freed right after
    // it, so the record has to hold its own copy of the start data.
    const tagDesktopCall call = ReadDesktopCall(CCmdPacket(bytes, n));
    delete[] bytes;
    EXPECT_EQ(call.startdata, start);
    EXPECT_FALSE(call.ctrl);
    // Without start data there is no block at all.
    CCmdPacket empty;
    WriteDesktopCall(empty, 1, "", "", true);
    // The 99 is just a starting value; the check below is on the null pointer that tells "no
    // block", not on the length.
    std::uint32_t len = 99;
    EXPECT_EQ(empty.GetAttribDT(len), nullptr);
    EXPECT_EQ(ReadDesktopCall(empty).startdata, "");
}

TEST(PeerPackets, SubCommandRecordsRoundTrip)
{
    // Each case goes write, text, read, value: write fills a packet, text is its exact text form,
    // and value is what the reader gets back from that same packet, flattened into one string.
    struct Case {
        const char* what;
        std::function<void(CCmdPacket&)> write;
        std::string text;
        std::function<std::string(const CCmdPacket&)> read;
        std::string value;
    } cases[] = {
        {"file offer", [](CCmdPacket& p) { WriteFileOffer(p, 9, "报告>v2.doc", 4294967295u); },
         "<filechannelid=9><filelength=4294967295><filename=报告/:}v2.doc>",
         [](const CCmdPacket& p) {
             // The offer's length is 4294967295, the largest unsigned 32-bit value, and its name
             // holds a > that is escaped in the text but must come back plain. The text has
             // filelength before filename although the writer takes the name first.
             const tagFileOffer o = ReadFileOffer(p);
             return std::to_string(o.filechannelid) + "," + o.filename + "," + std::to_string(o.filelength);
         },
         "9,报告>v2.doc,4294967295"},
        {"file accepted", [](CCmdPacket& p) { WriteFileAccept(p, 10); }, "<filechannelid=10>",
         [](const CCmdPacket& p) { return std::to_string(ReadFileChannelId(p)); }, "10"},
        {"file refused", [](CCmdPacket& p) { WriteFileReject(p, 11); }, "<filechannelid=11>",
         [](const CCmdPacket& p) { return std::to_string(ReadFileChannelId(p)); }, "11"},
        {"file stopped", [](CCmdPacket& p) { WriteFileStop(p, 12); }, "<filechannelid=12>",
         [](const CCmdPacket& p) { return std::to_string(ReadFileChannelId(p)); }, "12"},
        {"data offer", [](CCmdPacket& p) { WriteDataOffer(p, 13, 5000); }, "<datachannelid=13><datalength=5000>",
         [](const CCmdPacket& p) {
             const tagDataOffer o = ReadDataOffer(p);
             return std::to_string(o.datachannelid) + "," + std::to_string(o.datalength);
         },
         "13,5000"},
        {"data stopped", [](CCmdPacket& p) { WriteDataStop(p, 14); }, "<datachannelid=14>",
         [](const CCmdPacket& p) { return std::to_string(ReadDataChannelId(p)); }, "14"},
    };
    // The reader gets the packet as written, without the binary form between; the writers' test at
    // the top covers that way for the session's rows.
    for (const Case& c : cases) {
        CCmdPacket p;
        c.write(p);
        EXPECT_EQ(p.GetString(), c.text) << c.what;
        EXPECT_EQ(c.read(p), c.value) << c.what;
    }
    // An empty offer reads zeros and an empty name.
    const tagFileOffer none = ReadFileOffer(CCmdPacket());
    EXPECT_EQ(none.filechannelid, 0u);
    EXPECT_EQ(none.filename, "");
    EXPECT_EQ(none.filelength, 0u);
}

TEST(PeerPackets, TargetThatAnswersNothingYetIgnoresEveryRow)
{
    // The window's parts fill their rows one by one: until then a row does
    // nothing, and nothing breaks.
    IPeerPacketTarget silent;
    for (const peertest::PeerRow& row : peertest::Rows()) {
        CCmdPacket p;
        row.write(p);
        // The result tells that the msgtype was found, not that the target did something with it,
        // so it stays true for a target without overrides. The plain interface can be created
        // because its slots have bodies of their own.
        EXPECT_TRUE(DispatchPeerPacket(p, silent)) << row.msgtype;
    }
}

}  // namespace
