// A preloaded library that makes the file system misbehave on request, so that tests can watch
// how the program copes with a full disk, failing reads and files that change under it.
//
// VANTREL_FAULTS holds directives separated by commas:
//   no-tmpfile               the file system has no unnamed files (O_TMPFILE fails)
//   write-enospc-after=N     writes to the new output fail with ENOSPC once N bytes are in
//   short-writes             each write to the new output moves at most half of what is asked
//   read-eio-after=N         reads from an input file fail with EIO once N bytes are read
//   short-reads              each read from an input file delivers at most half
//   slow-reads=MS            each read from an input file first waits MS milliseconds, as from a
//                            slow disk or network share
//   remove-before-open=PATH  the first open of PATH for reading finds it removed
//   truncate-before-open=PATH:N  ... finds it cut to N bytes
//   truncate-at-read=PATH:N  PATH is cut to N bytes just before it is first read (it shrinks
//                            after its size was taken)
//   create-before-link=PATH  just before the new output is given its name, another program
//                            creates PATH
//   barrier-before-link=DIR:N  before giving the output its name, wait until N processes have
//                            arrived at the same point (each leaves a file in DIR)
//   no-empty-path-link       linkat(AT_EMPTY_PATH) fails with ENOENT, as it does for users
//                            without CAP_DAC_READ_SEARCH on kernels before 6.10
//   no-renameat2             renameat2 fails with EINVAL, as on file systems without
//                            RENAME_NOREPLACE
//
// vantrel_fault_count(DIRECTIVE) tells a test in the same process how often a directive has
// made a call fail, so that it can see the fault was met.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

struct Faults {
  bool no_tmpfile = false;
  long long write_enospc_after = -1;
  bool short_writes = false;
  long long read_eio_after = -1;
  bool short_reads = false;
  long long slow_reads_ms = 0;
  std::string remove_before_open;
  std::string truncate_before_open;
  long long truncate_to = 0;
  std::string truncate_at_read;
  long long truncate_at_read_to = 0;
  std::string create_before_link;
  std::string barrier_dir;
  int barrier_count = 0;
  bool no_empty_path_link = false;
  bool no_renameat2 = false;
};

Faults Parse(const std::string& all) {
  Faults f;
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t comma = all.find(',', at);
    std::string item = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? all.size() : comma + 1;
    std::size_t eq = item.find('=');
    std::string key = item.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    std::size_t colon = value.rfind(':');
    if (key == "no-tmpfile") f.no_tmpfile = true;
    if (key == "write-enospc-after") f.write_enospc_after = std::atoll(value.c_str());
    if (key == "short-writes") f.short_writes = true;
    if (key == "read-eio-after") f.read_eio_after = std::atoll(value.c_str());
    if (key == "short-reads") f.short_reads = true;
    if (key == "slow-reads") f.slow_reads_ms = std::atoll(value.c_str());
    if (key == "remove-before-open") f.remove_before_open = value;
    if (key == "truncate-before-open") {
      f.truncate_before_open = value.substr(0, colon);
      f.truncate_to = std::atoll(value.substr(colon + 1).c_str());
    }
    if (key == "truncate-at-read") {
      f.truncate_at_read = value.substr(0, colon);
      f.truncate_at_read_to = std::atoll(value.substr(colon + 1).c_str());
    }
    if (key == "create-before-link") f.create_before_link = value;
    if (key == "no-empty-path-link") f.no_empty_path_link = true;
    if (key == "no-renameat2") f.no_renameat2 = true;
    if (key == "barrier-before-link") {
      f.barrier_dir = value.substr(0, colon);
      f.barrier_count = std::atoi(value.substr(colon + 1).c_str());
    }
  }
  return f;
}

long long written = 0;
long long read_so_far = 0;
int empty_path_links_failed = 0;
int renameat2_failed = 0;

// The directives are read again whenever VANTREL_FAULTS changes, so that one test process can
// try one fault after another; a change starts the byte counts afresh.
Faults& Config() {
  static Faults faults;
  static std::string last;
  const char* env = std::getenv("VANTREL_FAULTS");
  std::string now = env ? env : "";
  if (now != last) {
    last = now;
    faults = Parse(now);
    written = 0;
    read_so_far = 0;
  }
  return faults;
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// Descriptors the faults apply to: inputs opened for reading and new outputs.
constexpr int kMaxFd = 4096;
enum Kind : char { kUnknown = 0, kOther, kInput, kOutput };
Kind kinds[kMaxFd];
bool truncate_on_read[kMaxFd];

void BeforeOpen(const char* path, int flags) {
  Faults& f = Config();
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_DIRECTORY)) return;
  if (!f.remove_before_open.empty() && f.remove_before_open == path) {
    ::unlink(path);
    f.remove_before_open.clear();
  }
  if (!f.truncate_before_open.empty() && f.truncate_before_open == path) {
    ::truncate(path, f.truncate_to);
    f.truncate_before_open.clear();
  }
}

int AfterOpen(const char* path, int fd, int flags) {
  if (fd < 0 || fd >= kMaxFd) return fd;
  truncate_on_read[fd] = !Config().truncate_at_read.empty() && Config().truncate_at_read == path;
  struct stat st;
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    kinds[fd] = kOutput;
  } else if (regular && (flags & O_ACCMODE) == O_RDONLY) {
    kinds[fd] = kInput;
  } else {
    kinds[fd] = kOther;
  }
  return fd;
}

