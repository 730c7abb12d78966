#pragma once
// The stand-in's log. Lines name commands, user ids and what went wrong; they
// never carry a packet's attributes, so passwords and message texts stay out.
//
// Threads: every method may be called from any thread.
#include <functional>
#include <mutex>
#include <map>
#include <string>

class CStandinLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Without a sink, lines go to stderr.
    explicit CStandinLog(Sink sink = nullptr);

    void SetSink(Sink sink);
    void Info(const std::string& line);
    // Bad input and unknown commands: logged the first time their key is seen
    // and counted always, so that a client in a loop cannot flood the log.
    // Keys carry names that clients choose; past a few thousand kinds, new
    // ones are counted together so that they cannot fill the memory either.
    void Once(const std::string& key, const std::string& line);
    std::size_t OnceCount(const std::string& key) const;

private:
    void Write(const std::string& line);

    mutable std::mutex m_mutex;
    Sink m_sink;
    std::map<std::string, std::size_t> m_counts;
};
