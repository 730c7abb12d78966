// The device of the virtual printer's queue, in place of a print processor:
// the scheduler hands it each job (a file argument, or standard input); it
// copies the job into a spool file of its own (0600, in the user's runtime
// folder), runs the converter in convert mode on it at the job's resolution
// and removes the file. It runs as the user of the private scheduler (the
// file is 0700), whose configuration passes the user's data, runtime and
// program folders in the environment.
//
//   qov                                    lists the device
//   qov job user title copies options [file]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "paths/UserFolders.h"
#include "process/Process.h"

namespace {

constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;

// "Resolution=150dpi" among the job's options; 100 when it has none.
int JobResolution(const std::string& options)
{
    std::size_t at = 0;
    while ((at = options.find("Resolution=", at)) != std::string::npos) {
        if (at == 0 || options[at - 1] == ' ') {
            const int dpi = std::atoi(options.c_str() + at + 11);
            if (dpi > 0)
                return dpi;
        }
        at += 11;
    }
    return 100;
}

bool CopyAll(int from, int to)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buf + done, static_cast<std::size_t>(n - done));
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        std::printf("direct qov \"Unknown\" \"qov virtual printer\"\n");
        return kBackendOk;
    }
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "ERROR: usage: qov job user title copies options [file]\n");
        return kBackendFailed;
    }
    const int dpi = JobResolution(argv[5]);
    const std::wstring runtime = kvpath::UserRuntimeFolder();
    if (runtime.empty()) {
        std::fprintf(stderr, "ERROR: no private runtime folder (XDG_RUNTIME_DIR %s, user %d)\n",
                     std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "unset",
                     static_cast<int>(::getuid()));
        return kBackendFailed;
    }
    std::string spool = kvpath::Utf8FromWide(runtime) + "qov-job-XXXXXX";
    const int out = ::mkstemp(spool.data());
    if (out < 0) {
        std::fprintf(stderr, "ERROR: no spool file: %s\n", std::strerror(errno));
        return kBackendFailed;
    }
    const int in = argc == 7 ? ::open(argv[6], O_RDONLY | O_CLOEXEC) : 0;
    const bool copied = in >= 0 && CopyAll(in, out);
    if (in > 0)
        ::close(in);
    const bool closed = ::close(out) == 0;
    int rc = kBackendOk;
    if (!copied || !closed) {
        std::fprintf(stderr, "ERROR: the job could not be spooled\n");
        rc = kBackendFailed;
    } else {
        const char* folder = std::getenv("KV_PROGRAM_FOLDER");
        const std::string program = std::string(folder ? folder : ".") + "/Paperwell";
        if (!kvproc::RunProgramAndWait(kvpath::WideFromUtf8(program),
                                       {L"qov virtual printer*", kvpath::WideFromUtf8(spool), std::to_wstring(dpi)})) {
            std::fprintf(stderr, "ERROR: %s did not start\n", program.c_str());
            rc = kBackendFailed;
        }
    }
    ::unlink(spool.c_str());
    return rc;
}