void BeforeLink(const char* new_path) {
  Faults& f = Config();
  if (f.barrier_count > 0) {
    std::string mine = f.barrier_dir + "/arrived-" + std::to_string(::getpid());
    int fd = ::creat(mine.c_str(), 0644);
    if (fd >= 0) ::close(fd);
    for (int waited = 0; waited < 20000; ++waited) {
      int arrived = 0;
      if (DIR* dir = ::opendir(f.barrier_dir.c_str())) {
        while (dirent* entry = ::readdir(dir))
          arrived += std::strncmp(entry->d_name, "arrived-", 8) == 0;
        ::closedir(dir);
      }
      if (arrived >= f.barrier_count) break;
      ::usleep(1000);
    }
  }
  if (!f.create_before_link.empty() && f.create_before_link == new_path) {
    int fd = ::open(new_path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      static const char kIntruder[] = "written by another program\n";
      if (::write(fd, kIntruder, sizeof kIntruder - 1) < 0) std::perror("fault_shim");
      ::close(fd);
    }
  }
}

// A new output made through a hidden temporary file is opened where this library cannot see it;
// it is recognised by its name at its first write.
Kind KindForWrite(int fd) {
  if (kinds[fd] != kUnknown) return kinds[fd];
  char link[64];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = ::readlink(link, path, sizeof path - 1);
  path[length > 0 ? length : 0] = '\0';
  kinds[fd] = std::strstr(path, "/.vantrel-") ? kOutput : kOther;
  return kinds[fd];
}

int OpenWith(const char* name, const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(args, mode_t);
  if ((flags & O_TMPFILE) == O_TMPFILE && Config().no_tmpfile) {
    errno = EOPNOTSUPP;
    return -1;
  }
  BeforeOpen(path, flags);
  auto real = Next<int (*)(const char*, int, ...)>(name);
  return AfterOpen(path, real(path, flags, mode), flags);
}

// A read from an input file, with the faults that apply to it; |real| reads n bytes.
template <typename Read>
ssize_t InputRead(int fd, size_t size, Read real) {
  if (fd < 0 || fd >= kMaxFd || kinds[fd] != kInput || size == 0) return real(size);
  Faults& f = Config();
  if (truncate_on_read[fd]) {
    truncate_on_read[fd] = false;
    ::truncate(f.truncate_at_read.c_str(), f.truncate_at_read_to);
    f.truncate_at_read.clear();
  }
  if (f.short_reads && size > 1) size /= 2;
  if (f.slow_reads_ms > 0) {
    struct timespec pause = {static_cast<time_t>(f.slow_reads_ms / 1000),
                             static_cast<long>(f.slow_reads_ms % 1000 * 1000000)};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
  if (f.read_eio_after >= 0) {
    long long room = f.read_eio_after - read_so_far;
    if (room <= 0) {
      errno = EIO;
      return -1;
    }
    if (static_cast<long long>(size) > room) size = static_cast<size_t>(room);
  }
  ssize_t done = real(size);
  if (done > 0) read_so_far += done;
  return done;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = OpenWith("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = OpenWith("open64", path, flags, args);
  va_end(args);
  return fd;
}

int close(int fd) {
  if (fd >= 0 && fd < kMaxFd) kinds[fd] = kUnknown;
  return Next<int (*)(int)>("close")(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
  auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd < 0 || fd >= kMaxFd || size == 0 || KindForWrite(fd) != kOutput) {
    return real(fd, data, size);
  }
  Faults& f = Config();
  if (f.short_writes && size > 1) size /= 2;
  if (f.write_enospc_after >= 0) {
    long long room = f.write_enospc_after - written;
    if (room <= 0) {
      errno = ENOSPC;
      return -1;
    }
    if (static_cast<long long>(size) > room) size = static_cast<size_t>(room);
  }
  ssize_t done = real(fd, data, size);
  if (done > 0) written += done;
  return done;
}

ssize_t read(int fd, void* data, size_t size) {
  auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  return InputRead(fd, size, [&](size_t n) { return real(fd, data, n); });
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return InputRead(fd, size, [&](size_t n) { return real(fd, data, n, offset); });
}

ssize_t pread64(int fd, void* data, size_t size, off64_t offset) {
  auto real = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  return InputRead(fd, size, [&](size_t n) { return real(fd, data, n, offset); });
}

int vantrel_fault_count(const char* directive) {
  std::string name = directive;
  if (name == "no-empty-path-link") return empty_path_links_failed;
  if (name == "no-renameat2") return renameat2_failed;
  return -1;
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
  BeforeLink(newpath);
  if ((flags & AT_EMPTY_PATH) && Config().no_empty_path_link) {
    ++empty_path_links_failed;
    errno = ENOENT;
    return -1;
  }
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(olddirfd, oldpath,
                                                                          newdirfd, newpath, flags);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
              unsigned int flags) {
  BeforeLink(newpath);
  if (Config().no_renameat2) {
    ++renameat2_failed;
    errno = EINVAL;
    return -1;
  }
  return Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(
      olddirfd, oldpath, newdirfd, newpath, flags);
}

}  // extern "C"
