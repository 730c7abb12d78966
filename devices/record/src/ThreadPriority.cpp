#include "ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kvrecord {

namespace {

// A lower nice value for this thread alone (Linux keeps one per thread).
bool RaiseNice(int by)
{
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, tid);
    if (now == -1 && errno != 0)
        return false;
    return ::setpriority(PRIO_PROCESS, tid, now - by) == 0;
}

}  // namespace

bool RaiseCurrentThreadPriority(ThreadPriority priority)
{
    if (priority == ThreadPriority::TimeCritical) {
        // The lowest real-time level: above every normal thread, below what
        // the audio system runs at.
        sched_param param{};
        param.sched_priority = ::sched_get_priority_min(SCHED_RR);
        if (::pthread_setschedparam(::pthread_self(), SCHED_RR, &param) == 0)
            return true;
        return RaiseNice(10);
    }
    return RaiseNice(5);
}

}  // namespace kvrecord
