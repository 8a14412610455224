#include "media/jpegcodec.h"

#include "media/exif.h"
#include "media/readproblem.h"
#include "store/error.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

// libjpeg reports fatal errors through error_exit, which must not return. We
// longjmp back into the C++ function that made the call and throw from there;
// exceptions never unwind through libjpeg's C frames. The functions that call
// setjmp create no objects with destructors after it, so the jump skips none.

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    bool sourceEnded = false;  // the source ran out of bytes and handed libjpeg an end marker
    bool dataEnded = false;    // the entropy-coded data ran out before the picture did
    bool damaged = false;      // libjpeg filled in missing or corrupt data
    JDIMENSION endIMCURow = 0; // the row of MCUs being decoded when it did
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings stay silent; libjpeg has already filled in what was missing. The two
// that say the data has ended are noted: decoding on would only turn zeros into
// rows, for as long as the header's size asks.
void OnMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0) {
        ++err->pub.num_warnings;
        // Stray bytes between markers are common in sound files; these are not.
        const int code = err->pub.msg_code;
        if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC ||
            code == JWRN_NOT_SEQUENTIAL)
            err->damaged = true;
        if (code == JWRN_JPEG_EOF)
            err->sourceEnded = true;
        if (!err->dataEnded && cinfo->is_decompressor &&
            (err->pub.msg_code == JWRN_JPEG_EOF || err->pub.msg_code == JWRN_HIT_MARKER)) {
            err->dataEnded = true;
            err->endIMCURow = reinterpret_cast<j_decompress_ptr>(cinfo)->input_iMCU_row;
        }
    }
}

void InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void ReadFailure(const QString& name, const QString& why) {
    throw AppError(PictureReadLead(name) + why);
}

[[noreturn]] void WriteFailure(const QString& name, const QString& why) {
    throw AppError(QStringLiteral("无法写入图片文件\"%1\": %2").arg(Native(name), why));
}

// What libjpeg's fatal error says of the file. Any error after the data had
// run out (libjpeg got a fake end marker) means the file was cut short.
ReadCause CauseOf(const ErrorManager& err) {
    const int code = err.pub.msg_code;
    if (code == JERR_NO_SOI)
        return ReadCause::WrongKind;
    if (err.sourceEnded)
        return ReadCause::CutShort;
    switch (code) {
    case JERR_SOF_UNSUPPORTED: // lossless and hierarchical processes
    case JERR_BAD_PRECISION:   // 12 or 16 bits a sample
    case JERR_ARITH_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_NOTIMPL:
    case JERR_CCIR601_NOTIMPL:
    case JERR_FRACT_SAMPLE_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL: // colour spaces with no way to RGB
    case JERR_EMPTY_IMAGE:        // the height given only after the data
        return ReadCause::Unsupported;
    default:
        return ReadCause::Damaged;
    }
}

constexpr qint64 kStreamBuffer = 256 * 1024;

// What a picture may cost, so that no file can take the machine. libjpeg keeps
// the whole coefficient buffer of a progressive picture in memory: a
// 100-megapixel photo needs 300 MB of it with the usual halved colour, 400 MB
// with colour halved across only.
constexpr long kMaxDecoderMemory = 400L * 1024 * 1024;
// Every entropy-coded 8 x 8 block costs at least a bit of Huffman data, so a
// real file holds far more than a byte per 1024 pixels; arithmetic coding can
// code a plain block in almost nothing, and real photos coded that way still
// hold more than a byte per 64 pixels. A header that declares more is refused
// before any decoding: its data would run out anyway.
constexpr qint64 kPixelsPerByte = 1024;
constexpr qint64 kArithmeticPixelsPerByte = 64;
// Blocks cost time even when they hold nothing: this many decode within the
// time a preview may take (a 100-megapixel photo has 2.3 to 4.7 million).
constexpr qint64 kMaxBlocks = 16'000'000;
constexpr qint64 kMaxArithmeticBlocks = 4'000'000;
// A progressive scan passes over every block of its components even when it
// holds no data at all, and ten bytes make a scan: a small file could ask for
// hours. libjpeg's own progression writes 6 scans for a grey picture and 10 for
// a colour one, and encoders that search for a smaller file rarely pass a few
// dozen; 256 leaves room ten times over. All scans together may pass over four
// times the blocks the reader decodes in time: twenty passes over the largest
// picture whose coefficients fit in memory, and still well under a second.
constexpr int kMaxScans = 256;
constexpr qint64 kMaxScanBlocks = 4 * kMaxBlocks;
constexpr qint64 kMaxArithmeticScanBlocks = 4 * kMaxArithmeticBlocks;
// The scans are counted from the file's markers before decoding starts, over at
// most this much of it; the decoder counts them again as it meets them.
constexpr qint64 kScanTallyBytes = 64 * 1024 * 1024;

