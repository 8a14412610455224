// Runs one thumbnail job in its own process, so that it can be timed beside
// other programs and its peak memory read by /usr/bin/time.
#include "benchsupport.h"
#include "media/picture.h"
#include "store/error.h"

#include <QString>
#include <cstdio>
#include <cstring>

// Prints the accepted command forms to standard error and returns 2, the status main passes on for
// an unknown mode or a wrong argument count.
static int Usage() {
    std::fputs("usage: thumbnail_cli make-photo OUT [progressive]\n"
               "       thumbnail_cli fast|full|memory SRC DST\n"
               "       thumbnail_cli floor SRC\n"
               "       thumbnail_cli idle\n",
               stderr);
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const char* mode = argv[1];
    const QString a = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString b = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    try {
        // Each mode needs an exact count: fast, full and memory take SRC and DST (argc 4), floor
        // only SRC (argc 3); make-photo takes OUT and turns progressive on only when a third word
        // is exactly "progressive". idle matches no job and falls through to return 0, so it runs
        // only the process itself.
        if (!std::strcmp(mode, "make-photo") && argc >= 3)
            WriteBenchPhoto(a, argc > 3 && !std::strcmp(argv[3], "progressive"));
        else if (!std::strcmp(mode, "fast") && argc == 4)
            MakeThumbnail(a, b);
        else if (!std::strcmp(mode, "full") && argc == 4)
            FullDecodeThumbnail(a, b);
        else if (!std::strcmp(mode, "memory") && argc == 4)
            InMemoryThumbnail(a, b);
        else if (!std::strcmp(mode, "floor") && argc == 3)
            HuffmanFloor(a);
        else if (std::strcmp(mode, "idle") != 0)
            return Usage();
    } catch (const AppError& e) {
        // An AppError from any job exits with 1, which keeps it apart from the usage status 2.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
