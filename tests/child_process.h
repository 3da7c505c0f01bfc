// Runs a piece of a test in a forked child, for what must not touch the test process itself:
// resource limits, or dropping root's privileges so that permission bits apply.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace vantrel::testing {

inline constexpr uid_t kUnprivilegedId = 65534;  // "nobody"

/// Runs |body| in a child process and returns its exit status (the status of a crash is 128 plus
/// the signal). With |unprivileged|, a root test process first becomes "nobody". |peak_kib|, if
/// given, receives the child's peak resident memory in KiB.
inline int RunInChild(const std::function<int()>& body, bool unprivileged = false,
                      long* peak_kib = nullptr) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
         ::setuid(kUnprivilegedId) != 0)) {
      ::_exit(125);
    }
    int status = body();
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  if (peak_kib) *peak_kib = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Limits the size of any file the calling process writes; a write beyond it fails with EFBIG.
inline void LimitFileSize(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace vantrel::testing