QString SizeText(const jpeg_decompress_struct& cinfo) {
    return QStringLiteral("%1×%2").arg(cinfo.image_width).arg(cinfo.image_height);
}

qint64 ComponentBlocks(const jpeg_component_info& comp) {
    return qint64(comp.width_in_blocks) * comp.height_in_blocks;
}

// Why a picture's scans are refused; None while they are within bounds.
enum class ScanRefusal { None, TooMany, TooMuchWork };

struct ScanTally {
    int scans = 0;
    qint64 blocks = 0; // blocks passed over by all scans together

    ScanRefusal add(qint64 scanBlocks, bool arithmetic) {
        ++scans;
        blocks += scanBlocks;
        if (scans > kMaxScans)
            return ScanRefusal::TooMany;
        if (blocks > (arithmetic ? kMaxArithmeticScanBlocks : kMaxScanBlocks))
            return ScanRefusal::TooMuchWork;
        return ScanRefusal::None;
    }
};

// Walks the markers that follow the first scan's header as libjpeg will meet
// them: entropy-coded data up to the next marker (a 0xFF byte followed by
// neither a stuffed zero nor a restart marker), segments stepped over by their
// length. Counts the scans after the first and the blocks they pass over; stops
// at the end of the picture, at the end of the bytes or as soon as it refuses.
ScanRefusal TallyLaterScans(const jpeg_decompress_struct& c, ScanTally& tally, const uchar* p,
                            const uchar* end) {
    for (;;) {
        p = static_cast<const uchar*>(std::memchr(p, 0xFF, size_t(end - p)));
        if (!p)
            return ScanRefusal::None;
        while (p < end && *p == 0xFF)
            ++p;
        if (p >= end)
            return ScanRefusal::None;
        const uchar marker = *p++;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == JPEG_EOI || marker == 0xD8 || end - p < 2)
            return ScanRefusal::None;
        const int length = (p[0] << 8) | p[1];
        if (marker == 0xDA && length >= 3 && end - p >= length) {
            qint64 blocks = 0;
            const int count = p[2];
            for (int i = 0; i < count && 3 + 2 * i < length; ++i)
                for (int k = 0; k < c.num_components; ++k)
                    if (c.comp_info[k].component_id == p[3 + 2 * i])
                        blocks += ComponentBlocks(c.comp_info[k]);
            const ScanRefusal refusal = tally.add(blocks, c.arith_code);
            if (refusal != ScanRefusal::None)
                return refusal;
        }
        if (end - p < length)
            return ScanRefusal::None;
        p += length;
    }
}

// The blocks the scan being read passes over.
qint64 CurrentScanBlocks(const jpeg_decompress_struct& c) {
    qint64 blocks = 0;
    for (int i = 0; i < c.comps_in_scan; ++i)
        blocks += ComponentBlocks(*c.cur_comp_info[i]);
    return blocks;
}

} // namespace

