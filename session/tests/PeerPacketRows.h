/*
 * Pairs each peer-packet writer with two expectations: the text form of the packet it fills, and
 * the line a receiving target should record once that packet is dispatched. A row's write function
 * fills the caller's packet, and RecordingTarget turns the resulting callback into a string that
 * can be compared with the row's call. Mcu and Item format both the recorded lines and many of the
 * expected ones, so a change to their layout moves both sides together. The text forms are spelled
 * out separately and do not follow such a change.
 */
#pragma once
// What the peer-packet tests share: a target that writes every call it gets
// as one line "Name(values)", and one sample of every row of the vocabulary
// (writer, the packet's text form, the call the receiving side must see).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PeerPacketDispatcher.h"
#include "PeerPacketWriter.h"

namespace peertest {

// Plain decimal numbers in the order ip0, ip1, ip2, port. kRelay gives
// 3232235778,167772161,3000000000,65001.
inline std::string Mcu(const tagMCU_ITEM& m)
{
    return std::to_string(m.ip0) + "," + std::to_string(m.ip1) + "," + std::to_string(m.ip2) + "," +
           std::to_string(m.port);
}

// Both channel ids come first, then the four audio relay values, then the four video ones. The
// sample in Rows() gives 11,12,3232235778,2,3,5004,4,5,6,5006.
inline std::string Item(const tagAVChannelItem& i)
{
    return std::to_string(i.audiochannelid) + "," + std::to_string(i.videochannelid) + "," +
           Mcu({i.audiomcuip0, i.audiomcuip1, i.audiomcuip2, i.audiomcuport}) + "," +
           Mcu({i.videomcuip0, i.videomcuip1, i.videomcuip2, i.videomcuport});
}

// Each override boils its arguments down to one string and passes it to Add, so a whole exchange
// can be checked by comparing strings.
class RecordingTarget : public IPeerPacketTarget {
public:
    // In order of arrival. Nothing here empties it, so a target used for several packets keeps the
    // earlier lines.
    std::vector<std::string> calls;

    // The call type is recorded as its number: PEER_CALL_VIDEO shows as 1.
    void OnRunItem(const tagRunItem& r) override { Add("OnRunItem(" + std::to_string(r.calltype) + "," + Item(r.item) + ")"); }
    void OnVideoMCUChange(const tagMCUChange& r) override { Add("OnVideoMCUChange(" + std::to_string(r.channelindex) + "," + Mcu(r.mcu) + ")"); }
    // Takes the same struct as the video change; only the name in the line tells the two apart.
    void OnAudioMCUChange(const tagMCUChange& r) override { Add("OnAudioMCUChange(" + std::to_string(r.channelindex) + "," + Mcu(r.mcu) + ")"); }
    void OnFileAck(std::uint32_t id) override { Add("OnFileAck(" + std::to_string(id) + ")"); }
    void OnFileSdp(const tagChannelSdp& r) override { Add("OnFileSdp(" + std::to_string(r.channelid) + "," + Mcu(r.mcu) + ")"); }
    void OnFileOk(std::uint32_t id) override { Add("OnFileOk(" + std::to_string(id) + ")"); }
    // In the packet this id is named filechannelid, as in file_ack. Of the data rows only data_ok
    // uses datachannelid.
    void OnDataAck(std::uint32_t id) override { Add("OnDataAck(" + std::to_string(id) + ")"); }
    void OnDataSdp(const tagChannelSdp& r) override { Add("OnDataSdp(" + std::to_string(r.channelid) + "," + Mcu(r.mcu) + ")"); }
    void OnDataOk(std::uint32_t id) override { Add("OnDataOk(" + std::to_string(id) + ")"); }
    void OnFileStart(std::uint32_t id) override { Add("OnFileStart(" + std::to_string(id) + ")"); }
    // to_string widens the byte to an int, so flag 1 is recorded as the digit 1 and not as a
    // control character.
    void OnKeyInput(std::uint8_t flag) override { Add("OnKeyInput(" + std::to_string(flag) + ")"); }
    void OnDesktopCall(const tagDesktopCall& r) override
    {
        // The length stands before the start data because the data may hold a zero byte or a
        // closing bracket. A cut at the zero byte in the sample would show as 3 instead of 10.
        Add("OnDesktopCall(" + std::to_string(r.desktopchannelid) + "," + std::to_string(r.startdata.size()) + ":" +
            r.startdata + "," + r.natip + "," + (r.ctrl ? "ctrl" : "view") + ")");
    }
    void OnDesktopAck() override { Add("OnDesktopAck()"); }
    // Unlike the file and data forms, the desktop and whiteboard sdp calls carry no channel id,
    // just the relay.
    void OnDesktopSdp(const tagMCU_ITEM& m) override { Add("OnDesktopSdp(" + Mcu(m) + ")"); }
    void OnDesktopHangup() override { Add("OnDesktopHangup()"); }
    void OnDesktopAccept() override { Add("OnDesktopAccept()"); }
    void OnShake() override { Add("OnShake()"); }
    // The sample id 3000000000 is above 2^31 and stands in the packet's text as -1294967296, which
    // is 3000000000 less 2^32. The receiver must get the unsigned number back.
    void OnWbPutCall(std::uint32_t id) override { Add("OnWbPutCall(" + std::to_string(id) + ")"); }
    void OnWbAccept() override { Add("OnWbAccept()"); }
    void OnWbHangup() override { Add("OnWbHangup()"); }
    void OnWbStart() override { Add("OnWbStart()"); }
    void OnWbAck() override { Add("OnWbAck()"); }
    void OnWbSdp(const tagMCU_ITEM& m) override { Add("OnWbSdp(" + Mcu(m) + ")"); }

