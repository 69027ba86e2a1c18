// Running part of a test as a user without privileges. Permission cases
// mean nothing to root, who may read and write everything: as root the part
// runs in a child process that becomes the user "nobody"; as anyone else it
// runs in a child as that user. A test skips the case (saying why) when the
// child cannot give up root.
#ifndef KIV_TESTS_SUPPORT_UNPRIVILEGED_H
#define KIV_TESTS_SUPPORT_UNPRIVILEGED_H

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

namespace kiv::test {

// The user and group the unprivileged part runs as: "nobody" for root,
// the caller otherwise. Files the part must own are given to them.
inline uid_t unprivilegedUser() { return geteuid() == 0 ? 65534 : geteuid(); }
inline gid_t unprivilegedGroup() { return geteuid() == 0 ? 65534 : getegid(); }

// In a child process: gives up root for good, as `user` and `group`. False,
// with the reason, when that fails or root could come back.
inline bool dropPrivileges(std::string& why, uid_t user = unprivilegedUser(), gid_t group = unprivilegedGroup()) {
  if (geteuid() != 0) return true;
  if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0) {
    why = "cannot become the user " + std::to_string(user) + ": " + std::strerror(errno);
    return false;
  }
  if (setuid(0) == 0) {
    why = "root could be taken back";
    return false;
  }
  return true;
}

struct UnprivilegedRun {
  bool ran = false;      // false: privileges could not be given up
  int status = -1;       // what `body` returned
  std::string message;   // what `body` put in its message, or why it did not run
};

// Runs `body` in a child process, without privileges when `unprivileged`
// (as `user` and `group`, "nobody" by default); `body` returns a status (0
// to 100) and may fill its message. A child that takes longer than
// `seconds` is ended (a read that blocks, for instance).
inline UnprivilegedRun runInChild(const std::function<int(std::string& message)>& body, bool unprivileged,
                                  unsigned seconds = 60, uid_t user = unprivilegedUser(),
                                  gid_t group = unprivilegedGroup()) {
  constexpr int CANNOT_DROP = 111;
  int fds[2];
  UnprivilegedRun r;
  if (pipe(fds) != 0) {
    r.message = "no pipe";
    return r;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(seconds);
    std::string message;
    int status = CANNOT_DROP;
    if (!unprivileged || dropPrivileges(message, user, group)) status = body(message);
    for (size_t at = 0; at < message.size();) {
      const ssize_t n = write(fds[1], message.data() + at, message.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    _exit(status);
  }
  close(fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) r.message.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) {
    r.ran = true;
    r.message += WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? " (the child took too long)"
                                                                      : " (the child ended by a signal)";
    return r;
  }
  r.status = WEXITSTATUS(status);
  r.ran = r.status != CANNOT_DROP;
  return r;
}

inline UnprivilegedRun runUnprivileged(const std::function<int(std::string& message)>& body) {
  return runInChild(body, true);
}

// As root, a second user without privileges besides "nobody": the first
// user id below it that names no account; 0 for anyone else, who cannot
// be two users.
inline uid_t otherUnprivilegedUser() {
  if (geteuid() != 0) return 0;
  for (uid_t id = unprivilegedUser() - 1; id > 1000; --id)
    if (!getpwuid(id)) return id;
  return 0;
}

}  // namespace kiv::test

#endif
