/*
 * Fills the store from an INI text whose sections each describe one record, such as a user, group
 * or room. LoadFile passes the file's text to LoadText, which parses it, opens a transaction and
 * handles the sections in file order, converting display texts from UTF-8 to the wire charset
 * through Convert. Order matters in the text: a domain comes before its users, and users before
 * the groups and rooms that name them. Friendships are the exception and are resolved after the
 * last section. A section that is refused rolls back everything loaded before it.
 */
#include "SeedLoader.h"

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <sstream>
#include <strings.h>

#include "IniText.h"
#include "PasswordHasher.h"
#include "StandinStore.h"

namespace {

bool ParseId(const std::string& text, std::uint32_t& out)
{
    // strtoull accepts a sign and would turn -1 into a huge positive number, so signs are refused
    // beforehand.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    // strtoull reports overflow through errno but does not clear it on success, so an old error
    // would otherwise look like a new one.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // The value is compared in 64 bits before it is narrowed: 4294967296 is refused here instead
    // of becoming 0. Trailing characters, as in 12x, fail as well.
    if (errno != 0 || *end != '\0' || v == 0 || v > 0xFFFFFFFFull)
        return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

// "1002:manager, 1003" -> (id, role) pairs; role is "" when none is given.
bool ParseList(const std::string& text, std::vector<std::pair<std::uint32_t, std::string>>& out)
{
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = TrimText(item);
        // Empty items are skipped, so a trailing comma or an empty list is no error.
        if (item.empty())
            continue;
        std::string role;
        std::string::size_type colon = item.find(':');
        if (colon != std::string::npos) {
            // The role is cut out first, because the next line overwrites the item that holds it.
            role = TrimText(item.substr(colon + 1));
            item = TrimText(item.substr(0, colon));
        }
        std::uint32_t id = 0;
        // Pairs read before the bad one stay in out, so the caller must not use the list after a
        // false.
        if (!ParseId(item, id))
            return false;
        out.emplace_back(id, role);
    }
    return true;
}

// The record kind and id of a section name such as "User 1001".
bool SplitName(const std::string& name, std::string& kind, std::uint32_t& id)
{
    std::string::size_type space = name.find(' ');
    kind = name.substr(0, space);
    id = 0;
    // A name without a space, such as Domain, succeeds with id 0. Kinds that need an id test for 0
    // themselves; a written 0, as in User 0, already fails in ParseId.
    if (space == std::string::npos)
        return true;
    return ParseId(TrimText(name.substr(space + 1)), id);
}

}  // namespace

// The store is held by reference and must outlive the loader.
CSeedLoader::CSeedLoader(CStandinStore& store, std::uint32_t hashIterations, std::string wireCharset)
    : m_store(store), m_iterations(hashIterations), m_charset(std::move(wireCharset))
{
}

bool CSeedLoader::Convert(const std::string& utf8, std::string& out, std::string& error) const
{
    out.clear();
    // Empty text skips iconv, so it succeeds even when the charset is unknown.
    if (utf8.empty() || strcasecmp(m_charset.c_str(), "UTF-8") == 0) {
        out = utf8;
        return true;
    }
    iconv_t cd = iconv_open(m_charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        error = "the code page " + m_charset + " is not known to iconv";
        return false;
    }
    // Allows four output bytes for each input byte and four more. If the result still did not fit,
    // iconv would return -1 and the text would be refused, not cut.
    std::string buffer(utf8.size() * 4 + 4, '\0');
    // iconv takes a non-const pointer although it only reads the input.
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) {
        error = "\"" + utf8 + "\" cannot be written in " + m_charset;
        return false;
    }
    // outLeft is what remains unused: 6 input bytes give a buffer of 28, and with 24 left the
    // result is 4 bytes long.
    out.assign(buffer.data(), buffer.size() - outLeft);
    return true;
}

bool CSeedLoader::LoadFile(const std::string& path, std::string& error)
{
    return LoadTextFile(path, error, [this](const std::string& text, std::string& e) { return LoadText(text, e); });
}

