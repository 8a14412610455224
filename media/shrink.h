#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

// Makes an RGB888 picture smaller by area averaging: each pixel of the result is
// the mean of the source pixels it covers, those it covers in part by the share
// it covers, with weights in 256ths. The source comes row by row, in order, so
// that a decoder's rows are shrunk as they come, without the whole picture in
// memory: the rows are first averaged down into the result's rows, and only
// those are averaged across.
class AreaShrinker {
public:
    // `target` is at most `source` each way, and neither is empty.
    AreaShrinker(QSize source, QSize target);

    // The next source row, source.width() RGB pixels.
    void addRow(const uchar* rgb);
    // The result, once every source row was added.
    QImage result() const { return result_; }

private:
    // A share of a source pixel or row in one of the result's: the source
    // index and its weight.
    struct Share {
        int index;
        int weight;
    };
    // The shares of every result pixel in turn; ends[x] is where pixel x's end.
    struct Spans {
        std::vector<Share> shares;
        std::vector<int> ends;
    };
    static Spans Shares(int from, int to);
    void finishRow();
    template <int Taps> void across(const uint16_t* sums, uchar* out) const;

    QSize source_;
    QImage result_;
    Spans columns_; // the shares' indexes are offsets in a row: 3 per pixel
    Spans rows_;
    int taps_ = 0;               // 2 or 3: the most shares a result pixel has, in fixed_
    std::vector<Share> fixed_;   // then `taps_` shares per pixel
    std::vector<uint16_t> sums_; // the current result row, averaged down
    int nextRow_ = 0;            // the source row addRow takes next
    int nextShare_ = 0;
    int resultRow_ = 0;
};

// The whole picture shrunk to `target` (at most its size each way) the same way.
QImage ShrinkByArea(const QImage& rgb888, QSize target);
