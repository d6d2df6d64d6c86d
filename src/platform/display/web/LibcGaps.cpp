// What Emscripten's C library declares but does not have. The page starts no
// programs (web addresses go to WebDisplay::OpenAddress) and its threads carry
// no names.
#include <errno.h>
#include <pthread.h>
#include <spawn.h>

extern "C" {

int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                 char* const[])
{
    return ENOSYS;
}

int pthread_setname_np(pthread_t, const char*)
{
    return 0;
}

}  // extern "C"
