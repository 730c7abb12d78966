/*
 * Exercises the tray icon class and the default-printer functions without touching a real desktop
 * or print system. A subclass of the tray overrides the one hook that passes icon records on, so
 * Add, Modify and Delete can be judged by the records they build. The printer fixture installs a
 * fake spooler through a global setter before a test and puts the former one back afterwards. The
 * final test stays outside that fixture, so its calls reach the library's own spooler.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/DefaultPrinter.h"
#include "base/Tray.h"

namespace {

// Records what the tray would hand to the desktop.
class RecordingTray : public CTray {
public:
    using CTray::CTray;
    struct Call {
        TrayCommand command;
        TrayIconRecord record;
    };
    std::vector<Call> calls;
    // Returned by the hook; a test sets it to 0 to play a desktop that refuses.
    int result = 1;

protected:
    int NotifyIcon(TrayCommand command, const TrayIconRecord& record) override
    {
        // Stores a copy, since the record is only lent for the call.
        calls.push_back({command, record});
        return result;
    }
};

// Only its address matters, as a window handle that is not null.
int g_window;

TEST(Tray, AddModifyDeleteRecords)
{
    RecordingTray tray(&g_window, 0x465);
    EXPECT_EQ(tray.Add(99, L"KV"), 1);
    ASSERT_EQ(tray.calls.size(), 1u);
    // Refers into the vector, so it must not be read after the next tray call, which may
    // reallocate the storage.
    const TrayIconRecord& add = tray.calls[0].record;
    EXPECT_EQ(tray.calls[0].command, TrayCommand::Add);
    EXPECT_EQ(add.window, &g_window);
    EXPECT_EQ(add.id, 99);
    EXPECT_EQ(add.callbackMessage, 0x465);
    EXPECT_EQ(add.flags, TrayIconRecord::Message | TrayIconRecord::Icon | TrayIconRecord::Tip);
    EXPECT_EQ(add.iconResourceId, 99);
    EXPECT_EQ(add.tip, L"KV");

    // Icon 0 keeps the picture, a null tip keeps the tip.
    tray.Modify(99, 0, nullptr);
    EXPECT_EQ(tray.calls[1].command, TrayCommand::Modify);
    EXPECT_EQ(tray.calls[1].record.flags, static_cast<std::uint32_t>(TrayIconRecord::Message));
    tray.Modify(99, 120, nullptr);
    EXPECT_EQ(tray.calls[2].record.flags, TrayIconRecord::Message | TrayIconRecord::Icon);
    EXPECT_EQ(tray.calls[2].record.iconResourceId, 120);

    tray.result = 0;
    // The refusal comes back as Delete's own result, yet the request was still made and recorded.
    EXPECT_EQ(tray.Delete(99), 0);
    EXPECT_EQ(tray.calls[3].command, TrayCommand::Delete);
    EXPECT_EQ(tray.calls[3].record.id, 99);
}

TEST(Tray, TipIsCutTo63Characters)
{
    RecordingTray tray(&g_window, 1);
    // One wide character here takes three bytes in UTF-8, so the limit of 63 is shown to count
    // characters, not bytes.
    const std::wstring tip(100, L'会');
    tray.Add(1, tip.c_str());
    EXPECT_EQ(tray.calls[0].record.tip, tip.substr(0, 63));
}

TEST(Tray, DeleteWithoutWindowAsksNobody)
{
    RecordingTray tray;
    // The fake would answer 1, so this 0 can only come from the tray itself.
    EXPECT_EQ(tray.Delete(1), 0);
    EXPECT_TRUE(tray.calls.empty());
    tray.SetNotifyWindow(&g_window, 7);
    EXPECT_EQ(tray.Delete(1), 1);
    ASSERT_EQ(tray.calls.size(), 1u);
    EXPECT_EQ(tray.calls[0].record.window, &g_window);
}

class FakeSpooler : public IPrinterSpooler {
public:
    std::wstring current;
    std::vector<std::wstring> printers;
    bool GetDefaultPrinter(std::wstring& name) override
    {
        name = current;
        return !current.empty();
    }
    bool SetDefaultPrinter(const std::wstring& name) override
    {
        for (const auto& p : printers) {
            if (p == name) {
                current = name;
                return true;
            }
        }
        return false;
    }
};

class DefaultPrinter : public ::testing::Test {
protected:
    // The fake is a member of the fixture, so its pointer has to leave the global before the
    // fixture is destroyed.
    void SetUp() override { previous = SetPrinterSpooler(&fake); }
    void TearDown() override { SetPrinterSpooler(previous); }
    FakeSpooler fake;
    IPrinterSpooler* previous = nullptr;
};

TEST_F(DefaultPrinter, BufferSizeRules)
{
    fake.current = L"Office-HP4";  // 10 characters
    wchar_t buf[32];
    // The size goes in as room and comes out as need, counted with the terminating null: 10 + 1 =
    // 11.
    std::uint32_t size = 5;
    EXPECT_EQ(DPGetDefaultPrinter(buf, &size), 0);
    EXPECT_EQ(size, 11u);

    size = 11;
    EXPECT_EQ(DPGetDefaultPrinter(buf, &size), 1);
    EXPECT_EQ(std::wstring(buf), L"Office-HP4");
    EXPECT_EQ(size, 11u);

    // A null buffer with size 0 asks for the needed size; the call still reports failure.
    size = 0;
    EXPECT_EQ(DPGetDefaultPrinter(nullptr, &size), 0);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(DPGetDefaultPrinter(buf, nullptr), 0);

    fake.current.clear();
    size = 32;
    EXPECT_EQ(DPGetDefaultPrinter(buf, &size), 0);
}

TEST_F(DefaultPrinter, SetMakesTheNamedPrinterDefault)
{
    fake.printers = {L"Office-HP4", L"KV Virtual Printer"};
    EXPECT_EQ(DPSetDefaultPrinter(L"KV Virtual Printer"), 1);
    EXPECT_EQ(fake.current, L"KV Virtual Printer");
    // Unknown, null and empty names fail, and the last check shows that the earlier default
    // survives them.
    EXPECT_EQ(DPSetDefaultPrinter(L"Nobody's"), 0);
    EXPECT_EQ(DPSetDefaultPrinter(nullptr), 0);
    EXPECT_EQ(DPSetDefaultPrinter(L""), 0);
    EXPECT_EQ(fake.current, L"KV Virtual Printer");
}

// With no CUPS server to ask, the library's own spooler reports failure
// rather than a printer.
TEST(CupsSpooler, NoServerMeansNoDefault)
{
    ::setenv("CUPS_SERVER", "/nonexistent/kv-test/cups.sock", 1);
    wchar_t buf[256];
    std::uint32_t size = 256;
    EXPECT_EQ(DPGetDefaultPrinter(buf, &size), 0);
    EXPECT_EQ(DPSetDefaultPrinter(L"KV Virtual Printer"), 0);
}

}  // namespace
