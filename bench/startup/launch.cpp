// startup_launch PROGRAM [ARGUMENT...]: notes the time, then becomes PROGRAM (exec, no
// fork), so the time the first-frame probe reports runs from the exec itself: the dynamic
// loader, relocation and everything the program does before its first frame.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string t0 = std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    setenv("LUMIVEX_FIRST_FRAME_T0", t0.c_str(), 1);
    execv(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
