/*
 * Reads the [Standin] section of an ini file into the fields of CStandinSettings and checks that
 * the result can be used. Load looks up each entry in kSettingKeys, which ties a key to a member
 * pointer, and writes the value into that field, passing numbers through ParseNumber first. A
 * field without an entry keeps the value it had before the call. Validate runs last, because its
 * rules compare fields with one another and so need the whole section applied.
 */
#include "standin/StandinSettings.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <strings.h>
#include <type_traits>
#include <variant>

#include "IniText.h"

bool IsLoopbackAddress(const std::string& dotted)
{
    in_addr addr{};
    if (inet_pton(AF_INET, dotted.c_str(), &addr) != 1)
        return false;
    return (ntohl(addr.s_addr) >> 24) == 127;
}

namespace {

// Accepts a whole decimal number from 0 to max and leaves out untouched on failure. A leading sign
// is refused up front because strtoull would take "-1" and wrap it to a huge value.
bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t& out)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    // strtoull reports overflow through errno but doesn't clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // A character left at end means trailing text, as in "10ms", or no digits at all.
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    out = v;
    return true;
}

// The keys of [Standin]: the field each sets and, for numbers, the largest
// value taken.
struct CSettingKey {
    const char* name;
    std::variant<std::string CStandinSettings::*, std::uint16_t CStandinSettings::*, std::uint32_t CStandinSettings::*,
                 std::uint64_t CStandinSettings::*>
        field;
    // Must fit the field's type, since Load casts to it without another check: 65535 for a 16-bit
    // port. String settings leave it at 0 and it isn't read for them.
    std::uint64_t max = 0;
};

constexpr std::uint64_t kU32 = 0xFFFFFFFFull;
constexpr std::uint64_t kBytes = 1ull << 40;

const CSettingKey kSettingKeys[] = {
    {"ListenAddress", &CStandinSettings::listenAddress},
    {"NodePort", &CStandinSettings::nodePort, 65535},
    {"CommandPort", &CStandinSettings::commandPort, 65535},
    {"WeatherPort", &CStandinSettings::weatherPort, 65535},
    {"WeatherGzip", &CStandinSettings::weatherGzip, 1},
    {"SecondRelayAddress", &CStandinSettings::secondRelayAddress},
    {"RelayEnableRepeatMs", &CStandinSettings::relayEnableRepeatMs, kU32},
    {"RelaySilenceMs", &CStandinSettings::relaySilenceMs, kU32},
    {"RelayBandwidthPaceBps", &CStandinSettings::relayBandwidthPaceBps, kU32},
    {"Version", &CStandinSettings::versionText},
    {"Database", &CStandinSettings::databasePath},
    {"Seed", &CStandinSettings::seedPath},
    {"WireCharset", &CStandinSettings::wireCharset},
    {"HashIterations", &CStandinSettings::hashIterations, 100000000},
    // A frame's length and its 4-byte header fit in 32 bits.
    {"MaxFrameLength", &CStandinSettings::maxFrameLength, 0xFFFFFFFBull},
    {"PreLoginFrameLength", &CStandinSettings::preLoginFrameLength, 0xFFFFFFFBull},
    {"IntakeBudgetBytes", &CStandinSettings::intakeBudgetBytes, kBytes},
    {"WriteQueuePauseBytes", &CStandinSettings::writeQueuePauseBytes, kBytes},
    {"WriteQueueCloseBytes", &CStandinSettings::writeQueueCloseBytes, kBytes},
    {"WriteStallMs", &CStandinSettings::writeStallMs, kU32},
    {"HandshakeTimeoutMs", &CStandinSettings::handshakeTimeoutMs, kU32},
    {"LoginTimeoutMs", &CStandinSettings::loginTimeoutMs, kU32},
    {"IdleTimeoutMs", &CStandinSettings::idleTimeoutMs, kU32},
    {"MaxPictureBytes", &CStandinSettings::maxPictureBytes, kU32},
    {"MaxLeaveWords", &CStandinSettings::maxLeaveWords, kU32},
    {"LeaveWordQuotaBytes", &CStandinSettings::leaveWordQuotaBytes, kU32},
    {"MaxOfflineFileBytes", &CStandinSettings::maxOfflineFileBytes, kU32},
    {"MaxOfflineUploads", &CStandinSettings::maxOfflineUploads, 1024},
    {"MaxSharesPerUser", &CStandinSettings::maxSharesPerUser, kU32},
    {"MaxSearchHits", &CStandinSettings::maxSearchHits, kU32},
    {"HashWorkers", &CStandinSettings::hashWorkers, 64},
    {"LoginFailuresPerAccount", &CStandinSettings::loginFailuresPerAccount, kU32},
    {"LoginFailuresPerAddress", &CStandinSettings::loginFailuresPerAddress, kU32},
    {"LoginDelayMs", &CStandinSettings::loginDelayMs, kU32},
    {"LoginDelayMaxMs", &CStandinSettings::loginDelayMaxMs, kU32},
    {"RegistrationsPerAddress", &CStandinSettings::registrationsPerAddress, kU32},
};

}  // namespace

