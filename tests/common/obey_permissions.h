// Makes the calling process obey file permissions even when the tests run as root: root's
// capabilities would open a write-protected file for writing, or create files in a read-only
// folder, and hide the very faults a test looks for. Meant for a forked child (a test's own
// process keeps its rights); also holds across exec.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace k27test {

inline bool obeyFilePermissions() {
    constexpr int kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : kOverrides) {
        // Gone from the bounding set too, so that a program this process runs lacks them.
        (void)prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
        data[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// Runs `body` (returning true when it found nothing wrong) in a forked child that obeys file
// permissions; true when the child ran it and it returned true. The child's findings are
// printed by the child.
template <typename Body> bool inChildObeyingPermissions(Body&& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(obeyFilePermissions() && body() ? 0 : 1);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace k27test
