#include "media/shrink.h"

#include <cstring>

namespace {

constexpr int kWhole = 256; // the weights of one result pixel add up to this

} // namespace

// Source pixel i covers [i * to, (i + 1) * to) and result pixel x covers
// [x * from, (x + 1) * from): the weights are the overlaps in 256ths of a result
// pixel, rounded where they begin and end so that each pixel's add up to 256.
AreaShrinker::Spans AreaShrinker::Shares(int from, int to) {
    Spans spans;
    spans.shares.reserve(size_t(from) + size_t(to));
    spans.ends.reserve(size_t(to));
    const qint64 f = from;
    for (qint64 x = 0; x < to; ++x) {
        const qint64 begin = x * f;
        const qint64 end = begin + f;
        int given = 0;
        for (qint64 i = begin / to; i * to < end; ++i) {
            const qint64 reached = qMin(end, (i + 1) * to) - begin;
            const int upTo = int((reached * kWhole + f / 2) / f);
            if (upTo > given)
                spans.shares.push_back({int(i), upTo - given});
            given = upTo;
        }
        spans.ends.push_back(int(spans.shares.size()));
    }
    return spans;
}

AreaShrinker::AreaShrinker(QSize source, QSize target)
    : source_(source), result_(target, QImage::Format_RGB888),
      columns_(Shares(source.width(), target.width())),
      rows_(Shares(source.height(), target.height())), sums_(size_t(source.width()) * 3) {
    for (Share& share : columns_.shares)
        share.index *= 3;
    int most = 0;
    for (size_t x = 0, begin = 0; x < columns_.ends.size(); begin = size_t(columns_.ends[x++]))
        most = qMax(most, columns_.ends[x] - int(begin));
    if (most == 2 || most == 3) {
        // Pixels of fewer shares take their last one again, weighing nothing.
        taps_ = most;
        fixed_.reserve(columns_.ends.size() * size_t(most));
        for (size_t x = 0, begin = 0; x < columns_.ends.size();
             begin = size_t(columns_.ends[x++])) {
            const auto end = size_t(columns_.ends[x]);
            for (size_t s = begin; s < end; ++s)
                fixed_.push_back(columns_.shares[s]);
            for (size_t s = end - begin; s < size_t(most); ++s)
                fixed_.push_back({columns_.shares[end - 1].index, 0});
        }
    }
}

namespace {

// Eight samples at a time as one vector (GCC's and Clang's vector types):
// compilers do not vectorise these loops at -O2 by themselves.
using Bytes8 = uchar __attribute__((vector_size(8)));
using Sums8 = uint16_t __attribute__((vector_size(16)));

Sums8 Widened(const uchar* rgb) {
    Bytes8 bytes;
    std::memcpy(&bytes, rgb, sizeof bytes);
    return __builtin_convertvector(bytes, Sums8);
}

void Weigh(uint16_t* sums, const uchar* rgb, size_t n, uint16_t weight) {
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const Sums8 weighed = Widened(rgb + k) * weight;
        std::memcpy(sums + k, &weighed, sizeof weighed);
    }
    for (; k < n; ++k)
        sums[k] = uint16_t(weight * rgb[k]);
}

void AddWeighed(uint16_t* sums, const uchar* rgb, size_t n, uint16_t weight) {
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        Sums8 sum;
        std::memcpy(&sum, sums + k, sizeof sum);
        sum += Widened(rgb + k) * weight;
        std::memcpy(sums + k, &sum, sizeof sum);
    }
    for (; k < n; ++k)
        sums[k] = uint16_t(sums[k] + weight * rgb[k]);
}

constexpr uint32_t kHalf = kWhole * kWhole / 2;

} // namespace

void AreaShrinker::addRow(const uchar* rgb) {
    const int row = nextRow_++;
    // A row shared by two result rows gives its first share to the first.
    while (nextShare_ < int(rows_.shares.size()) && rows_.shares[size_t(nextShare_)].index == row) {
        const auto weight = uint16_t(rows_.shares[size_t(nextShare_)].weight);
        const int first = resultRow_ == 0 ? 0 : rows_.ends[size_t(resultRow_ - 1)];
        if (nextShare_ == first)
            Weigh(sums_.data(), rgb, sums_.size(), weight);
        else
            AddWeighed(sums_.data(), rgb, sums_.size(), weight);
        if (++nextShare_ == rows_.ends[size_t(resultRow_)])
            finishRow();
    }
}

// Each result pixel of a picture shrunk by less than half takes at most three
// source pixels: a loop of a fixed length for them.
template <int Taps> void AreaShrinker::across(const uint16_t* sums, uchar* out) const {
    const Share* share = fixed_.data();
    const Share* const end = share + fixed_.size();
    for (; share < end; share += Taps, out += 3) {
        uint32_t r = kHalf, g = kHalf, b = kHalf;
        for (int t = 0; t < Taps; ++t) {
            const uint16_t* p = sums + share[t].index;
            const auto w = uint32_t(share[t].weight);
            r += w * p[0];
            g += w * p[1];
            b += w * p[2];
        }
        out[0] = uchar(r >> 16);
        out[1] = uchar(g >> 16);
        out[2] = uchar(b >> 16);
    }
}

void AreaShrinker::finishRow() {
    uchar* out = result_.scanLine(resultRow_++);
    const uint16_t* sums = sums_.data();
    if (taps_ == 2)
        return across<2>(sums, out);
    if (taps_ == 3)
        return across<3>(sums, out);
    const Share* share = columns_.shares.data();
    for (const int end : columns_.ends) {
        const Share* last = columns_.shares.data() + end;
        uint32_t r = kHalf, g = kHalf, b = kHalf;
        for (; share < last; ++share) {
            const uint16_t* p = sums + share->index;
            const auto w = uint32_t(share->weight);
            r += w * p[0];
            g += w * p[1];
            b += w * p[2];
        }
        out[0] = uchar(r >> 16);
        out[1] = uchar(g >> 16);
        out[2] = uchar(b >> 16);
        out += 3;
    }
}

QImage ShrinkByArea(const QImage& rgb888, QSize target) {
    const QImage source = rgb888.convertToFormat(QImage::Format_RGB888);
    AreaShrinker shrinker(source.size(), target);
    for (int y = 0; y < source.height(); ++y)
        shrinker.addRow(source.constScanLine(y));
    return shrinker.result();
}