bool CSeedLoader::LoadText(const std::string& text, std::string& error)
{
    CIniText ini;
    // Parsed before the transaction opens, so a syntax error leaves nothing to roll back.
    if (!ini.Parse(text, error))
        return false;
    if (!m_store.Begin()) {
        error = m_store.LastError();
        return false;
    }
    // Builds the message, undoes the transaction and returns false, so a branch can leave with a
    // single return statement.
    auto fail = [&](const CIniSection& section, const std::string& what) {
        error = "[" + section.name + "] (line " + std::to_string(section.line) + "): " + what;
        m_store.Rollback();
        return false;
    };
    // Collected as (user, friend) and written at the end, because a user may name a friend whose
    // section comes later.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> friendships;
    // Applies to the users that follow, until another Domain section replaces it.
    std::string domain;
    for (const CIniSection& section : ini.Sections()) {
        if (section.name.empty()) {
            if (!section.entries.empty())
                return fail(section, "entries before the first section");
            continue;
        }
        std::string kind;
        std::uint32_t id = 0;
        if (!SplitName(section.name, kind, id))
            return fail(section, "the id must be a number from 1 to 4294967295");
        // An empty value converts successfully, so a caller that needs the text must also test it
        // for being empty, as UserName does below.
        auto text = [&](const char* key, std::string& out) {
            std::string why;
            if (!Convert(section.Get(key), out, why)) {
                error = "[" + section.name + "] " + key + ": " + why;
                return false;
            }
            return true;
        };
        auto number = [&](const char* key, std::uint32_t& out) {
            std::string v = section.Get(key);
            out = 0;
            // Empty and 0 both mean none here; ParseId refuses both, so they are handled before
            // it.
            if (v.empty() || v == "0")
                return true;
            return ParseId(v, out);
        };
        if (strcasecmp(kind.c_str(), "Domain") == 0) {
            if (!text("Name", domain) || domain.empty())
                return fail(section, error.empty() ? "Name is missing" : error);
            if (!m_store.AddDomain(domain))
                return fail(section, m_store.LastError());
        } else if (strcasecmp(kind.c_str(), "Depart") == 0) {
            CDepart d;
            d.departid = id;
            if (id == 0 || !text("Name", d.name) || !number("Parent", d.parentid))
                return fail(section, "needs an id, Name and a numeric Parent");
            if (!m_store.AddDepart(d))
                return fail(section, m_store.LastError());
        } else if (strcasecmp(kind.c_str(), "User") == 0) {
            if (domain.empty())
                return fail(section, "users need a [Domain] before them");
            CAccount a;
            a.userid = id;
            a.domain = domain;
            std::string password = section.Get("Password");
            // The chain stops at the first failure, and nothing is stored until all of it has
            // passed.
            bool ok = id != 0 && text("UserName", a.username) && !a.username.empty() && !password.empty() &&
                      text("NickName", a.nickname) && text("Email", a.email) && text("Gender", a.gender) &&
                      text("Title", a.title) && text("Job", a.job) && text("Telephone", a.telephone) &&
                      text("Mobile", a.mobile) && number("Depart", a.departid);
            if (!ok)
                return fail(section, "needs an id, UserName, Password and valid texts");
            CPasswordHash hash;
            if (!CPasswordHasher::Make(password, m_iterations, hash))
                return fail(section, "the password cannot be hashed");
            if (m_store.AddAccount(a, hash) == 0)
                return fail(section, m_store.LastError());
            // Where the user signs in from, as the client shows it.
            std::string location;
            std::string why;
            // The fallback text is written in UTF-8 and goes through Convert too, so the stored
            // location is in the wire charset either way. The account is added first, since the
            // location is set by its id.
            if (!text("Location", location) ||
                (location.empty() && !Convert("\xe6\x9c\xac\xe6\x9c\xba", location, why)) ||
                !m_store.SetLocation(id, location))
                return fail(section, "the location cannot be kept");
            std::vector<std::pair<std::uint32_t, std::string>> friends;
            if (!ParseList(section.Get("Friends"), friends))
                return fail(section, "Friends must list user ids");
            for (const auto& f : friends)
                friendships.emplace_back(id, f.first);
        } else if (strcasecmp(kind.c_str(), "GroupType") == 0) {
            CGroupType t;
            t.typeId = id;
            if (id == 0 || !text("Name", t.name) || !number("Parent", t.parentid))
                return fail(section, "needs an id, Name and a numeric Parent");
            if (!m_store.AddGroupType(t))
                return fail(section, m_store.LastError());
        } else if (strcasecmp(kind.c_str(), "Group") == 0) {
            CWorkGroup g;
            g.groupid = id;
            if (id == 0 || !text("Name", g.name) || !text("Bulletin", g.bulletin) || !text("Theme", g.theme) ||
                !number("Creator", g.creator) || !number("Type", g.type) || !m_store.FindAccount(g.creator))
                return fail(section, "needs an id, Name and a Creator listed before it");
            std::vector<std::pair<std::uint32_t, std::string>> members;
            if (!ParseList(section.Get("Members"), members))
                return fail(section, "Members must list user ids");
            // The creator becomes a member without being listed under Members.
            if (m_store.AddGroup(g) == 0 || !m_store.SetGroupMember(id, g.creator, "creator"))
                return fail(section, m_store.LastError());
            for (const auto& [uid, role] : members) {
                // The list 1002:manager, 1003 gives a manager and a normal member. The creator
                // role cannot be given through the list.
                std::string type = role.empty() ? "normal" : role;
                if (type != "manager" && type != "normal")
                    return fail(section, "a member's role is manager or normal");
                if (!m_store.FindAccount(uid))
                    return fail(section, "member " + std::to_string(uid) + " is no user listed before it");
                if (!m_store.SetGroupMember(id, uid, type))
                    return fail(section, m_store.LastError());
            }
        } else if (strcasecmp(kind.c_str(), "Room") == 0) {
            CRoom r;
            r.vodozadid = id;
            std::uint32_t type = 0;
            if (id == 0 || !text("Name", r.name) || !text("Title", r.title) || !number("Creator", r.creator) ||
                !number("Type", type) || type > 255 || !m_store.FindAccount(r.creator))
                return fail(section, "needs an id, Name, a Creator listed before it and a Type");
            r.type = static_cast<std::uint8_t>(type);
            r.pass = section.Get("Pass");
            r.hostpass = section.Get("HostPass");
            std::vector<std::pair<std::uint32_t, std::string>> members;
            if (!ParseList(section.Get("Members"), members))
                return fail(section, "Members must list user ids");
            // The creator is entered with 1 and the listed members with 0; roles written in a
            // room's list are not used.
            if (m_store.AddRoom(r) == 0 || !m_store.AddRoomMember(id, r.creator, 1))
                return fail(section, m_store.LastError());
            for (const auto& m : members)
                if (!m_store.FindAccount(m.first) || !m_store.AddRoomMember(id, m.first, 0))
                    return fail(section, "member " + std::to_string(m.first) + " is no user listed before it");
        } else {
            return fail(section, "unknown record kind " + kind);
        }
    }
    for (const auto& [a, b] : friendships) {
        if (!m_store.FindAccount(b)) {
            error = "user " + std::to_string(a) + " names the unknown friend " + std::to_string(b);
            m_store.Rollback();
            return false;
        }
        // One mention makes the friendship mutual. If both users name each other, both directions
        // are written twice, and a false from AddFriend for the repeat would end the load.
        if (!m_store.AddFriend(a, b, 0) || !m_store.AddFriend(b, a, 0)) {
            error = m_store.LastError();
            m_store.Rollback();
            return false;
        }
    }
    if (!m_store.Commit()) {
        error = m_store.LastError();
        return false;
    }
    return true;
}
