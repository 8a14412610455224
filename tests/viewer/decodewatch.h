#pragma once

// Which thread decodes the viewers' pictures, told without a clock. Every JPEG
// the viewers read goes through libjpeg's decompressor; this test program puts
// its own jpeg_CreateDecompress and jpeg_destroy_decompress before the
// library's, which note the decode and then hand over to libjpeg.
//
// While a watch runs, a decode on the window's thread is counted, and a decode
// on another thread does not end before the window's event loop has turned
// since it began. A window that waits for that decode never turns: the decode
// then waits out its patience and is counted as holding the window.
class DecodeWatch {
public:
    // Made on the window's thread; watches until it is destroyed.
    DecodeWatch();
    ~DecodeWatch();
    DecodeWatch(const DecodeWatch&) = delete;
    DecodeWatch& operator=(const DecodeWatch&) = delete;

    // The window's event loop turned: called there, by a timer.
    void turned();

    int onWindowThread() const;
    int beside() const;
    int holdingTheWindow() const;
};
