// Preloaded into a program under measurement: notes the moment and the
// process's CPU time of every flush of a window's pixels to the X server
// (the calls Qt's XCB backing store makes), one line each, in the file named
// by BENCH_PAINT_LOG. The first line is the first paint.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

typedef struct
{
    unsigned int sequence;
} cookie_t;

static int log_fd = -2;

static void note(void)
{
    if (log_fd == -2) {
        const char *path = getenv("BENCH_PAINT_LOG");
        log_fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (log_fd < 0)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const long long cpu_us = (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL
                             + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    char line[64];
    const int n =
        snprintf(line, sizeof line, "%lld %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, cpu_us);
    if (write(log_fd, line, (size_t)n) != n)
        log_fd = -1;
}

// The XCB libraries come with Qt's platform plugin, opened with dlopen, so
// the real function is looked up in its own library.
static void *find(const char *library, const char *name)
{
    void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    return handle ? dlsym(handle, name) : NULL;
}

#define FORWARD(library, name, ...)                                                                                    \
    static cookie_t (*real)() = 0;                                                                                     \
    if (!real)                                                                                                         \
        real = (cookie_t(*)())find(library, name);                                                                     \
    cookie_t result = real(__VA_ARGS__);                                                                               \
    note();                                                                                                            \
    return result;

// The argument lists are passed through untouched; only their number and
// width matter to the calling convention, and every one is a word or less.
cookie_t xcb_shm_put_image(void *c, uint32_t d, uint32_t gc, uint16_t tw, uint16_t th, uint16_t sx, uint16_t sy,
                           uint16_t sw, uint16_t sh, int16_t dx, int16_t dy, uint8_t depth, uint8_t format,
                           uint8_t send_event, uint32_t shmseg,
                           uint32_t offset){FORWARD("libxcb-shm.so.0", "xcb_shm_put_image", c, d, gc, tw, th, sx, sy,
                                                    sw, sh, dx, dy, depth, format, send_event, shmseg, offset)}

cookie_t xcb_copy_area(void *c, uint32_t src, uint32_t dst, uint32_t gc, int16_t sx, int16_t sy, int16_t dx, int16_t dy,
                       uint16_t w,
                       uint16_t h){FORWARD("libxcb.so.1", "xcb_copy_area", c, src, dst, gc, sx, sy, dx, dy, w, h)}

cookie_t xcb_put_image(void *c, uint8_t format, uint32_t d, uint32_t gc, uint16_t w, uint16_t h, int16_t dx, int16_t dy,
                       uint8_t pad, uint8_t depth, uint32_t len, const uint8_t *data)
{
    FORWARD("libxcb.so.1", "xcb_put_image", c, format, d, gc, w, h, dx, dy, pad, depth, len, data)
}
