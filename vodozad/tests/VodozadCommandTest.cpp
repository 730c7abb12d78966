// The in-room vocabulary as it travels: each writer's text form, the
// records' defaults and their round trips through the packet.
#include <gtest/gtest.h>

#include "interfaces/VodozadRecords.h"
#include "vodozad/VodozadCommand.h"

namespace {

// One row of the writers' table: the packet is built with the row, and the name is printed when
// its text differs.
struct WriterCase {
    const char* name;
    CCmdPacket packet;
    const char* text;
};

// Comparing the whole text fixes the attributes, their alphabetical order and the absence of
// others, so an added or renamed attribute fails here.
TEST(VodozadCommand, WritersGiveTheTextFormPeersRead)
{
    // 0x7F000001 is written as 2130706433, and 3000000000 lies above the signed 32-bit range, so
    // the ip fields must be written unsigned.
    const tagVodozadRelay relay{0x7F000001u, 2u, 3000000000u, 5000};
    // The same member id has two text forms. Role commands write 3000000000 as it is, while the
    // control sub-commands write it as a signed 32-bit number: 3000000000 - 4294967296 =
    // -1294967296.
    const WriterCase cases[] = {
        {"room-wide command to the own id", CVodozadCommand::RoomWide("OPEN_WB", 1001, 12),
         "<cmd=OPEN_WB><fromuid=1001><touid=1001><vodozadid=12><vud=VUD_VODOZAD>"},
        {"discussion mode goes without the room id", CVodozadCommand::Toggle("SET_CHAT_MODE", 1001, 12, 1),
         "<chatmode=1><cmd=SET_CHAT_MODE><fromuid=1001><touid=1001><vud=VUD_VODOZAD>"},
        {"room lock as a boolean", CVodozadCommand::Toggle("LOCK_VODOZAD", 1001, 12, 0),
         "<cmd=LOCK_VODOZAD><fromuid=1001><lock=0><touid=1001><vodozadid=12><vud=VUD_VODOZAD>"},
        {"data lock", CVodozadCommand::Toggle("LOCK_DATA_VODOZAD", 1001, 12, 1),
         "<cmd=LOCK_DATA_VODOZAD><fromuid=1001><lock=1><touid=1001><vodozadid=12><vud=VUD_VODOZAD>"},
        {"role command names the member unsigned", CVodozadCommand::Member("SET_HOST_MAN", 1001, 1001, 12, 3000000000u),
         "<cmd=SET_HOST_MAN><fromuid=1001><memberid=3000000000><touid=1001><vodozadid=12><vud=VUD_VODOZAD>"},
        {"floor granted to the applicant alone", CVodozadCommand::Member("ACCEPT_SPOKEN_MAN", 1001, 1003, 12, 1003),
         "<cmd=ACCEPT_SPOKEN_MAN><fromuid=1001><memberid=1003><touid=1003><vodozadid=12><vud=VUD_VODOZAD>"},
        {"control sub-command in signed decimal", CVodozadCommand::Control("CTL_WB", 1001, 12, 3000000000u),
         "<cmd=USER_DATA><fromuid=1001><memberid=-1294967296><subcmd=CTL_WB><touid=0><vodozadid=12>"
         "<vud=VUD_VODOZAD>"},
        {"user data to one member", CVodozadCommand::UserData("COMMAND_WB_ACK", 1003, 1001, 12),
         "<cmd=USER_DATA><fromuid=1003><subcmd=COMMAND_WB_ACK><touid=1001><vodozadid=12><vud=VUD_VODOZAD>"},
        {"address change carries the relay", CVodozadCommand::AddressChange("AUDIO_ADDRESS_CHANGE", 1001, 12, 0, relay),
         "<channelindex=0><cmd=AUDIO_ADDRESS_CHANGE><fromuid=1001><ip0=2130706433><ip1=2><ip2=3000000000>"
         "<port=5000><touid=1001><vodozadid=12><vud=VUD_VODOZAD>"},
    };
    for (const WriterCase& c : cases)
        EXPECT_EQ(c.packet.GetString(), c.text) << c.name;
}

// Control ids and relays must survive the way out and back, including values with the top bit set.
TEST(VodozadCommand, ReadersTakeBackWhatTheWritersWrote)
{
    CCmdPacket control = CVodozadCommand::Control("NO_CTL_IE", 1001, 12, 3000000000u);
    EXPECT_EQ(CVodozadCommand::ReadControlMember(control), 3000000000u);
    CCmdPacket parsed;
    // The signed text is parsed from scratch here, so the result cannot come from anything the
    // writer left in the packet.
    parsed.SetString("<memberid=-1294967296>");
    EXPECT_EQ(CVodozadCommand::ReadControlMember(parsed), 3000000000u);

    // The last two values are the largest that fit 32 and 16 unsigned bits, so a signed or
    // narrower read would show.
    const tagVodozadRelay relay{1, 2, 4294967295u, 65535};
    CCmdPacket p;
    CVodozadCommand::WriteRelay(relay, p);
    EXPECT_EQ(CVodozadCommand::ReadRelay(p), relay);
    // A packet without relay attributes gives the default relay and not an error.
    EXPECT_EQ(CVodozadCommand::ReadRelay(CCmdPacket()), tagVodozadRelay{});
}

// The defaults matter for records filled in by hand; reading a packet replaces them, as the room
// state test below shows.
TEST(VodozadRecords, NewRecordsStartWithTheirDefaults)
{
    tagRoomRunItem room;
    EXPECT_EQ(room.scrn1tmtype, 250);
    EXPECT_FALSE(room.lock);
    EXPECT_EQ(room.chatmode, 0);
    tagMemberRunItem channel;
    EXPECT_EQ(channel.channeltype, 2);
    EXPECT_EQ(channel.scrnindex, 250);
    EXPECT_EQ(channel.wndindex, 250);
}

// The values differ from the defaults where it matters, so a field that is not written or not read
// back is noticed.
TEST(VodozadRecords, RoomStateTravelsFieldByField)
{
    tagRoomRunItem room;
    room.vodozadid = 12;
    room.creatorid = 1001;
    room.userlectureid = 1002;
    room.wbopen = true;
    room.iesyncopen = true;
    room.lock = true;
    room.chatmode = 1;
    room.datalock = true;
    room.scrn1tmtype = 9;
    // The closing bracket would end the attribute early, so it travels as "/:}" and must come back
    // as "a>b".
    room.text = "a>b";
    room.color = 255;
    CCmdPacket p;
    WriteRoomRunItem(room, p);
    EXPECT_EQ(p.GetString(),
              "<chatmode=1><chatopen=0><color=255><creatorid=1001><datalock=1><desktopopen=0><iesyncopen=1>"
              "<lock=1><scrn1tmtype=9><text=a/:}b><userlectureid=1002><vodozadid=12><wbopen=1>");
    tagRoomRunItem back;
    ReadRoomRunItem(p, back);
    EXPECT_EQ(back.text, "a>b");
    EXPECT_EQ(back.scrn1tmtype, 9);
    EXPECT_TRUE(back.datalock);
    EXPECT_FALSE(back.desktopopen);
    EXPECT_EQ(back.creatorid, 1001u);

    // Absent attributes read 0 or empty, whatever the record held.
    ReadRoomRunItem(CCmdPacket(), back);
    // The result is 0 and not the default 250: a missing attribute overwrites the field, so a
    // sender that means 250 has to write it.
    EXPECT_EQ(back.scrn1tmtype, 0);
    EXPECT_FALSE(back.lock);
    EXPECT_EQ(back.text, "");
}

// Fields left alone are written too, such as scrnindex=250 and videomcuip0=0, so the reader never
// has to tell absent from zero.
TEST(VodozadRecords, ChannelRecordHasItsEighteenAttributes)
{
    tagMemberRunItem c;
    c.memberid = 1001;
    c.channelindex = 10000;
    c.channeltype = 1;
    c.localip = "192.168.1.5";
    c.natip = "10.0.0.7";
    c.udpport = 7000;
    c.audiochannelid = 11;
    c.videochannelid = 12;
    c.audiomcuip0 = 1;
    c.audiomcuport = 5000;
    c.videomcuip2 = 3;
    c.videomcuport = 5001;
    CCmdPacket p;
    WriteMemberRunItem(c, p);
    EXPECT_EQ(p.GetString(),
              "<audiochannelid=11><audiomcuip0=1><audiomcuip1=0><audiomcuip2=0><audiomcuport=5000><channelindex=10000>"
              "<channeltype=1><localip=192.168.1.5><memberid=1001><natip=10.0.0.7><scrnindex=250><udpport=7000>"
              "<videochannelid=12><videomcuip0=0><videomcuip1=0><videomcuip2=3><videomcuport=5001><wndindex=250>");
    tagMemberRunItem back;
    ReadMemberRunItem(p, back);
    EXPECT_EQ(back.channelindex, 10000u);
    EXPECT_EQ(back.natip, "10.0.0.7");
    EXPECT_EQ(back.videomcuip2, 3u);
    EXPECT_EQ(back.wndindex, 250);
}

TEST(VodozadRecords, VideoSettingIsSixValues)
{
    // The values are in field order: codec 3, size 5, frame rate 2, quality 4, then deinterlace on
    // and denoising off. The text is sorted by attribute name instead.
    tagVideoSetting s{3, 5, 2, 4, true, false};
    CCmdPacket p;
    WriteVideoSetting(s, p);
    EXPECT_EQ(p.GetString(),
              "<deinterlace=1><denoising=0><videocodec=3><videoframerate=2><videoquality=4><videosize=5>");
    tagVideoSetting back;
    ReadVideoSetting(p, back);
    EXPECT_EQ(back.videocodec, 3);
    EXPECT_EQ(back.videosize, 5);
    EXPECT_EQ(back.videoframerate, 2);
    EXPECT_EQ(back.videoquality, 4);
    EXPECT_TRUE(back.deinterlace);
    EXPECT_FALSE(back.denoising);
}

// The packet does carry a password; the reader leaves the field empty while it takes the other
// attributes.
TEST(VodozadRecords, MemberListNeverKeepsAPassword)
{
    CCmdPacket p;
    p.SetString("<membertype=3><password=bob-demo><userid=1002><username=bob><vodozadid=12>");
    tagVodozadMemberItem item;
    ReadVodozadMemberItem(p, item);
    EXPECT_EQ(item.username, "bob");
    EXPECT_EQ(item.membertype, 3);
    EXPECT_EQ(item.password, "");
}

}  // namespace
