/*
 * Turns department requests into packets on the shared link, and received packets into calls on
 * the notify object. A request returns once its packet is handed to the link; answers arrive later
 * through OnCommand, which picks a handler from the route table. No state is kept between the two,
 * so an answer is not matched to its request.
 */
#include "DepartMgrC.h"

#include "interfaces/DepartRecords.h"

CDepartMgrC::CDepartMgrC(CServerLink& link, IDepartMgrCNotify& notify) : m_link(link), m_notify(notify) {}

CDepartMgrC::~CDepartMgrC() = default;

void CDepartMgrC::Release()
{
    m_link.ReleaseDepartMgr();
}

void CDepartMgrC::SendRequest(const std::string& cmd, std::uint32_t departid)
{
    const std::uint32_t own = m_link.GetUserID();
    // The user's own id fills both id fields of the packet, as these requests address no other
    // user.
    CCmdPacket packet("VUD_DEPART", cmd, own, own);
    packet.PutAttribUL("departid", departid);
    m_link.SendCmdPacket(packet);
}

void CDepartMgrC::FetchDepartItem(std::uint32_t departid)
{
    SendRequest("FETCH_DEPART_ITEM", departid);
}

void CDepartMgrC::FetchDepartMemberItem(std::uint32_t departid)
{
    SendRequest("FETCH_DEPART_MEMBER_ITEM", departid);
}

const CCommandRoutes<CDepartMgrC>& CDepartMgrC::Routes()
{
    // The whole namespace is taken on the network thread.
    static const CCommandRoutes<CDepartMgrC> routes(
        {
            {"DEPART_ITEM", {&CDepartMgrC::OnDepartItem, ERunsOn::Network}},
            {"DEPART_MEMBER_ITEM", {&CDepartMgrC::OnDepartMemberItem, ERunsOn::Network}},
            {"UPDATE_MEMBER_STATUS", {&CDepartMgrC::OnUpdateMemberStatus, ERunsOn::Network}},
        },
        {&CDepartMgrC::OnOtherCommand, ERunsOn::Network});
    return routes;
}

void CDepartMgrC::OnCommand(CCmdPacket& packet)
{
    Routes().Dispatch(*this, packet);
}

void CDepartMgrC::OnOtherCommand(CCmdPacket& packet)
{
    // Commands outside the table are not dropped: the notify object gets the packet unparsed.
    m_notify.OnDepartCommand(packet);
}

void CDepartMgrC::OnDepartItem(CCmdPacket& packet)
{
    tagDEPART_ITEM item;
    ReadDepartItem(packet, item);
    m_notify.OnDepartItem(item);
}

void CDepartMgrC::OnDepartMemberItem(CCmdPacket& packet)
{
    tagDEPART_MEMBER_ITEM item;
    ReadDepartMemberItem(packet, item);
    m_notify.OnDepartMemberItem(item);
}

void CDepartMgrC::OnUpdateMemberStatus(CCmdPacket& packet)
{
    // The member whose status changed is the packet's sender; only the status and the department
    // come from attributes.
    m_notify.OnDepartMemberStatus(packet.GetFromUID(), packet.GetAttribUC("status"), packet.GetAttribUL("departid"));
}
