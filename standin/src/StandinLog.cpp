/*
 * Writes log lines to a sink or to stderr, and lets noisy input be logged once per kind and detail
 * while repeats are only counted. Memory stays bounded whatever clients send: keys are cut, and
 * their bytes are summed against a budget. One mutex guards the sink and the counters.
 */
#include "standin/StandinLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

CStandinLog::CStandinLog(Sink sink) : m_sink(std::move(sink)) {}

void CStandinLog::SetSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

// The sink runs with the mutex held, so it must not call back into this log.
void CStandinLog::Info(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Write(line);
}

void CStandinLog::Once(const std::string& kindText, const std::string& detailText, const std::string& line)
{
    const std::string kindKey = kindText.substr(0, kMaxKey);
    const std::size_t room = kMaxKey - kindKey.size();
    // One byte of the room is kept for the blank between kind and detail. With room 1 only that
    // blank would fit, so the detail is dropped.
    const std::string detail = detailText.empty() || room < 2 ? std::string() : detailText.substr(0, room - 1);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto kind = m_kinds.find(kindKey);
    if (kind == m_kinds.end()) {
        if (m_keyBytes + kindKey.size() + detail.size() > kMaxKeyBytes) {
            // A shared entry outside the byte budget; it counts the calls whose new kind no longer
            // fits.
            auto& full = m_kinds["(further kinds)"];
            if (++full.overflow == 1)
                Write("too many kinds of bad input: further ones are counted, not logged");
            return;
        }
        kind = m_kinds.emplace(kindKey, CKind{}).first;
        m_keyBytes += kindKey.size();
    }
    auto it = kind->second.details.find(detail);
    if (it != kind->second.details.end()) {
        ++it->second;
        return;
    }
    if (kind->second.details.size() >= kMaxDetailsPerKind || m_keyBytes + detail.size() > kMaxKeyBytes) {
        if (++kind->second.overflow == 1)
            Write("many kinds of \"" + kindKey + "\": further ones are counted, not logged");
        return;
    }
    kind->second.details.emplace(detail, 1);
    m_keyBytes += detail.size();
    Write(line);
}

std::size_t CStandinLog::OnceCount(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto count = [&](const std::string& kind, const std::string& detail) -> std::size_t {
        auto k = m_kinds.find(kind);
        if (k == m_kinds.end())
            return 0;
        auto d = k->second.details.find(detail);
        return d == k->second.details.end() ? 0 : d->second;
    };
    // For "node down 3" this tries the whole text as a kind, then "node" with "down 3", then "node
    // down" with "3". Stored counts start at 1, so 0 means not found.
    if (std::size_t n = count(key, std::string()))
        return n;
    // Any blank may be where the kind ends.
    for (std::size_t cut = key.find(' '); cut != std::string::npos; cut = key.find(' ', cut + 1))
        if (std::size_t n = count(key.substr(0, cut), key.substr(cut + 1)))
            return n;
    return 0;
}

std::size_t CStandinLog::OverflowCount(const std::string& kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_kinds.find(kind);
    return it == m_kinds.end() ? 0 : it->second.overflow;
}

std::size_t CStandinLog::KeyBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keyBytes;
}

// The caller holds the mutex.
void CStandinLog::Write(const std::string& raw)
{
    // Lines quote names that clients chose: no control bytes reach the log.
    std::string line = raw.substr(0, kMaxLine);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    if (m_sink) {
        m_sink(line);
        return;
    }
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
    std::fprintf(stderr, "%s standin: %s\n", stamp, line.c_str());
}
