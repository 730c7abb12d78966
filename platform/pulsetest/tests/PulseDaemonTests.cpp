#include "pulsetest/PulseDaemon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

bool HasLineWith(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

}  // namespace

// The sinks asked for exist in the given format, the first is the default,
// and the folder and daemon go with the fixture.
TEST(PulseDaemon, NullSinksAndCleanUp)
{
    KV_REQUIRE_PULSEAUDIO();
    std::string folder;
    {
        pulsetest::CPulseDaemon pulse({"A", "B"});
        ASSERT_TRUE(pulse.Running()) << pulse.Error();
        folder = pulse.Folder();
        const std::vector<std::string> sinks = pulse.ListShort("sinks");
        ASSERT_EQ(sinks.size(), 2u);
        EXPECT_TRUE(HasLineWith(sinks, "A\tmodule-null-sink.c\ts16le 1ch 16000Hz"));
        EXPECT_TRUE(HasLineWith(sinks, "B\tmodule-null-sink.c\ts16le 1ch 16000Hz"));
        EXPECT_TRUE(HasLineWith(pulse.ListShort("sources"), "B.monitor"));
        EXPECT_NE(pulse.Pactl({"info"}).out.find("Default Sink: A"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    // Nothing answers on the old socket any more.
    EXPECT_NE(codectest::Run({"pactl", "info"}).exitCode, 0);
}