void CmykToRgb(const uchar* cmyk, uchar* rgb, int pixels, bool adobeInverted) {
    if (adobeInverted) {
        for (int i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
            const unsigned k = cmyk[3];
            rgb[0] = uchar(cmyk[0] * k / 255);
            rgb[1] = uchar(cmyk[1] * k / 255);
            rgb[2] = uchar(cmyk[2] * k / 255);
        }
    } else {
        for (int i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
            const unsigned k = 255u - cmyk[3];
            rgb[0] = uchar((255u - cmyk[0]) * k / 255);
            rgb[1] = uchar((255u - cmyk[1]) * k / 255);
            rgb[2] = uchar((255u - cmyk[2]) * k / 255);
        }
    }
}

struct JpegReader::State {
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    QString name;
    QByteArray bytes; // memory input, kept alive while libjpeg reads it
    QFile file;       // streamed input
    jpeg_source_mgr fileSource{};
    std::unique_ptr<JOCTET[]> fileBuffer;
    bool fileReadFailed = false;
    std::vector<uchar> cmykRow;
    bool adobeInverted = false;
    bool stopped = false; // the data ran out: the remaining rows are grey
    int stoppedRow = 0;
    jpeg_progress_mgr progress{};
    ScanTally decoded; // the scans libjpeg has begun
    ScanRefusal refusal = ScanRefusal::None;
    bool exifSeen = false;
    int orientation = 1;
    QString taken;

    ~State() { jpeg_destroy_decompress(&cinfo); }

    // Sets up what both sources share; libjpeg's calls find the state through
    // client_data.
    void prepare() {
        InstallErrorManager(err);
        cinfo.err = &err.pub;
    }
    void created() {
        cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
        cinfo.client_data = this;
        progress.progress_monitor = onProgress;
        cinfo.progress = &progress;
        jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, readApp1);
    }

    // libjpeg calls this before each row of each scan it consumes, so a new scan
    // is counted before any of its data is decoded.
    static void onProgress(j_common_ptr common) {
        auto* c = reinterpret_cast<j_decompress_ptr>(common);
        auto* s = static_cast<State*>(c->client_data);
        if (c->input_scan_number <= s->decoded.scans)
            return;
        s->refusal = s->decoded.add(CurrentScanBlocks(*c), c->arith_code);
        if (s->refusal != ScanRefusal::None)
            std::longjmp(s->err.jump, 1);
    }

    static int nextByte(j_decompress_ptr c) {
        jpeg_source_mgr* src = c->src;
        if (src->bytes_in_buffer == 0)
            (*src->fill_input_buffer)(c);
        --src->bytes_in_buffer;
        return GETJOCTET(*src->next_input_byte++);
    }

    // Keeps the orientation of the first Exif block; other APP1 segments (XMP,
    // later Exif blocks) are stepped over, and none is kept once read.
    static boolean readApp1(j_decompress_ptr c) {
        auto* s = static_cast<State*>(c->client_data);
        const int high = nextByte(c);
        long length = ((high << 8) | nextByte(c)) - 2;
        if (!s->exifSeen && length >= 6) {
            uchar head[6];
            for (uchar& b : head)
                b = uchar(nextByte(c));
            length -= 6;
            if (std::memcmp(head, "Exif\0\0", 6) == 0) {
                s->exifSeen = true;
                std::vector<uchar> tiff(static_cast<size_t>(length));
                for (uchar& b : tiff)
                    b = uchar(nextByte(c));
                length = 0;
                const ExifFacts facts = ParseExif(tiff.data(), qsizetype(tiff.size()));
                s->orientation = facts.orientation;
                s->taken = facts.taken;
            }
        }
        if (length > 0)
            (*c->src->skip_input_data)(c, length);
        return TRUE;
    }

    static void initSource(j_decompress_ptr) {}
    static void termSource(j_decompress_ptr) {}

    static boolean fill(j_decompress_ptr cinfo) {
        auto* s = static_cast<State*>(cinfo->client_data);
        qint64 got = s->file.read(reinterpret_cast<char*>(s->fileBuffer.get()), kStreamBuffer);
        if (got < 0) {
            s->fileReadFailed = true;
            ERREXIT(cinfo, JERR_FILE_READ);
        }
        if (got == 0) {
            // Like libjpeg's own sources: a fake end marker lets a truncated
            // file decode with the missing part filled in.
            WARNMS(cinfo, JWRN_JPEG_EOF);
            s->fileBuffer[0] = 0xFF;
            s->fileBuffer[1] = JPEG_EOI;
            got = 2;
        }
        s->fileSource.next_input_byte = s->fileBuffer.get();
        s->fileSource.bytes_in_buffer = size_t(got);
        return TRUE;
    }

    static void skip(j_decompress_ptr cinfo, long count) {
        auto* s = static_cast<State*>(cinfo->client_data);
        jpeg_source_mgr& src = s->fileSource;
        if (count <= 0)
            return;
        if (size_t(count) <= src.bytes_in_buffer) {
            src.next_input_byte += count;
            src.bytes_in_buffer -= size_t(count);
            return;
        }
        // Large application markers (camera data, previews) are seeked over.
        const qint64 beyond = qint64(count) - qint64(src.bytes_in_buffer);
        src.bytes_in_buffer = 0;
        const qint64 target = s->file.pos() + beyond;
        if (!s->file.seek(qMin(target, s->file.size()))) {
            s->fileReadFailed = true;
            ERREXIT(cinfo, JERR_FILE_READ);
        }
    }
};

