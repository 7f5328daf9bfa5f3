/* Preloaded into the viewer by first_frame.sh: writes, once each, the times
 * (ms after FIRST_FRAME_T0_NS, the wall clock the script read just before it
 * started the viewer) of the milestones of its start on any Qt platform:
 *   app       the QApplication made (the platform connected)
 *   create    the first native window made
 *   frame     the first flush of a window's backing store: its first frame
 * to the file FIRST_FRAME_LOG. The calls go on to Qt unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double since_t0(void)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char *t0 = getenv("FIRST_FRAME_T0_NS");
    const double start = t0 ? strtod(t0, NULL) : 0;
    return ((double)now.tv_sec * 1e9 + now.tv_nsec - start) / 1e6;
}

static void note(const char *what, double ms)
{
    const char *path = getenv("FIRST_FRAME_LOG");
    FILE *log = path ? fopen(path, "a") : NULL;
    if (!log)
        return;
    fprintf(log, "%s %.1f\n", what, ms);
    fclose(log);
}

static void *real(const char *name)
{
    void *f = dlvsym(RTLD_NEXT, name, "Qt_6");
    return f ? f : dlsym(RTLD_NEXT, name);
}

/* QApplication::QApplication(int&, char**, int) */
void app_ctor(void *self, int *argc, char **argv, int flags) __asm__("_ZN12QApplicationC1ERiPPci");
void app_ctor(void *self, int *argc, char **argv, int flags)
{
    static void (*next)(void *, int *, char **, int);
    if (!next)
        next = (void (*)(void *, int *, char **, int))real("_ZN12QApplicationC1ERiPPci");
    next(self, argc, argv, flags);
    note("app", since_t0());
}

/* QWindow::create() */
void window_create(void *self) __asm__("_ZN7QWindow6createEv");
void window_create(void *self)
{
    static void (*next)(void *);
    static int seen;
    if (!next)
        next = (void (*)(void *))real("_ZN7QWindow6createEv");
    if (!seen++)
        note("create", since_t0());
    next(self);
}

/* QBackingStore::flush(const QRegion&, QWindow*, const QPoint&) */
void store_flush(void *self, const void *region, void *window, const void *offset)
    __asm__("_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint");
void store_flush(void *self, const void *region, void *window, const void *offset)
{
    static void (*next)(void *, const void *, void *, const void *);
    static int seen;
    if (!next)
        next = (void (*)(void *, const void *, void *, const void *))real(
            "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint");
    next(self, region, window, offset);
    if (!seen++)
        note("frame", since_t0());
}
