// The records the server client fills from packets and writes into them, and
// the relay address store.
#include <gtest/gtest.h>

#include <cstdint>

#include "interfaces/DepartRecords.h"
#include "interfaces/GroupRecords.h"
#include "interfaces/IMRecords.h"
#include "interfaces/MCUManager.h"
#include "interfaces/UserInfo.h"
#include "interfaces/VodozadRecords.h"

namespace {

// Gives every field that travels a value different from its default, so a field lost on the way
// shows up in a comparison. The nickname contains the angle brackets that delimit attributes in
// the text form, and onlinedays is 65535, the largest 16-bit value. The privilege stays unset,
// since it does not travel.
tagUserInfo FullUser()
{
    tagUserInfo u;
    u.userid = 1001;
    u.username = "alice";
    u.nickname = "Alice <A>";
    u.password = "pw";
    u.email = "a@example.org";
    u.theme = "t";
    u.status = 3;
    u.birthday = "1990-01-01";
    u.job = "j";
    u.education = "e";
    u.title = "ti";
    u.telephone = "1";
    u.mobile = "2";
    u.province = "p";
    u.region = "r";
    u.streetaddr = "s";
    u.postalcode = "100000";
    u.gender = "f";
    u.showemail = 1;
    u.ipinfo = "i";
    u.onlinedays = 65535;
    u.onlinetoday = 12;
    u.domain = "demo";
    u.depart = "R&D";
    u.version = "2.0.1";
    return u;
}

// Leaves out privilege on purpose; the tests check that field separately. A new field that travels
// has to be added both here and in FullUser, or its loss goes unnoticed.
bool SameCarriedFields(const tagUserInfo& a, const tagUserInfo& b)
{
    return a.userid == b.userid && a.username == b.username && a.nickname == b.nickname &&
           a.password == b.password && a.email == b.email && a.theme == b.theme && a.status == b.status &&
           a.birthday == b.birthday && a.job == b.job && a.education == b.education && a.title == b.title &&
           a.telephone == b.telephone && a.mobile == b.mobile && a.province == b.province &&
           a.region == b.region && a.streetaddr == b.streetaddr && a.postalcode == b.postalcode &&
           a.gender == b.gender && a.showemail == b.showemail && a.ipinfo == b.ipinfo &&
           a.onlinedays == b.onlinedays && a.onlinetoday == b.onlinetoday && a.domain == b.domain &&
           a.depart == b.depart && a.version == b.version;
}

TEST(UserRecord, EveryCarriedFieldTravelsAndThePrivilegeStaysHome)
{
    tagUserInfo sent = FullUser();
    sent.privilege = "admin";
    CCmdPacket packet;
    WriteUserInfo(sent, packet);
    EXPECT_EQ(packet.GetAttrib("privilege"), "");
    // Searches the whole text for the value, so the privilege cannot slip out under another
    // attribute name either.
    EXPECT_EQ(packet.GetString().find("admin"), std::string::npos);

    // Through the binary form, as on the wire.
    char* data = nullptr;
    const std::uint32_t len = packet.GetData(&data);
    CCmdPacket received(data, len);
    // Freed before the packet is read, so the test also relies on the packet not pointing into
    // this buffer.
    delete[] data;

    tagUserInfo read;
    // Set beforehand to show that reading leaves the receiver's own privilege alone instead of
    // clearing it.
    read.privilege = "kept";
    ReadUserInfo(received, read);
    EXPECT_TRUE(SameCarriedFields(sent, read));
    EXPECT_EQ(read.privilege, "kept");
}

TEST(UserRecord, MissingAttributesReadEmptyOrZero)
{
    CCmdPacket packet;
    packet.PutAttrib("username", "bob");
    // Starts full rather than empty: if reading skipped missing attributes, the old values would
    // survive and the comparison would fail.
    tagUserInfo read = FullUser();
    ReadUserInfo(packet, read);
    tagUserInfo expected;
    expected.username = "bob";
    EXPECT_TRUE(SameCarriedFields(expected, read));
    // Checked against a literal 0, since the comparison above only shows equality with whatever a
    // new record holds.
    EXPECT_EQ(read.onlinedays, 0);
}

TEST(UserRecord, FriendItemAddsItsPlaceInTheList)
{
    CCmdPacket packet;
    packet.SetString("<acceptflag=1><groupid=3><invitatorid=1004><userid=1002><username=bob>");
    tagUSER_ITEM item;
    // The packet has no lasttime, so the 99 must be replaced by 0, not kept.
    item.lasttime = 99;
    ReadUserItem(packet, item);
    EXPECT_EQ(item.userid, 1002u);
    EXPECT_EQ(item.username, "bob");
    EXPECT_EQ(item.groupid, 3u);
    EXPECT_EQ(item.invitatorid, 1004u);
    EXPECT_EQ(item.acceptflag, 1);
    EXPECT_EQ(item.lasttime, 0u);
}

TEST(VodozadRecord, RoomRecordRoundTripAndDefaults)
{
    tagVodozadBaseItem item;
    EXPECT_EQ(item.vodozadstatus, 1);
    item.vodozadid = 12;
    item.vodozadname = "Weekly";
    // Contains a closing delimiter, which must survive the packet unchanged.
    item.pass = "p>q";
    // Not carried: the record read back has reserved 0, not 5.
    item.reserved = 5;
    CCmdPacket packet;
    WriteVodozadBaseItem(item, packet);
    EXPECT_EQ(packet.GetAttrib("vodozad"), "12");
    // The room number is written under "vodozad" only, so a reader looking for "vodozadid" finds
    // nothing in this record.
    EXPECT_EQ(packet.GetAttrib("vodozadid"), "");
    tagVodozadBaseItem read;
    // A value that neither the default nor the packet has; reading back 1 therefore proves that
    // the status came from the packet.
    read.vodozadstatus = 9;
    ReadVodozadBaseItem(packet, read);
    EXPECT_EQ(read.vodozadid, 12u);
    EXPECT_EQ(read.vodozadname, "Weekly");
    EXPECT_EQ(read.pass, "p>q");
    EXPECT_EQ(read.vodozadstatus, 1);
    EXPECT_EQ(read.reserved, 0u);

    // A missing status reads 0, not the default of a new record.
    CCmdPacket bare;
    // Here read still holds status 1 from the step before, and a packet without attributes turns
    // it into 0.
    ReadVodozadBaseItem(bare, read);
    EXPECT_EQ(read.vodozadstatus, 0);
}

// User fields and room fields come out of the same packet in one call, and each count and status
// has its own number so that swapped fields would be caught.
TEST(VodozadRecord, MemberRecordIsAUserRecordFollowedByItsOwnFields)
{
    CCmdPacket packet;
    packet.SetString("<audiocount=1><memberstatus=2><membertype=3><userid=1003><username=carol><videocount=4>"
                     "<vodozadid=12>");
    tagVodozadMemberItem item;
    ReadVodozadMemberItem(packet, item);
    EXPECT_EQ(item.userid, 1003u);
    EXPECT_EQ(item.username, "carol");
    EXPECT_EQ(item.vodozadid, 12u);
    EXPECT_EQ(item.memberstatus, 2);
    EXPECT_EQ(item.membertype, 3);
    EXPECT_EQ(item.audiocount, 1);
    EXPECT_EQ(item.videocount, 4);
}

TEST(OrganisationRecords, DepartmentWithoutValidFlagReadsZero)
{
    CCmdPacket packet;
    packet.SetString("<departid=12><departname=R&D><parentid=3>");
    tagDEPART_ITEM item;
    // Set to 1 so that the 0 expected below can only come from the read.
    item.valid = 1;
    ReadDepartItem(packet, item);
    EXPECT_EQ(item.departid, 12u);
    EXPECT_EQ(item.departname, "R&D");
    EXPECT_EQ(item.parentid, 3u);
    EXPECT_EQ(item.valid, 0);
}

TEST(OrganisationRecords, BulletinNumberIsNeverReadFromThePacket)
{
    CCmdPacket packet;
    packet.SetString("<fromuid=1002><fromusername=bob><groupid=7><msg=hi><time=5><touid=1001><type=4><uid=77>");
    tagBULLETIN_ITEM item;
    // Two wrong sources are ruled out at once: the result 0 is neither the old 3 nor the 77 in the
    // packet.
    item.uid = 3;
    ReadBulletinItem(packet, item);
    EXPECT_EQ(item.uid, 0u);
    EXPECT_EQ(item.fromuid, 1002u);
    EXPECT_EQ(item.type, 4);
    EXPECT_EQ(item.groupid, 7u);
}

// --- relay address store --------------------------------------------------------------

struct RingStep {
    // The index passed in, the index expected back, and the first address of the entry found
    // there.
    int index;
    int result;
    std::uint32_t ip0;
};

TEST(MCUStore, WalkingARingWrapsAround)
{
    CMCUManager store;
    EXPECT_TRUE(store.Initialize());
    store.AddMCU(1, 11, 111, 1000);
    store.AddMCU(2, 22, 222, 2000);
    store.AddMCU(3, 33, 333, 3000);
    // The next index is the given one plus one if an entry exists there, otherwise 0. From 1 the
    // walk goes to 2; from 2 it wraps to 0. Indexes outside the ring, such as 5 or -7, also
    // restart at 0, and -1 is the way to ask for the first entry.
    const RingStep steps[] = {
        {-1, 0, 1}, {0, 1, 2}, {1, 2, 3}, {2, 0, 1}, {5, 0, 1}, {-7, 0, 1},
    };
    for (const RingStep& s : steps) {
        SCOPED_TRACE(s.index);
        std::uint32_t a = 0, b = 0, c = 0;
        std::uint16_t port = 0;
        EXPECT_EQ(store.GetNextMCU(s.index, a, b, c, port), s.result);
        EXPECT_EQ(a, s.ip0);
        // The entries are built as multiples of their first address, so entry 2 must give 22, 222
        // and 2000; values mixed from two entries would not fit.
        EXPECT_EQ(b, s.ip0 * 11);
        EXPECT_EQ(c, s.ip0 * 111);
        EXPECT_EQ(port, s.ip0 * 1000);
    }
    // The second ring is its own.
    std::uint32_t a = 9, b = 9, c = 9;
    std::uint16_t port = 9;
    // An empty ring answers -1 and leaves the outputs untouched, which the 9s show.
    EXPECT_EQ(store.GetFirstMCU2(a, b, c, port), -1);
    EXPECT_EQ(store.GetNextMCU2(0, a, b, c, port), -1);
    EXPECT_EQ(a, 9u);
    EXPECT_EQ(port, 9);
}

TEST(MCUStore, DuplicatesAreKeptAndClearEmptiesBothRings)
{
    CMCUManager store;
    for (int i = 0; i < 2; ++i) {
        store.AddMCU(1, 2, 3, 4);
        store.AddMCU2(1, 2, 3, 4);
    }
    std::uint32_t a, b, c;
    std::uint16_t port;
    // Had the equal address been stored once, the step from 0 would wrap to 0; getting 1 proves
    // that there are two entries.
    EXPECT_EQ(store.GetNextMCU(0, a, b, c, port), 1);
    EXPECT_EQ(store.GetNextMCU2(0, a, b, c, port), 1);
    // Empties both rings, so the first entry is missing in each afterwards.
    store.Uninitialize();
    EXPECT_EQ(store.GetFirstMCU(a, b, c, port), -1);
    EXPECT_EQ(store.GetFirstMCU2(a, b, c, port), -1);
}

}  // namespace
