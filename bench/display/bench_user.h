#pragma once

// The measured programs run as a player's do, under an account of their own
// and not as root: Xlib, for one, keeps a compiled compose table for a user but
// never for root. The runners name the account in RUXEL_BENCH_USER when they
// are started as root; the child takes its identity between fork and exec.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

struct BenchUser {
    bool set = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Looked up before any fork: getpwnam is no call for a forked child.
inline BenchUser ReadBenchUser()
{
    BenchUser user;
    const char* name = std::getenv("RUXEL_BENCH_USER");
    if (name == nullptr || name[0] == '\0')
        return user;
    if (const passwd* entry = getpwnam(name); entry != nullptr) {
        user.set = true;
        user.uid = entry->pw_uid;
        user.gid = entry->pw_gid;
    }
    return user;
}

// In the child: false when the identity could not be taken, and the child
// must not run the program as root instead.
inline bool BecomeBenchUser(const BenchUser& user)
{
    if (!user.set)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}
