// Preloaded into the program being measured (LD_PRELOAD): at the first buffer swap of any
// window, the first frame a window presents, it writes how long the process had been
// running since its exec and its peak resident memory so far, then ends the process.
// The same library, loaded the same way, measures every program it is compared with.
//
//   LUMIVEX_FIRST_FRAME_T0   CLOCK_MONOTONIC nanoseconds just before the exec
//                            (startup_launch sets it)
//   LUMIVEX_FIRST_FRAME_OUT  the file the line "<nanoseconds> <peak kB>" goes to
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::atomic<bool> reported{false};

long peakKilobytes()
{
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[8192];
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0)
        return -1;
    text[length] = '\0';
    const char* line = std::strstr(text, "VmHWM:");
    return line ? std::strtol(line + 6, nullptr, 10) : -1;
}

void reportFirstFrame()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (reported.exchange(true))
        return;
    const long long nowNs = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    const char* t0 = std::getenv("LUMIVEX_FIRST_FRAME_T0");
    const char* out = std::getenv("LUMIVEX_FIRST_FRAME_OUT");
    const long long elapsed = t0 ? nowNs - std::strtoll(t0, nullptr, 10) : -1;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%lld %ld\n", elapsed, peakKilobytes());
    const int fd = out ? open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : 2;
    if (fd >= 0 && length > 0)
        (void)!write(fd, line, static_cast<size_t>(length));
    if (out && fd >= 0)
        close(fd);
    // The measurement ends here: nothing after the first frame is looked at.
    _exit(0);
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

// GLX (Qt's xcb platform on an X display).
void glXSwapBuffers(void* display, unsigned long drawable)
{
    using Swap = void (*)(void*, unsigned long);
    static const Swap real = next<Swap>("glXSwapBuffers");
    if (real)
        real(display, drawable);
    reportFirstFrame();
}

// EGL (Wayland, or xcb with QT_XCB_GL_INTEGRATION=xcb_egl).
unsigned int eglSwapBuffers(void* display, void* surface)
{
    using Swap = unsigned int (*)(void*, void*);
    static const Swap real = next<Swap>("eglSwapBuffers");
    const unsigned int result = real ? real(display, surface) : 0;
    reportFirstFrame();
    return result;
}

} // extern "C"