// Applies the entries one by one and stops at the first bad one, so after false some fields may
// already hold new values. An unknown key is an error, not skipped, which makes a misspelt name
// show up at once.
bool CStandinSettings::Load(const std::string& path, std::string& error)
{
    CIniText ini;
    if (!ini.Load(path, error))
        return false;
    const CIniSection* section = ini.Find("Standin");
    // Without the section the present values stand, but they still have to pass Validate.
    if (section == nullptr)
        return Validate(error);
    for (const auto& entry : section->entries) {
        // Named, not bound: the lambda below refers to them.
        const std::string& key = entry.first;
        const std::string& value = entry.second;
        const CSettingKey* setting = nullptr;
        for (const CSettingKey& k : kSettingKeys)
            if (strcasecmp(key.c_str(), k.name) == 0)
                setting = &k;
        if (!setting) {
            error = path + ": unknown setting " + key;
            return false;
        }
        bool ok = true;
        std::visit(
            [&](auto member) {
                auto& field = this->*member;
                using Field = std::remove_reference_t<decltype(field)>;
                // The lambda is compiled once for each pointer type in the variant. The constexpr
                // branch keeps the string assignment out of the number versions and the cast out
                // of the string version.
                if constexpr (std::is_same_v<Field, std::string>) {
                    field = value;
                } else {
                    std::uint64_t v = 0;
                    ok = ParseNumber(value, setting->max, v);
                    if (ok)
                        field = static_cast<Field>(v);
                }
            },
            setting->field);
        if (!ok) {
            error = path + ": " + key + " = " + value + " is not a number from 0 to " + std::to_string(setting->max);
            return false;
        }
    }
    return Validate(error);
}

// Reports the first broken rule only. The upper limits of single numbers come from kSettingKeys;
// here are the lower limits and the relations between fields.
bool CStandinSettings::Validate(std::string& error) const
{
    if (!IsLoopbackAddress(listenAddress)) {
        error = "ListenAddress " + listenAddress + " is not a loopback address";
        return false;
    }
    // Empty means no second relay address and skips the check.
    if (!secondRelayAddress.empty() &&
        (!IsLoopbackAddress(secondRelayAddress) || secondRelayAddress == listenAddress)) {
        error = "SecondRelayAddress " + secondRelayAddress + " is not another loopback address";
        return false;
    }
    if (relayEnableRepeatMs == 0) {
        error = "RelayEnableRepeatMs must be at least 1";
        return false;
    }
    if (hashIterations == 0) {
        error = "HashIterations must be at least 1";
        return false;
    }
    if (maxFrameLength == 0) {
        error = "MaxFrameLength must be at least 1";
        return false;
    }
    if (preLoginFrameLength == 0 || preLoginFrameLength > maxFrameLength) {
        error = "PreLoginFrameLength must be from 1 to MaxFrameLength";
        return false;
    }
    // The 4 is the frame header: with PreLoginFrameLength 4096 the budget must be at least 4100.
    // Widening first keeps the sum from wrapping in 32 bits.
    if (intakeBudgetBytes < std::uint64_t(preLoginFrameLength) + 4) {
        error = "IntakeBudgetBytes must hold at least one frame of PreLoginFrameLength";
        return false;
    }
    // The limits must differ: with a pause at 1000 bytes, the lowest accepted close limit is 1001.
    if (writeQueuePauseBytes == 0 || writeQueueCloseBytes <= writeQueuePauseBytes) {
        error = "WriteQueueCloseBytes must be above WriteQueuePauseBytes, which must be at least 1";
        return false;
    }
    if (hashWorkers == 0) {
        error = "HashWorkers must be from 1 to 64";
        return false;
    }
    if (loginDelayMaxMs < loginDelayMs) {
        error = "LoginDelayMaxMs must be at least LoginDelayMs";
        return false;
    }
    if (versionText.find('\0') != std::string::npos) {
        error = "Version holds a NUL";
        return false;
    }
    return true;
}
