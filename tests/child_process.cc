/*
 * Runs a function in a forked child and brings its text back through a pipe, so that a body which
 * calls DropRoot changes the child's user and not the caller's.
 */
#include "tests/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tillbok {

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

std::string InChild(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string result;
    try {
      result = body();
    } catch (...) {
      result = "<exception in the child>";
    }
    (void)!::write(pipe_ends[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string result;
  char chunk[256];
  // Read to the end before waitpid: a child blocked on a full pipe would not exit.
  for (ssize_t n; (n = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) result.append(chunk, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child did not exit>";
  return result;
}

bool DropRoot() {
  if (::geteuid() != 0) return true;
  // The groups go first, because after setuid the process may no longer change them.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

}  // namespace tillbok
