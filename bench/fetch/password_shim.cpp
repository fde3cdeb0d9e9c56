// Loaded into the benchmark's own sshd only (LD_PRELOAD): the shadow entry of
// the user named in GLACELOG_BENCH_USER carries the hash of
// GLACELOG_BENCH_PASSWORD, so sshd's ordinary password login (UsePAM no)
// accepts the download's password without any account of the machine being
// touched. Every other user is looked up as usual.
#include <crypt.h>
#include <dlfcn.h>
#include <shadow.h>
#include <cstdlib>
#include <cstring>

extern "C" struct spwd *getspnam(const char *name)
{
    const char *user = getenv("GLACELOG_BENCH_USER");
    const char *password = getenv("GLACELOG_BENCH_PASSWORD");
    if (user && password && name && strcmp(name, user) == 0) {
        static struct spwd sp;
        static char hash[256];
        const char *h = crypt(password, "$6$glacelogbench$");
        if (!h) return NULL;
        strncpy(hash, h, sizeof hash - 1);
        memset(&sp, 0, sizeof sp);
        sp.sp_namp = const_cast<char *>(name);
        sp.sp_pwdp = hash;
        sp.sp_lstchg = -1; // no password ageing: never "must change"
        sp.sp_min = sp.sp_max = sp.sp_warn = sp.sp_inact = sp.sp_expire = -1;
        sp.sp_flag = ~0UL;
        return &sp;
    }
    struct spwd *(*next)(const char *) = reinterpret_cast<struct spwd *(*)(const char *)>(dlsym(RTLD_NEXT, "getspnam"));
    return next ? next(name) : NULL;
}
