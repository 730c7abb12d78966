// What a click on a received file's link starts: recordings in the suite's
// player, documents with the desktop's opener, and anything the desktop
// would run only as its folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ReceivedFileOpener.h"
#include "TempFolder.h"
#include "base/TextConv.h"

namespace {

TEST(ReceivedFileOpener, CommandsByTypeAndContent)
{
    CTempFolder dir;
    const std::string base = dir.Path() + "/";
    const std::wstring wbase = FSPath2WCS(base);
    auto write = [&](const std::string& name, const std::string& content) {
        // The stream is a temporary, closed at the end of the statement, so the content is on disk
        // before a command is asked for. Binary mode keeps the bytes as given.
        std::ofstream(base + name, std::ios::binary) << content;
        return FSPath2WCS(base + name);
    };
    const std::wstring withExecBit = write("tool.dat", "data");
    // Added to the permissions the file already has, so it stays readable and differs from a plain
    // document by this bit alone.
    std::filesystem::permissions(base + "tool.dat", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    struct Row {
        const char* note;
        std::wstring path;
        std::wstring program;
        std::wstring arg;
    };
    // Building the table also writes the files, since write returns the path it created. The
    // program sample is 7 header bytes and 64 zeros; its literal is split after \x7f because the E
    // that follows would be read as another hexadecimal digit.
    const std::vector<Row> rows = {
        {"a recording in the player", write("voice.kva", "KVC "), L"/opt/qov/KVAVPlayer", wbase + L"voice.kva"},
        {"the extension in any case", write("voice.KVA", "KVC "), L"/opt/qov/KVAVPlayer", wbase + L"voice.KVA"},
        {"a document opens", write("report.doc", "words"), L"xdg-open", wbase + L"report.doc"},
        {"a name without a dot opens", write("README", "words"), L"xdg-open", wbase + L"README"},
        {"an execute bit shows the folder", withExecBit, L"xdg-open", FSPath2WCS(dir.Path())},
        {"a script by its first line", write("notes.txt", "#!/bin/sh\nrm -rf ~\n"), L"xdg-open",
         FSPath2WCS(dir.Path())},
        {"a launcher by its name", write("app.desktop", "[Desktop Entry]\nExec=true\n"), L"xdg-open",
         FSPath2WCS(dir.Path())},
        {"a shell script by its name", write("go.sh", "echo hi\n"), L"xdg-open", FSPath2WCS(dir.Path())},
        {"a program by its content",
         write("photo.jpg", std::string("\x7f"
                                        "ELF\x02\x01\x01",
                                        7) +
                                std::string(64, '\0')),
         L"xdg-open", FSPath2WCS(dir.Path())},
    };
    for (const Row& row : rows) {
        // Only the command is worked out and compared; nothing is started, so neither the player
        // nor xdg-open has to be installed.
        const tagOpenCommand c = OpenCommandFor(row.path, L"/opt/qov/");
        EXPECT_EQ(c.program, row.program) << row.note;
        // Fatal, because the next line reads args[0].
        ASSERT_EQ(c.args.size(), 1u) << row.note;
        EXPECT_EQ(c.args[0], row.arg) << row.note;
    }
}

}  // namespace
