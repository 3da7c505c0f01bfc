// Runs dxfcollapse as a user would: a real process, with its standard output and error caught.
#pragma once

#include <fcntl.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace vantrel::testing {

struct Result {
  int status;
  std::string out;
  std::string err;
  long peak_kib = 0;  // the tool's peak resident memory
};

// A default value means the tool inherits that setting from the test process: RunTool applies a
// limit only if it is nonzero and a folder only if it is not empty, so a limit of 0 bytes cannot
// be asked for. Each static function sets one field; to combine settings, fill in the fields
// directly.
struct RunOptions {
  bool unprivileged = false;
  rlim_t file_size_limit = 0;
  rlim_t address_space_limit = 0;
  std::string cwd;
  std::string temporary_folder;  // TMPDIR for the tool, when not empty

  static RunOptions Unprivileged() {
    RunOptions options;
    options.unprivileged = true;
    return options;
  }
  static RunOptions FileSizeLimit(rlim_t bytes) {
    RunOptions options;
    options.file_size_limit = bytes;
    return options;
  }
  static RunOptions In(std::string folder) {
    RunOptions options;
    options.cwd = std::move(folder);
    return options;
  }
  static RunOptions TemporaryFolder(std::string folder) {
    RunOptions options;
    options.temporary_folder = std::move(folder);
    return options;
  }
};

inline Result RunTool(const std::vector<std::string>& args, const RunOptions& options = {}) {
  TempDir capture;
  // The child itself creates the capture files, possibly as another user when |unprivileged| is
  // set, so the folder must admit everyone.
  std::filesystem::permissions(capture.path(), std::filesystem::perms::all);
  std::string out = capture / "out";
  std::string err = capture / "err";
  long peak_kib = 0;
  int status = RunInChild(
      [&] {
        if (options.file_size_limit) LimitFileSize(options.file_size_limit);
        // Resource limits outlast execv, so setting them here, in the child, binds the tool and
        // leaves the test process unlimited.
        if (options.address_space_limit) {
          struct rlimit limit = {options.address_space_limit, options.address_space_limit};
          ::setrlimit(RLIMIT_AS, &limit);
        }
        // 126 reports that the child could not be set up, 127 below that the tool could not be
        // started.
        if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) return 126;
        if (!options.temporary_folder.empty()) {
          ::setenv("TMPDIR", options.temporary_folder.c_str(), 1);
        }
        int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out_fd < 0 || err_fd < 0) return 126;
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        // execv wants the program first and a null pointer last: {"a.dxf"} becomes {DXFCOLLAPSE,
        // "a.dxf", nullptr}. The pointers refer to the strings in |args|, which must stay
        // unchanged until the call.
        std::vector<char*> argv{const_cast<char*>(DXFCOLLAPSE)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(DXFCOLLAPSE, argv.data());
        return 127;
      },
      options.unprivileged, &peak_kib);
  // Both files are read before |capture| goes out of scope and deletes them.
  return {status, ReadBytes(out), ReadBytes(err), peak_kib};
}

/// Runs the tool with its standard error on a new terminal and TERM set to |term|; |err| of the
/// result is what the terminal received, read while the tool runs.
inline Result RunOnTerminal(const std::vector<std::string>& args, const char* term) {
  // O_NOCTTY keeps the terminal from becoming the test's controlling terminal; O_CLOEXEC keeps the
  // tool from inheriting this end.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no terminal";
    return {-1, "", ""};
  }
  // ptsname returns a static buffer, hence the copy.
  const std::string slave = ::ptsname(master);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string seen;
  std::atomic<bool> ended = false;
  std::thread reader([&] {
    char buffer[4096];
    for (bool last = false; !last;) {
      // The flag is read before the terminal is drained, not after. Output written just before
      // |ended| became true is therefore still picked up by one more full pass; testing the flag
      // after draining could lose it.
      last = ended;
      // The descriptor does not block, so read returns -1 once nothing is waiting, which ends this
      // pass.
      for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, got);
      if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  int status = RunInChild([&] {
    int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return 126;
    ::dup2(fd, 2);
    ::setenv("TERM", term, 1);
    std::vector<char*> argv{const_cast<char*>(DXFCOLLAPSE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(DXFCOLLAPSE, argv.data());
    return 127;
  });
  ended = true;
  // |seen| belongs to the reader thread until this join; only then may the descriptor be closed
  // and the text returned.
  reader.join();
  ::close(master);
  // Standard output is not redirected here, so |out| stays empty, and |peak_kib| keeps its 0.
  return {status, "", seen};
}

}  // namespace vantrel::testing
