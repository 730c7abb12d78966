/*
 * Runs the ffmpeg and ffprobe programs as child processes and turns what they leave behind into
 * pictures, times and stream facts. The calls that start a program go through Run, which gathers
 * its output in temporary files. Raw video passes through a file in the caller's folder, which is
 * read back and cut into I420 pictures of equal size. A program that fails shows up as an empty
 * result, except in FFmpegSeconds, which ends the process.
 */
#include "codectest/CodecPeer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <fstream>
#include <iterator>
#include <sstream>

#include "nettest/ChildProcess.h"

extern "C" {
#include <libavutil/log.h>
}

extern char** environ;

namespace codectest {

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text that is no number, such as ffprobe's N/A, gives 0 instead of an exception.
int ToInt(const std::string& s)
{
    try {
        return std::stoi(s);
    } catch (...) {
        return 0;
    }
}

}  // namespace

// The output goes to files rather than pipes, so the child can write any amount without blocking
// while the parent just waits for it. argv must hold at least the program's name.
RunResult Run(const std::vector<std::string>& argv)
{
    RunResult result;
    // mkstemp writes the name it has chosen over the X's, so these must be writable arrays and not
    // string literals.
    char outPath[] = "/tmp/kvcodec-out-XXXXXX";
    char errPath[] = "/tmp/kvcodec-err-XXXXXX";
    const int outFd = ::mkstemp(outPath);
    const int errFd = ::mkstemp(errPath);
    if (outFd < 0 || errFd < 0)
        return result;
    // The pointers refer to the strings in argv, which outlive the spawn. The cast is needed
    // because posix_spawnp takes pointers to non-const characters, and the list must end with a
    // null pointer.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions take place in the child, before the program starts. With /dev/null as its
    // input it meets the end of file at once and cannot wait for keys or take them from the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outFd);
    ::close(errFd);
    if (rc == 0) {
        int status = 0;
        // A program ended by a signal has no exit status, so exitCode keeps its -1, as it does
        // when the spawn fails.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    // Read only after waitpid, when the child has written everything.
    result.out = ReadText(outPath);
    result.err = ReadText(errPath);
    ::unlink(outPath);
    ::unlink(errPath);
    return result;
}

bool HaveFFmpeg()
{
    return nettest::HaveProgram("ffmpeg") && nettest::HaveProgram("ffprobe");
}

// The level holds for the whole process. The constant return value lets a global's initialiser
// make the call.
bool QuietFFmpegLog()
{
    av_log_set_level(AV_LOG_QUIET);
    return true;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    return WriteFile(path, std::vector<Bytes>{bytes});
}

bool WriteFile(const std::string& path, const std::vector<Bytes>& parts, const Bytes& prefix)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    for (const Bytes& part : parts)
        out.write(reinterpret_cast<const char*>(part.data()), static_cast<std::streamsize>(part.size()));
    // A failed open or write leaves the stream in its failed state and later writes do nothing, so
    // one check after the loop covers them.
    return static_cast<bool>(out);
}

namespace {

// Cuts raw I420 video into pictures: at 352 by 288 each takes 152064 bytes. An incomplete picture
// at the end is dropped. Width and height must be above zero, since a size of 0 would never move
// the position on.
std::vector<Bytes> SplitPictures(const Bytes& raw, int width, int height)
{
    const std::size_t size = static_cast<std::size_t>(width) * height * 3 / 2;
    std::vector<Bytes> pictures;
    for (std::size_t at = 0; at + size <= raw.size(); at += size)
        pictures.emplace_back(raw.begin() + static_cast<std::ptrdiff_t>(at),
                              raw.begin() + static_cast<std::ptrdiff_t>(at + size));
    return pictures;
}

}  // namespace

std::vector<Bytes> TestPictures(const std::string& dir, int width, int height, int frames)
{
    const std::string file = dir + "/testsrc2-" + std::to_string(width) + "x" + std::to_string(height) + ".yuv";
    const std::string source =
        "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=15";
    // The testsrc2 source has no end of its own, so -frames:v is what makes ffmpeg stop. -y lets a
    // second call with the same folder and size overwrite the file.
    const RunResult r = Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v",
                             std::to_string(frames), "-pix_fmt", "yuv420p", "-f", "rawvideo", file});
    if (r.exitCode != 0)
        return {};
    return SplitPictures(ReadFile(file), width, height);
}

std::vector<Bytes> DecodeToI420(const std::string& file, int width, int height, const std::vector<std::string>& extra)
{
    const std::string out = file + ".decoded.yuv";
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
    // ffmpeg applies options to the next file named, so those for the input have to stand before
    // -i.
    argv.insert(argv.end(), extra.begin(), extra.end());
    // No scaling is asked for, so width and height must be those of the video itself; other values
    // would cut the raw output at the wrong places.
    argv.insert(argv.end(), {"-i", file, "-pix_fmt", "yuv420p", "-f", "rawvideo", out});
    if (Run(argv).exitCode != 0)
        return {};
    return SplitPictures(ReadFile(out), width, height);
}

double FFmpegSeconds(const std::vector<std::string>& args)
{
    // The benchmark line is written to the log at level info, so the quieter level used by the
    // other calls would hide it.
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "info", "-benchmark", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult r = Run(argv);
    std::smatch m;
    // The match refers into this string, so it needs a name and must live until m[1] is read;
    // searching a temporary would leave the match dangling.
    const std::string all = r.out + r.err;
    if (r.exitCode != 0 || !std::regex_search(all, m, std::regex("rtime=([0-9.]+)s"))) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", all.c_str());
        std::exit(2);
    }
    return std::stod(m[1]);
}

ProbedStream Probe(const std::string& file, const std::string& format)
{
    ProbedStream stream;
    std::vector<std::string> head = {"ffprobe", "-v", "error"};
    if (!format.empty())
        head.insert(head.end(), {"-f", format});
    std::vector<std::string> argv = head;
    argv.insert(argv.end(), {"-select_streams", "0", "-show_entries",
                             "stream=codec_name,width,height,sample_rate,channels", "-of", "default=nw=1", file});
    // The exit code is not checked: when ffprobe prints nothing, the fields keep their zero or
    // empty defaults. Lines come as plain pairs such as width=352, because nw=1 leaves out the
    // section wrappers.
    std::istringstream info(Run(argv).out);
    for (std::string line; std::getline(info, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name")
            stream.codec = value;
        else if (key == "width")
            stream.width = ToInt(value);
        else if (key == "height")
            stream.height = ToInt(value);
        else if (key == "sample_rate")
            stream.sampleRate = ToInt(value);
        else if (key == "channels")
            stream.channels = ToInt(value);
    }
    argv = head;
    argv.insert(argv.end(), {"-select_streams", "0", "-show_entries", "frame=key_frame,width,height", "-of",
                             "default=nw=1", file});
    std::istringstream frames(Run(argv).out);
    // A key_frame line opens a new frame, and the width and height lines after it fill in that
    // last frame. This relies on ffprobe printing key_frame first; a size seen before any frame is
    // skipped.
    for (std::string line; std::getline(frames, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "key_frame")
            stream.frames.push_back({value == "1", 0, 0});
        else if (key == "width" && !stream.frames.empty())
            stream.frames.back().width = ToInt(value);
        else if (key == "height" && !stream.frames.empty())
            stream.frames.back().height = ToInt(value);
    }
    return stream;
}

}  // namespace codectest
