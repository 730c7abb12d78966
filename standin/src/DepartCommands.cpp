/*
 * Answers the two department fetches with one packet per row, sent to the asking session alone.
 * Handle finds the command in a static table and calls the member function entered there. No
 * packet marks the end of a list, and an empty list sends nothing.
 */
#include "DepartCommands.h"

CDepartCommands::CDepartCommands(CCommandContext& context) : m_ctx(context) {}

const CCommandTable<CDepartCommands>& CDepartCommands::Table()
{
    // Built on the first call and shared by all instances. Commands reads the same table, so a
    // command added here is both served and listed.
    static const CCommandTable<CDepartCommands> table = {
        {"FETCH_DEPART_ITEM", &CDepartCommands::FetchDepartItem},
        {"FETCH_DEPART_MEMBER_ITEM", &CDepartCommands::FetchDepartMemberItem},
    };
    return table;
}

std::vector<std::string> CDepartCommands::Commands()
{
    return Table().Commands();
}

bool CDepartCommands::Handle(CSession& session, const CCmdPacket& packet)
{
    return Table().Dispatch(*this, session, packet);
}

void CDepartCommands::FetchDepartItem(CSession& s, const CCmdPacket& p)
{
    for (const CDepart& d : m_ctx.Store().ChildDeparts(p.GetAttribUL("departid"))) {
        CCmdPacket item("VUD_DEPART", "DEPART_ITEM", s.uid, s.uid);
        item.PutAttribUL("departid", d.departid);
        item.PutAttrib("departname", d.name);
        item.PutAttribUL("parentid", d.parentid);
        item.PutAttribUC("valid", d.valid);
        m_ctx.Send(s, item);
    }
}

void CDepartCommands::FetchDepartMemberItem(CSession& s, const CCmdPacket& p)
{
    std::uint32_t departid = p.GetAttribUL("departid");
    for (const CAccount& a : m_ctx.Store().DepartMembers(departid)) {
        CCmdPacket item("VUD_DEPART", "DEPART_MEMBER_ITEM", s.uid, s.uid);
        m_ctx.PutUser(item, a);
        // The id the client asked for, so that it can place the member under that department.
        item.PutAttribUL("departid", departid);
        m_ctx.Send(s, item);
    }
}
