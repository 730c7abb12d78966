/*
 * Pulls files from clients block by block into memory and moves a finished one into the store when
 * its sender announces it. UploadReq opens an entry in m_uploads and sends the first request; each
 * fitting block makes UploadData ask for the next until the announced length is reached. The entry
 * then waits under its session and name until Keep, called for one receiver or a group, writes the
 * file with its notices and erases it. GetOfflineFile works on the store alone. Uploads that were
 * not announced live only in m_uploads and go with their session.
 */
#include "OfflineFileCommands.h"

#include <algorithm>
#include <set>

#include "FieldLimits.h"

namespace {

// The block protocol of transfers: a request asks for at most this many
// bytes, a block carries its offset and length before them.
constexpr std::uint32_t kBlockBytes = 4096;
// A request consists of this head alone; a full block is 8 + 4096 = 4104 bytes.
constexpr std::uint32_t kBlockHead = 8;
// Receivers of one group file: the extra-receivers pane of a session holds a
// few dozen; far more is not a user's doing.
constexpr std::uint32_t kMaxGroupReceivers = 256;

// The caller must provide four readable bytes. They are read as unsigned because a negative char
// would spread its sign over the higher bytes. Bytes 00 10 00 00 give 0x10 << 8 = 4096.
std::uint32_t Le32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

void PutLe32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

COfflineFileCommands::COfflineFileCommands(CCommandContext& context) : m_ctx(context) {}

const CCommandTable<COfflineFileCommands>& COfflineFileCommands::UploadTable()
{
    static const CCommandTable<COfflineFileCommands> table = {
        {"UPLOAD_REQ", &COfflineFileCommands::UploadReq},
        {"UPLOAD_DATA", &COfflineFileCommands::UploadData},
        {"UPLOAD_STOP", &COfflineFileCommands::UploadStop},
    };
    return table;
}

const CCommandTable<COfflineFileCommands>& COfflineFileCommands::ImTable()
{
    static const CCommandTable<COfflineFileCommands> table = {
        {"ADD_OFFLINE_FILE", &COfflineFileCommands::AddOfflineFile},
        {"ADD_GROUP_FILE", &COfflineFileCommands::AddGroupFile},
        {"GET_OFFLINE_FILE", &COfflineFileCommands::GetOfflineFile},
    };
    return table;
}

bool COfflineFileCommands::HandleUpload(CSession& session, const CCmdPacket& packet)
{
    return UploadTable().Dispatch(*this, session, packet);
}

bool COfflineFileCommands::HandleIm(CSession& session, const CCmdPacket& packet)
{
    return ImTable().Dispatch(*this, session, packet);
}

std::vector<std::string> COfflineFileCommands::UploadCommands()
{
    return UploadTable().Commands();
}

std::vector<std::string> COfflineFileCommands::ImCommands()
{
    return ImTable().Commands();
}

void COfflineFileCommands::DropSession(SessionId id)
{
    // erase returns the following entry, so the loop moves on in both branches without touching an
    // erased iterator.
    for (auto it = m_uploads.begin(); it != m_uploads.end();)
        it = it->first.first == id ? m_uploads.erase(it) : std::next(it);
}

bool COfflineFileCommands::FromSender(const CSession& s, const CCmdPacket& p)
{
    if (p.GetAttribUL("userid") == s.uid)
        return true;
    m_ctx.Refuse(s, "VUD_FS_IM", p.GetCmd(), "userid is not the sender's");
    return false;
}

// The packet has the user on both ends, and dstid names the receiver the upload is meant for. The
// filename is sent back as the client gave it, even when it was refused for its length.
void COfflineFileCommands::Reply(const CSession& s, const char* cmd, const std::string& filename, std::uint32_t dstid)
{
    CCmdPacket reply("VUD_FS_IM", cmd, s.uid, s.uid);
    reply.PutAttrib("filename", filename);
    reply.PutAttribUL("userid", s.uid);
    reply.PutAttribUL("dstid", dstid);
    m_ctx.Send(s, reply);
}

// Reports the reason through the context, then sends the client an UPLOAD_REQ that carries no
// reason. It leaves m_uploads alone, so a caller that gives up a running upload erases it first.
void COfflineFileCommands::Refuse(const CSession& s, const std::string& filename, std::uint32_t dstid, const char* why)
{
    m_ctx.Refuse(s, "VUD_FS_IM", "UPLOAD_REQ", why);
    // The vocabulary's only refusal: the client ends its upload of the name.
    Reply(s, "UPLOAD_REQ", filename, dstid);
}

void COfflineFileCommands::AskNext(const CSession& s, const std::string& filename, CUpload& upload)
{
    // The bytes held so far are the next offset. The caller makes sure that fewer than length are
    // held, so the subtraction cannot wrap and the request is never for 0 bytes. A file of 10000
    // bytes is asked for as 4096 at 0, 4096 at 4096 and 1808 at 8192.
    const auto offset = static_cast<std::uint32_t>(upload.data.size());
    upload.askedLength = std::min(kBlockBytes, upload.length - offset);
    CCmdPacket ask("VUD_FS_IM", "UPLOAD_DATA", s.uid, s.uid);
    ask.PutAttrib("filename", filename);
    ask.PutAttribUL("userid", s.uid);
    ask.PutAttribUL("dstid", upload.dstid);
    char request[kBlockHead];
    PutLe32(request, offset);
    PutLe32(request + 4, upload.askedLength);
    ask.PutAttribDT(request, kBlockHead);
    m_ctx.Send(s, ask);
}

void COfflineFileCommands::UploadReq(CSession& s, const CCmdPacket& p)
{
    const std::string filename = p.GetAttrib("filename");
    const std::uint32_t length = p.GetAttribUL("filelength");
    const std::uint32_t dstid = p.GetAttribUL("dstid");
    // Even this refusal is answered with UPLOAD_REQ, unlike in UploadData and UploadStop, which
    // send no such reply for a foreign userid.
    if (!FromSender(s, p))
        return Reply(s, "UPLOAD_REQ", filename, dstid);
    if (filename.empty() || filename.size() > fields::kOfflineFileName)
        return Refuse(s, filename, dstid, "no file name or a name longer than kept");
    if (dstid == 0 || dstid == s.uid || !m_ctx.Account(dstid))
        return Refuse(s, filename, dstid, "no receiver");
    // Must stay ahead of the reserve below, which takes the whole announced length from memory at
    // once.
    if (length > m_ctx.Settings().maxOfflineFileBytes)
        return Refuse(s, filename, dstid, "offline file over its size limit");
    const Key key{s.id, filename};
    // A second request of the same name starts that upload again.
    m_uploads.erase(key);
    // Counted after the erase above, so restarting a name does not count against itself. Finished
    // uploads that were not announced yet do count. With a limit of 4, three others let this one
    // in and four refuse it.
    const auto mine =
        std::count_if(m_uploads.begin(), m_uploads.end(), [&](const auto& entry) { return entry.first.first == s.id; });
    if (static_cast<std::uint32_t>(mine) >= m_ctx.Settings().maxOfflineUploads)
        return Refuse(s, filename, dstid, "too many uploads under way");
    CUpload& upload = m_uploads[key];
    upload.dstid = dstid;
    upload.length = length;
    upload.data.reserve(length);
    // An empty file needs no block: it is complete at once and waits for its announcement like any
    // other.
    if (length == 0)
        return Reply(s, "UPLOAD_OVER", filename, dstid);
    AskNext(s, filename, upload);
}

void COfflineFileCommands::UploadData(CSession& s, const CCmdPacket& p)
{
    const std::string filename = p.GetAttrib("filename");
    if (!FromSender(s, p))
        return;
    auto it = m_uploads.find({s.id, filename});
    if (it == m_uploads.end()) {
        m_ctx.Refuse(s, "VUD_FS_IM", "UPLOAD_DATA", "no upload of that name");
        return;
    }
    CUpload& upload = it->second;
    // Zero means that no request is open, which is the state of a finished upload. The stray block
    // is refused but the finished file stays, ready to be announced.
    if (upload.askedLength == 0) {
        m_ctx.Refuse(s, "VUD_FS_IM", "UPLOAD_DATA", "a block nobody asked for");
        return;
    }
    std::uint32_t len = 0;
    const char* block = p.GetAttribDT(len);
    // A block answers the outstanding request exactly where it was asked,
    // carries the bytes it announces and no more than were asked for.
    const bool fits = block && len > kBlockHead && Le32(block) == upload.data.size() &&
                      Le32(block + 4) == len - kBlockHead && len - kBlockHead <= upload.askedLength;
    // The length test comes first in fits, so the head is read only when it is there, and a block
    // without content fails. With 4096 bytes held and 4096 asked, a full block says offset 4096,
    // length 4096 and has len 4104. A shorter block fits too; the next request then starts where
    // it ended.
    if (!fits) {
        // Copied out because the erase destroys the upload that the reference points to.
        const std::uint32_t dstid = upload.dstid;
        m_uploads.erase(it);
        return Refuse(s, filename, dstid, "a block that does not answer the request");
    }
    upload.data.append(block + kBlockHead, len - kBlockHead);
    // Closes the request before anything else is sent; AskNext opens the next one. After the last
    // block it stays 0, which marks the upload as finished.
    upload.askedLength = 0;
    if (upload.data.size() == upload.length)
        return Reply(s, "UPLOAD_OVER", filename, upload.dstid);
    AskNext(s, filename, upload);
}

void COfflineFileCommands::UploadStop(CSession& s, const CCmdPacket& p)
{
    if (!FromSender(s, p))
        return;
    // Erasing by key does nothing when there is no such upload, so a late or repeated stop has no
    // effect.
    m_uploads.erase({s.id, p.GetAttrib("filename")});
}

bool COfflineFileCommands::Keep(CSession& s, const CCmdPacket& p, const char* cmd,
                                const std::vector<std::uint32_t>& receivers)
{
    const std::string filename = p.GetAttrib("filename");
    const std::string msg = p.GetAttrib("msg");
    // Only an upload of this very session matches, and its bytes must equal both the length
    // announced at the start and the filesize given now. A refusal here or below leaves the upload
    // in m_uploads, so the client can announce it again.
    auto it = m_uploads.find({s.id, filename});
    if (it == m_uploads.end() || it->second.data.size() != it->second.length ||
        it->second.length != p.GetAttribUL("filesize")) {
        m_ctx.Refuse(s, "VUD_IM", cmd, "no finished upload of that name and size");
        return false;
    }
    if (!m_ctx.Fits(s, "VUD_IM", cmd, msg, fields::kOfflineFileNote))
        return false;
    // Callers filter their receivers and may end up with none; that case is refused here for both
    // of them.
    if (receivers.empty()) {
        m_ctx.Refuse(s, "VUD_IM", cmd, "no receiver");
        return false;
    }
    COfflineNotice notice;
    notice.fromuid = s.uid;
    notice.time = m_ctx.Now();
    notice.filename = filename;
    notice.filesize = it->second.length;
    // Without an account record the notice keeps its default depart.
    if (auto self = m_ctx.Account(s.uid))
        notice.depart = m_ctx.DepartName(self->departid);
    notice.msg = msg;
    notice.flag = p.GetAttribUC("flag");
    CStandinStore& store = m_ctx.Store();
    // The file and its notices form one transaction, so a failure at the third of five receivers
    // takes back the file and the first two notices as well.
    store.Begin();
    notice.fileid = store.AddOfflineFile(s.uid, filename, it->second.data);
    bool ok = notice.fileid != 0;
    // One notice object serves all receivers, with only touid changing. Once ok is false the &&
    // skips the remaining writes.
    for (std::uint32_t to : receivers) {
        notice.touid = to;
        ok = ok && store.AddOfflineNotice(notice);
    }
    if (!ok) {
        store.Rollback();
        m_ctx.Refuse(s, "VUD_IM", cmd, "database");
        return false;
    }
    store.Commit();
    // Erased last, since it supplies the data and length above and must outlive a rollback for
    // another try.
    m_uploads.erase(it);
    return true;
}

void COfflineFileCommands::AddOfflineFile(CSession& s, const CCmdPacket& p)
{
    const std::uint32_t to = p.GetToUID();
    std::vector<std::uint32_t> receivers;
    // An unsuitable addressee leaves the list empty, and Keep then refuses the announcement.
    if (to != 0 && to != s.uid && m_ctx.Account(to))
        receivers.push_back(to);
    Keep(s, p, "ADD_OFFLINE_FILE", receivers);
}

void COfflineFileCommands::AddGroupFile(CSession& s, const CCmdPacket& p)
{
    const std::uint32_t count = p.GetAttribUL("membercount");
    // The count comes from the client and drives a loop with an account lookup per turn, so it is
    // bounded first.
    if (count > kMaxGroupReceivers) {
        m_ctx.Refuse(s, "VUD_IM", "ADD_GROUP_FILE", "more receivers than kept");
        return;
    }
    std::vector<std::uint32_t> receivers;
    std::set<std::uint32_t> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t uid = p.GetAttribUL("memberid" + std::to_string(i));
        // Zero, the sender and repeats are passed over silently: 7, 7, 0 leaves a single 7. The id
        // enters seen before the account lookup, so an unknown id listed twice is refused once.
        if (uid == 0 || uid == s.uid || !seen.insert(uid).second)
            continue;
        if (!m_ctx.Account(uid)) {
            m_ctx.Refuse(s, "VUD_IM", "ADD_GROUP_FILE", "an unknown receiver is left out");
            continue;
        }
        receivers.push_back(uid);
    }
    Keep(s, p, "ADD_GROUP_FILE", receivers);
}

void COfflineFileCommands::GetOfflineFile(CSession& s, const CCmdPacket&)
{
    COfflineNotice notice;
    if (!m_ctx.Store().NextOfflineNotice(s.uid, notice))
        return;  // nothing left: the client's pull ends
    // Goes out in the name of the user who left the file, addressed to the asker. The fileid is
    // not part of the answer.
    CCmdPacket answer("VUD_IM", "GET_OFFLINE_FILE", notice.fromuid, s.uid);
    answer.PutAttribUL("time", notice.time);
    answer.PutAttrib("filename", notice.filename);
    answer.PutAttribUL("filesize", notice.filesize);
    answer.PutAttrib("depart", notice.depart);
    answer.PutAttrib("msg", notice.msg);
    answer.PutAttribUC("flag", notice.flag);
    m_ctx.Send(s, answer);
}