JpegReader::JpegReader(const QString& path) : d_(std::make_unique<State>()) {
    State* s = d_.get();
    s->name = path;
    s->file.setFileName(path);
    if (!s->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        ReadFailure(path, s->file.errorString());
    if (s->file.size() == 0)
        throw ReadError(PictureReadLead(path), ReadCause::Empty, MediaKind::Picture);
    s->fileBuffer.reset(new JOCTET[kStreamBuffer]);
    s->fileSource.init_source = State::initSource;
    s->fileSource.fill_input_buffer = State::fill;
    s->fileSource.skip_input_data = State::skip;
    s->fileSource.resync_to_restart = jpeg_resync_to_restart;
    s->fileSource.term_source = State::termSource;
    s->prepare();
    if (setjmp(s->err.jump))
        fail();
    jpeg_create_decompress(&s->cinfo);
    s->created();
    s->cinfo.src = &s->fileSource;
    jpeg_read_header(&s->cinfo, TRUE);
    checkLimits(s->file.size());
}

JpegReader::JpegReader(const QByteArray& bytes, const QString& name)
    : d_(std::make_unique<State>()) {
    State* s = d_.get();
    s->name = name;
    s->bytes = bytes;
    if (bytes.isEmpty())
        throw ReadError(PictureReadLead(name), ReadCause::Empty, MediaKind::Picture);
    s->prepare();
    if (setjmp(s->err.jump))
        fail();
    jpeg_create_decompress(&s->cinfo);
    s->created();
    jpeg_mem_src(&s->cinfo, reinterpret_cast<const unsigned char*>(s->bytes.constData()),
                 static_cast<unsigned long>(s->bytes.size()));
    jpeg_read_header(&s->cinfo, TRUE);
    checkLimits(s->bytes.size());
}

JpegReader::~JpegReader() = default;

void JpegReader::fail() const {
    const State* s = d_.get();
    if (s->fileReadFailed)
        ReadFailure(s->name, s->file.errorString());
    if (s->refusal != ScanRefusal::None)
        scanFailure(int(s->refusal));
    const int code = s->err.pub.msg_code;
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
        ReadFailure(
            s->name,
            QStringLiteral("图片太大(%1)，读取它需要的内存超出限度").arg(SizeText(s->cinfo)));
    throw ReadError(PictureReadLead(s->name), CauseOf(s->err), MediaKind::Picture,
                    QString::fromLocal8Bit(s->err.message));
}

void JpegReader::checkLimits(qint64 fileLength) {
    const jpeg_decompress_struct& c = d_->cinfo;
    const qint64 pixels = qint64(c.image_width) * c.image_height;
    qint64 blocks = 0;
    for (int i = 0; i < c.num_components; ++i)
        blocks += qint64(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks;
    const bool arithmetic = c.arith_code;
    if (pixels > fileLength * (arithmetic ? kArithmeticPixelsPerByte : kPixelsPerByte))
        ReadFailure(
            d_->name,
            QStringLiteral("文件声明的尺寸(%1)远超它所含的数据，文件已损坏").arg(SizeText(c)));
    // A picture of several scans is decoded into a buffer of every block's
    // coefficients; one that would not fit is refused here, before an import
    // copies it.
    const qint64 buffer = jpeg_has_multiple_scans(&d_->cinfo) ? blocks * DCTSIZE2 * 2 : 0;
    if (blocks > (arithmetic ? kMaxArithmeticBlocks : kMaxBlocks) || buffer > kMaxDecoderMemory)
        ReadFailure(d_->name, QStringLiteral("图片太大(%1)，不能读取").arg(SizeText(c)));
    if (jpeg_has_multiple_scans(&d_->cinfo))
        tallyScans();
}

// Refuses a picture of too many scans, or scans asking for too much work, from
// its markers, before its coefficients take any memory and while its header is
// all the import's list reads.
void JpegReader::tallyScans() {
    State* s = d_.get();
    ScanTally tally;
    ScanRefusal refusal = tally.add(CurrentScanBlocks(s->cinfo), s->cinfo.arith_code);
    if (refusal == ScanRefusal::None) {
        const jpeg_source_mgr& src = *s->cinfo.src;
        const auto* buffered = reinterpret_cast<const uchar*>(src.next_input_byte);
        if (!s->file.isOpen()) {
            refusal = TallyLaterScans(s->cinfo, tally, buffered, buffered + src.bytes_in_buffer);
        } else {
            // The rest of the file, read ahead and put back for libjpeg.
            const qint64 resume = s->file.pos();
            QByteArray ahead(reinterpret_cast<const char*>(buffered),
                             qsizetype(src.bytes_in_buffer));
            ahead += s->file.read(
                qBound<qint64>(0, kScanTallyBytes - ahead.size(), s->file.size() - resume));
            if (!s->file.seek(resume))
                ReadFailure(s->name, s->file.errorString());
            const auto* bytes = reinterpret_cast<const uchar*>(ahead.constData());
            refusal = TallyLaterScans(s->cinfo, tally, bytes, bytes + ahead.size());
        }
    }
    if (refusal != ScanRefusal::None)
        scanFailure(int(refusal));
}

void JpegReader::scanFailure(int refusal) const {
    if (ScanRefusal(refusal) == ScanRefusal::TooMany)
        ReadFailure(d_->name, QStringLiteral("图片的扫描超过 %1 次，不能读取").arg(kMaxScans));
    ReadFailure(d_->name, QStringLiteral("图片(%1)的各次扫描合计太大，解码耗时过长，不能读取")
                              .arg(SizeText(d_->cinfo)));
}

int JpegReader::orientation() const {
    return d_->orientation;
}

QString JpegReader::takenDate() const {
    return d_->taken;
}

bool JpegReader::damaged() const {
    return d_->err.damaged;
}

std::optional<ReadCause> JpegReader::notWhole() const {
    const State* s = d_.get();
    if (!s->file.isOpen())
        return std::nullopt;
    const jpeg_source_mgr& src = s->fileSource;
    const qint64 size = s->file.size();
    // The header has been read up to the first scan's coded data, which the
    // buffer holds from here on.
    const qint64 start = s->file.pos() - qint64(src.bytes_in_buffer);
    if (start >= size)
        return ReadCause::CutShort;
    constexpr qsizetype kSample = 4096;
    const QByteArrayView coded(reinterpret_cast<const char*>(src.next_input_byte),
                               qMin<qsizetype>(qsizetype(src.bytes_in_buffer), kSample));
    if (StrayJpegMarkers(coded) >= 2)
        return ReadCause::Damaged;
    const int fd = s->file.handle();
    uchar end[2] = {};
    if (size >= 2 && ::pread(fd, end, 2, size - 2) == 2 && end[0] == 0xFF && end[1] == JPEG_EOI)
        return std::nullopt;
    if (JpegEndMarkerFollows(fd, start, size))
        return std::nullopt;
    return ReadCause::CutShort;
}

const QString& JpegReader::name() const {
    return d_->name;
}

int JpegReader::width() const {
    return int(d_->cinfo.image_width);
}

int JpegReader::height() const {
    return int(d_->cinfo.image_height);
}

void JpegReader::setScale(int eighths) {
    d_->cinfo.scale_num = unsigned(std::clamp(eighths, 1, 8));
    d_->cinfo.scale_denom = 8;
}

// libjpeg rounds a scaled size up.
static int Scaled(JDIMENSION size, const jpeg_decompress_struct& c) {
    return int((qint64(size) * c.scale_num + c.scale_denom - 1) / c.scale_denom);
}

int JpegReader::outputWidth() const {
    return Scaled(d_->cinfo.image_width, d_->cinfo);
}

int JpegReader::outputHeight() const {
    return Scaled(d_->cinfo.image_height, d_->cinfo);
}

void JpegReader::start() {
    State* s = d_.get();
    const J_COLOR_SPACE space = s->cinfo.jpeg_color_space;
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    if (cmyk) {
        s->adobeInverted = s->cinfo.saw_Adobe_marker;
        s->cmykRow.resize(size_t(outputWidth()) * 4);
    }
    if (setjmp(s->err.jump))
        fail();
    s->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&s->cinfo);
}

int JpegReader::nextRow() const {
    return d_->stopped ? d_->stoppedRow : int(d_->cinfo.output_scanline);
}

bool JpegReader::pastDataEnd() {
    State* s = d_.get();
    if (s->stopped)
        return true;
    const jpeg_decompress_struct& c = s->cinfo;
    // A picture of several scans has its data read before the first row.
    if (jpeg_has_multiple_scans(&s->cinfo))
        return false;
    const JDIMENSION groupRows = JDIMENSION(c.max_v_samp_factor * c.min_DCT_scaled_size);
    // Arithmetic decoding says nothing when it meets the end marker early; a row
    // group or two before the end, meeting it is normal. (Huffman decoding reads
    // ahead and meets it early in every file; it warns when it runs short.)
    if (!s->err.dataEnded && c.arith_code && c.unread_marker == JPEG_EOI &&
        c.output_height - c.output_scanline > 3 * groupRows) {
        s->err.dataEnded = true;
        s->err.endIMCURow = c.input_iMCU_row;
    }
    // The row group in which the data ended is decoded whole before any of its
    // rows is handed out, so it comes from libjpeg however the rows are read or
    // skipped; every row after it is grey.
    if (s->err.dataEnded && c.output_scanline >= (s->err.endIMCURow + 1) * groupRows) {
        s->stopped = true;
        s->stoppedRow = int(c.output_scanline);
    }
    return s->stopped;
}

void JpegReader::readRow(uchar* rgb) {
    State* s = d_.get();
    if (pastDataEnd()) {
        std::memset(rgb, 128, size_t(outputWidth()) * 3);
        ++s->stoppedRow;
        return;
    }
    const bool cmyk = !s->cmykRow.empty();
    JSAMPROW row = cmyk ? s->cmykRow.data() : rgb;
    if (setjmp(s->err.jump))
        fail();
    jpeg_read_scanlines(&s->cinfo, &row, 1);
    if (cmyk)
        CmykToRgb(row, rgb, int(s->cinfo.output_width), s->adobeInverted);
}

void JpegReader::skipRows(int count) {
    // Without context rows (simple upsampling, as for pictures only a few
    // pixels wide) libjpeg skips whole row groups from the row group it is in,
    // while a row it has already upsampled is still waiting: a skip that starts
    // in the middle of a group and goes past its end would hand that stale row
    // out next. Finishing the group with a skip that stays inside it (which
    // libjpeg reads and discards) keeps the rows in step.
    const int group = d_->cinfo.max_v_samp_factor;
    const int offset = nextRow() % group;
    if (offset != 0 && count > group - offset) {
        skipScanlines(unsigned(group - offset));
        count -= group - offset;
    }
    // In whole row groups of a bounded size, so that a file whose data has run
    // out stops being decoded soon after.
    const int chunk = group * 64;
    while (count > 0) {
        const int n = count > chunk ? chunk : count;
        skipScanlines(unsigned(n));
        count -= n;
    }
}

void JpegReader::skipScanlines(unsigned count) {
    State* s = d_.get();
    if (pastDataEnd()) {
        s->stoppedRow += int(count);
        return;
    }
    if (setjmp(s->err.jump))
        fail();
    jpeg_skip_scanlines(&s->cinfo, count);
}

void JpegReader::abort() {
    State* s = d_.get();
    if (setjmp(s->err.jump))
        fail();
    jpeg_abort_decompress(&s->cinfo);
}

QImage DecodeJpeg(JpegReader& reader, const QString& name) {
    QImage image(reader.outputWidth(), reader.outputHeight(), QImage::Format_RGB888);
    if (image.isNull())
        ReadFailure(name, QStringLiteral("图片太大，内存不足"));
    reader.start();
    for (int y = 0; y < image.height(); ++y)
        reader.readRow(image.scanLine(y));
    reader.abort();
    return image;
}

QImage DecodeJpeg(const QString& path) {
    JpegReader reader(path);
    return DecodeJpeg(reader, path);
}

QImage DecodeJpeg(const QByteArray& bytes, const QString& name) {
    JpegReader reader(bytes, name);
    return DecodeJpeg(reader, name);
}

int CoveringScale(int w, int h, int minWidth, int minHeight) {
    for (int eighths = 1; eighths < 8; ++eighths)
        if ((qint64(w) * eighths + 7) / 8 >= minWidth && (qint64(h) * eighths + 7) / 8 >= minHeight)
            return eighths;
    return 8;
}

namespace {

struct Encoder {
    jpeg_compress_struct cinfo{};
    ErrorManager err;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;

    ~Encoder() {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
    }

    // False after a libjpeg error; err.message tells which.
    bool compress(const QImage& image, int quality) {
        InstallErrorManager(err);
        cinfo.err = &err.pub;
        if (setjmp(err.jump))
            return false;
        setUp(image.width(), image.height(), JCS_RGB, quality);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            // libjpeg only reads the rows; constScanLine keeps the image shared.
            JSAMPROW row = const_cast<uchar*>(image.constScanLine(int(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        return true;
    }

    // The planes go in as libjpeg's own downsampled rows, a row group of 16
    // luma rows at a time, widened and lengthened to whole MCUs by repeating
    // the last column and row as libjpeg does with pixels it is given.
    // `groups` holds the rows of one group: 16 luma rows, then 8 of each chroma.
    bool compress(const YCbCr420& p, int quality, std::vector<uchar>& groups) {
        InstallErrorManager(err);
        cinfo.err = &err.pub;
        if (setjmp(err.jump))
            return false;
        setUp(p.width, p.height, JCS_YCbCr, quality);
        cinfo.raw_data_in = TRUE;
        jpeg_start_compress(&cinfo, TRUE);
        const size_t mcus = size_t(p.width + 15) / 16;
        const size_t yWidth = mcus * 16;
        const size_t cWidth = mcus * 8;
        const int cw = (p.width + 1) / 2;
        const int ch = (p.height + 1) / 2;
        groups.resize(16 * yWidth + 16 * cWidth);
        JSAMPROW yRows[16], cbRows[8], crRows[8];
        for (size_t i = 0; i < 16; ++i)
            yRows[i] = groups.data() + i * yWidth;
        for (size_t i = 0; i < 8; ++i) {
            cbRows[i] = groups.data() + 16 * yWidth + i * cWidth;
            crRows[i] = groups.data() + 16 * yWidth + (8 + i) * cWidth;
        }
        JSAMPARRAY rows[3] = {yRows, cbRows, crRows};
        const auto fill = [](JSAMPROW row, const uchar* in, int width, size_t padded) {
            std::memcpy(row, in, size_t(width));
            std::memset(row + width, in[width - 1], padded - size_t(width));
        };
        while (cinfo.next_scanline < cinfo.image_height) {
            const int top = int(cinfo.next_scanline);
            for (int i = 0; i < 16; ++i)
                fill(yRows[i], p.y + qint64(std::min(top + i, p.height - 1)) * p.yStride, p.width,
                     yWidth);
            for (int i = 0; i < 8; ++i) {
                const qint64 at = qint64(std::min(top / 2 + i, ch - 1)) * p.cStride;
                fill(cbRows[i], p.cb + at, cw, cWidth);
                fill(crRows[i], p.cr + at, cw, cWidth);
            }
            jpeg_write_raw_data(&cinfo, rows, 16);
        }
        jpeg_finish_compress(&cinfo);
        return true;
    }

private:
    void setUp(int width, int height, J_COLOR_SPACE space, int quality) {
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &out, &outSize);
        cinfo.image_width = JDIMENSION(width);
        cinfo.image_height = JDIMENSION(height);
        cinfo.input_components = 3;
        cinfo.in_color_space = space;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        cinfo.dct_method = JDCT_FLOAT;
    }
};

uchar Clamped(int value) {
    return uchar(std::clamp(value, 0, 255));
}

} // namespace

QByteArray EncodeJpeg(const QImage& rgb888, const QString& name, int quality) {
    const QImage image = rgb888.format() == QImage::Format_RGB888
                             ? rgb888
                             : rgb888.convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        WriteFailure(name, QStringLiteral("图片为空"));
    Encoder encoder;
    if (!encoder.compress(image, quality))
        WriteFailure(name, QString::fromLocal8Bit(encoder.err.message));
    return QByteArray(reinterpret_cast<const char*>(encoder.out), qsizetype(encoder.outSize));
}

QByteArray EncodeJpeg(const YCbCr420& planes, const QString& name, int quality) {
    if (planes.width <= 0 || planes.height <= 0)
        WriteFailure(name, QStringLiteral("图片为空"));
    Encoder encoder;
    std::vector<uchar> groups;
    if (!encoder.compress(planes, quality, groups))
        WriteFailure(name, QString::fromLocal8Bit(encoder.err.message));
    return QByteArray(reinterpret_cast<const char*>(encoder.out), qsizetype(encoder.outSize));
}

QImage SampleYCbCr420(const YCbCr420& p, int a, int b) {
    QImage out(a, b, QImage::Format_RGB888);
    for (int y = 0; y < b; ++y) {
        const int sy = int(qint64(y) * p.height / b);
        const uchar* luma = p.y + qint64(sy) * p.yStride;
        const qint64 chroma = qint64(sy / 2) * p.cStride;
        uchar* rgb = out.scanLine(y);
        for (int x = 0; x < a; ++x, rgb += 3) {
            const int sx = int(qint64(x) * p.width / a);
            // JFIF's conversion, in 16-bit fixed point.
            const int l = luma[sx] << 16;
            const int cb = p.cb[chroma + sx / 2] - 128;
            const int cr = p.cr[chroma + sx / 2] - 128;
            rgb[0] = Clamped((l + 91881 * cr + 32768) >> 16);
            rgb[1] = Clamped((l - 22554 * cb - 46802 * cr + 32768) >> 16);
            rgb[2] = Clamped((l + 116130 * cb + 32768) >> 16);
        }
    }
    return out;
}
