/*
 * Counts where JPEG decodes run by putting its own jpeg_CreateDecompress and
 * jpeg_destroy_decompress before libjpeg's and passing each call on through dlsym(RTLD_NEXT). All
 * state lives in one Watched behind a mutex. A DecodeWatch resets it and records its thread as the
 * window's. turned() counts event-loop turns. A decode begun on another thread blocks in its
 * destroy call until a turn after its start or until the patience runs out.
 */
#include "viewer/decodewatch.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <thread>

#include <jpeglib.h>

namespace {

// Long enough for any machine to turn an event loop that is free to turn.
constexpr std::chrono::seconds kPatience{15};

struct Watched {
    std::mutex mutex;
    std::condition_variable turn;
    bool watching = false;
    std::thread::id window;
    // Bumped by turned(); a blocked decode compares it with the value saved in begun.
    unsigned long turns = 0;
    // The decodes beside the window under way, with the turns seen when each began.
    std::map<const void*, unsigned long> begun;
    int onWindowThread = 0;
    int beside = 0;
    int holding = 0;
};

// A function-local static, so the interposed functions can use it before any watch exists.
Watched& watched() {
    static Watched w;
    return w;
}

void Began(const void* decoder) {
    Watched& w = watched();
    const std::lock_guard lock(w.mutex);
    if (!w.watching)
        return;
    // Window-thread decodes are counted but not recorded in begun, so their destroy never waits;
    // waiting there would stop the loop it waits for.
    if (std::this_thread::get_id() == w.window) {
        ++w.onWindowThread;
        return;
    }
    ++w.beside;
    w.begun[decoder] = w.turns;
}

void Ending(const void* decoder) {
    Watched& w = watched();
    std::unique_lock lock(w.mutex);
    const auto found = w.begun.find(decoder);
    if (found == w.begun.end())
        return;
    const unsigned long start = found->second;
    w.begun.erase(found);
    // Releases the lock while waiting. For example, a decode begun at turn 5 resumes once turns
    // reaches 6; false means the patience ran out.
    const bool turned =
        w.turn.wait_for(lock, kPatience, [&] { return !w.watching || w.turns > start; });
    if (!turned)
        ++w.holding;
}

// libjpeg's own function of that name.
template <class Function> Function Next(const char* name) {
    // Finds the next definition after this program's, which is libjpeg's only when libjpeg is a
    // shared library.
    void* next = ::dlsym(RTLD_NEXT, name);
    if (!next) {
        std::fprintf(stderr, "no %s in a shared libjpeg\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(next);
}

} // namespace

extern "C" void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t structsize) {
    static const auto next = Next<void (*)(j_decompress_ptr, int, size_t)>("jpeg_CreateDecompress");
    Began(cinfo);
    next(cinfo, version, structsize);
}

extern "C" void jpeg_destroy_decompress(j_decompress_ptr cinfo) {
    static const auto next = Next<void (*)(j_decompress_ptr)>("jpeg_destroy_decompress");
    Ending(cinfo);
    next(cinfo);
}

DecodeWatch::DecodeWatch() {
    Watched& w = watched();
    const std::lock_guard lock(w.mutex);
    w.watching = true;
    w.window = std::this_thread::get_id();
    w.turns = 0;
    w.begun.clear();
    w.onWindowThread = w.beside = w.holding = 0;
}

DecodeWatch::~DecodeWatch() {
    Watched& w = watched();
    {
        const std::lock_guard lock(w.mutex);
        // Makes every waiting predicate true, and notify_all wakes those decodes so they finish.
        w.watching = false;
        w.begun.clear();
    }
    w.turn.notify_all();
}

void DecodeWatch::turned() {
    Watched& w = watched();
    {
        const std::lock_guard lock(w.mutex);
        ++w.turns;
    }
    w.turn.notify_all();
}

int DecodeWatch::onWindowThread() const {
    const std::lock_guard lock(watched().mutex);
    return watched().onWindowThread;
}

int DecodeWatch::beside() const {
    const std::lock_guard lock(watched().mutex);
    return watched().beside;
}

int DecodeWatch::holdingTheWindow() const {
    const std::lock_guard lock(watched().mutex);
    return watched().holding;
}
