#pragma once
// The stand-in's log. Lines name commands, user ids and what went wrong; they
// never carry a packet's attributes, so passwords and message texts stay out.
//
// Threads: every method may be called from any thread.
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class CStandinLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Lines and once-keys are cut to these many bytes.
    static constexpr std::size_t kMaxLine = 300;
    static constexpr std::size_t kMaxKey = 128;
    // Distinct details kept per kind of once-line; further ones are counted
    // together under the kind.
    static constexpr std::size_t kMaxDetailsPerKind = 64;
    // What all once-keys together may take; past it, only the kinds already
    // seen are counted.
    static constexpr std::size_t kMaxKeyBytes = 256 * 1024;

    // Without a sink, lines go to stderr.
    explicit CStandinLog(Sink sink = nullptr);

    void SetSink(Sink sink);
    void Info(const std::string& line);
    // Bad input and unknown commands: logged the first time their key is seen
    // and counted always, so that a client in a loop cannot flood the log.
    // The kind is the server's own word for what happened ("namespace",
    // "closed"); the detail is what the client chose (a name, a length). The
    // key is "kind detail". Each kind keeps a few dozen details, so that a
    // client inventing names can neither fill the memory nor crowd out the
    // kinds of fault that come after it.
    void Once(const std::string& kind, const std::string& detail, const std::string& line);
    // A key without a client's part.
    void Once(const std::string& key, const std::string& line) { Once(key, std::string(), line); }
    // How often the key ("kind detail", or the kind alone) was seen.
    std::size_t OnceCount(const std::string& key) const;
    // Further details of the kind, counted without a key of their own.
    std::size_t OverflowCount(const std::string& kind) const;
    // Bytes held by the once-keys.
    std::size_t KeyBytes() const;

private:
    struct CKind {
        std::map<std::string, std::size_t> details;
        std::size_t overflow = 0;
    };

    void Write(const std::string& line);

    mutable std::mutex m_mutex;
    Sink m_sink;
    std::map<std::string, CKind> m_kinds;
    std::size_t m_keyBytes = 0;
};
