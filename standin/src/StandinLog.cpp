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

void CStandinLog::Info(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Write(line);
}

namespace {

constexpr std::size_t kMaxOnceKinds = 4096;
const char* const kTooManyKinds = "(further kinds of bad input)";

}  // namespace

void CStandinLog::Once(const std::string& key, const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_counts.find(key);
    if (it == m_counts.end() && m_counts.size() >= kMaxOnceKinds) {
        if (++m_counts[kTooManyKinds] == 1)
            Write("too many kinds of bad input: further ones are counted, not logged");
        return;
    }
    if (it == m_counts.end()) {
        m_counts.emplace(key, 1);
        Write(line);
        return;
    }
    ++it->second;
}

std::size_t CStandinLog::OnceCount(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_counts.find(key);
    return it == m_counts.end() ? 0 : it->second;
}

void CStandinLog::Write(const std::string& raw)
{
    // Lines quote names that clients chose: no control bytes reach the log.
    std::string line = raw.substr(0, 300);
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