    // Optional; when empty, calls are just recorded.
    std::function<void()> onCall;

private:
    void Add(std::string s)
    {
        // The line is stored before the hook runs, so the hook finds the current call at the back
        // of calls. It runs inside the override, before control returns to the dispatcher.
        calls.push_back(std::move(s));
        if (onCall)
            onCall();
    }
};

struct PeerRow {
    const char* msgtype;
    std::function<void(CCmdPacket&)> write;
    // Attribute names stand in alphabetical order in every row, and a new row has to follow that
    // too.
    std::string text;  // the packet's text form
    std::string call;  // what the receiving target is called with
};

// Addresses as a relay ring holds them; a high port and an address above
// 2^31 show the numbers travel whole.
inline const tagMCU_ITEM kRelay{0xC0A80102u, 0x0A000001u, 3000000000u, 65001};

// Builds a fresh vector on each call. The run_item writer captures the local item by value because
// it outlives this function; kRelay lives at namespace scope and needs no capture.
inline std::vector<PeerRow> Rows()
{
    // All ten values differ, so two swapped fields show up in both the text and the call.
    const tagAVChannelItem item{11, 12, 0xC0A80102u, 2, 3, 5004, 4, 5, 6, 5006};
    // Holds just the addresses. The port sorts after msgtype, so each row that uses this adds its
    // own port at the end.
    const std::string relayText = "<ip0=3232235778><ip1=167772161><ip2=3000000000>";
    const std::string relayCall = Mcu(kRelay);
    // In desktop_call the start data is built with an explicit length of 10, since a plain literal
    // would end at its zero byte. The row's text form does not list that data, so only the
    // recorded call proves that it arrived whole.
    return {
        {"run_item", [=](CCmdPacket& p) { WriteRunItem(p, PEER_CALL_VIDEO, item); },
         "<audiochannelid=11><audiomcuip0=3232235778><audiomcuip1=2><audiomcuip2=3><audiomcuport=5004>"
         "<calltype=1><msgtype=run_item><videochannelid=12><videomcuip0=4><videomcuip1=5><videomcuip2=6>"
         "<videomcuport=5006>",
         "OnRunItem(1," + Item(item) + ")"},
        {"video_mcu_change", [](CCmdPacket& p) { WriteVideoMCUChange(p, 2, kRelay); },
         "<channelindex=2>" + relayText + "<msgtype=video_mcu_change><port=65001>", "OnVideoMCUChange(2," + relayCall + ")"},
        {"audio_mcu_change", [](CCmdPacket& p) { WriteAudioMCUChange(p, 1, kRelay); },
         "<channelindex=1>" + relayText + "<msgtype=audio_mcu_change><port=65001>", "OnAudioMCUChange(1," + relayCall + ")"},
        {"file_ack", [](CCmdPacket& p) { WriteFileAck(p, 4000000001u); }, "<filechannelid=4000000001><msgtype=file_ack>",
         "OnFileAck(4000000001)"},
        {"file_sdp", [](CCmdPacket& p) { WriteFileSdp(p, 77, kRelay); },
         "<filechannelid=77>" + relayText + "<msgtype=file_sdp><port=65001>", "OnFileSdp(77," + relayCall + ")"},
        {"file_ok", [](CCmdPacket& p) { WriteFileOk(p, 78); }, "<filechannelid=78><msgtype=file_ok>", "OnFileOk(78)"},
        {"data_ack", [](CCmdPacket& p) { WriteDataAck(p, 79); }, "<filechannelid=79><msgtype=data_ack>", "OnDataAck(79)"},
        {"data_sdp", [](CCmdPacket& p) { WriteDataSdp(p, 80, kRelay); },
         "<filechannelid=80>" + relayText + "<msgtype=data_sdp><port=65001>", "OnDataSdp(80," + relayCall + ")"},
        {"data_ok", [](CCmdPacket& p) { WriteDataOk(p, 81); }, "<datachannelid=81><msgtype=data_ok>", "OnDataOk(81)"},
        {"file_start", [](CCmdPacket& p) { WriteFileStart(p, 82); }, "<filechannelid=82><msgtype=file_start>",
         "OnFileStart(82)"},
        {"key_input", [](CCmdPacket& p) { WriteKeyInput(p, 1); }, "<flag=1><msgtype=key_input>", "OnKeyInput(1)"},
        {"desktop_call",
         [](CCmdPacket& p) { WriteDesktopCall(p, 83, std::string("vnc\0start>", 10), "203.0.113.9", true); },
         "<ctrl=1><desktopchannelid=83><msgtype=desktop_call><natip=203.0.113.9>",
         "OnDesktopCall(83,10:" + std::string("vnc\0start>", 10) + ",203.0.113.9,ctrl)"},
        {"desktop_ack", [](CCmdPacket& p) { WriteDesktopAck(p); }, "<msgtype=desktop_ack>", "OnDesktopAck()"},
        {"desktop_sdp", [](CCmdPacket& p) { WriteDesktopSdp(p, kRelay); },
         relayText + "<msgtype=desktop_sdp><port=65001>", "OnDesktopSdp(" + relayCall + ")"},
        {"desktop_hangup", [](CCmdPacket& p) { WriteDesktopHangup(p); }, "<msgtype=desktop_hangup>", "OnDesktopHangup()"},
        {"desktop_accept", [](CCmdPacket& p) { WriteDesktopAccept(p); }, "<msgtype=desktop_accept>", "OnDesktopAccept()"},
        {"shake", [](CCmdPacket& p) { WriteShake(p); }, "<msgtype=shake>", "OnShake()"},
        {"wb_putcall", [](CCmdPacket& p) { WriteWbPutCall(p, 3000000000u); }, "<msgtype=wb_putcall><wbchannelid=-1294967296>",
         "OnWbPutCall(3000000000)"},
        {"wb_accept", [](CCmdPacket& p) { WriteWbAccept(p); }, "<msgtype=wb_accept>", "OnWbAccept()"},
        {"wb_hangup", [](CCmdPacket& p) { WriteWbHangup(p); }, "<msgtype=wb_hangup>", "OnWbHangup()"},
        {"wb_start", [](CCmdPacket& p) { WriteWbStart(p); }, "<msgtype=wb_start>", "OnWbStart()"},
        {"wb_ack", [](CCmdPacket& p) { WriteWbAck(p); }, "<msgtype=wb_ack>", "OnWbAck()"},
        {"wb_sdp", [](CCmdPacket& p) { WriteWbSdp(p, kRelay); }, relayText + "<msgtype=wb_sdp><port=65001>",
         "OnWbSdp(" + relayCall + ")"},
    };
}

}  // namespace peertest
