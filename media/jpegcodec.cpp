#include "media/jpegcodec.h"

#include "store/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings stay silent; libjpeg has already filled in what was missing.
void OnOutput(j_common_ptr) {}

void InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.output_message = OnOutput;
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void ReadFailure(const QString& name, const QString& why) {
    throw AppError(QStringLiteral("无法读取图片文件\"%1\": %2").arg(Native(name), why));
}

[[noreturn]] void WriteFailure(const QString& name, const QString& why) {
    throw AppError(QStringLiteral("无法写入图片文件\"%1\": %2").arg(Native(name), why));
}

constexpr qint64 kStreamBuffer = 256 * 1024;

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

    ~State() { jpeg_destroy_decompress(&cinfo); }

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
    s->fileBuffer.reset(new JOCTET[kStreamBuffer]);
    s->fileSource.init_source = State::initSource;
    s->fileSource.fill_input_buffer = State::fill;
    s->fileSource.skip_input_data = State::skip;
    s->fileSource.resync_to_restart = jpeg_resync_to_restart;
    s->fileSource.term_source = State::termSource;
    InstallErrorManager(s->err);
    s->cinfo.err = &s->err.pub;
    if (setjmp(s->err.jump))
        fail();
    jpeg_create_decompress(&s->cinfo);
    s->cinfo.client_data = s;
    s->cinfo.src = &s->fileSource;
    jpeg_read_header(&s->cinfo, TRUE);
}

JpegReader::JpegReader(const QByteArray& bytes, const QString& name)
    : d_(std::make_unique<State>()) {
    State* s = d_.get();
    s->name = name;
    s->bytes = bytes;
    InstallErrorManager(s->err);
    s->cinfo.err = &s->err.pub;
    if (setjmp(s->err.jump))
        fail();
    jpeg_create_decompress(&s->cinfo);
    jpeg_mem_src(&s->cinfo, reinterpret_cast<const unsigned char*>(s->bytes.constData()),
                 static_cast<unsigned long>(s->bytes.size()));
    jpeg_read_header(&s->cinfo, TRUE);
}

JpegReader::~JpegReader() = default;

void JpegReader::fail() const {
    const State* s = d_.get();
    if (s->fileReadFailed)
        ReadFailure(s->name, s->file.errorString());
    ReadFailure(s->name, QString::fromLocal8Bit(s->err.message));
}

int JpegReader::width() const {
    return int(d_->cinfo.image_width);
}

int JpegReader::height() const {
    return int(d_->cinfo.image_height);
}

void JpegReader::start() {
    State* s = d_.get();
    const J_COLOR_SPACE space = s->cinfo.jpeg_color_space;
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    if (cmyk) {
        s->adobeInverted = s->cinfo.saw_Adobe_marker;
        s->cmykRow.resize(size_t(s->cinfo.image_width) * 4);
    }
    if (setjmp(s->err.jump))
        fail();
    s->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&s->cinfo);
}

int JpegReader::nextRow() const {
    return int(d_->cinfo.output_scanline);
}

void JpegReader::readRow(uchar* rgb) {
    State* s = d_.get();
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
    if (count > 0)
        skipScanlines(unsigned(count));
}

void JpegReader::skipScanlines(unsigned count) {
    State* s = d_.get();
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

static QImage DecodeAll(JpegReader& reader, const QString& name) {
    QImage image(reader.width(), reader.height(), QImage::Format_RGB888);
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
    return DecodeAll(reader, path);
}

QImage DecodeJpeg(const QByteArray& bytes, const QString& name) {
    JpegReader reader(bytes, name);
    return DecodeAll(reader, name);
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
    bool compress(const QImage& image) {
        InstallErrorManager(err);
        cinfo.err = &err.pub;
        if (setjmp(err.jump))
            return false;
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &out, &outSize);
        cinfo.image_width = JDIMENSION(image.width());
        cinfo.image_height = JDIMENSION(image.height());
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        cinfo.dct_method = JDCT_FLOAT;
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            // libjpeg only reads the rows; constScanLine keeps the image shared.
            JSAMPROW row = const_cast<uchar*>(image.constScanLine(int(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        return true;
    }
};

} // namespace

QByteArray EncodeJpeg(const QImage& rgb888, const QString& name) {
    const QImage image = rgb888.format() == QImage::Format_RGB888
                             ? rgb888
                             : rgb888.convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        WriteFailure(name, QStringLiteral("图片为空"));
    Encoder encoder;
    if (!encoder.compress(image))
        WriteFailure(name, QString::fromLocal8Bit(encoder.err.message));
    return QByteArray(reinterpret_cast<const char*>(encoder.out), qsizetype(encoder.outSize));
}

void WriteFileReplacing(const QByteArray& bytes, const QString& path) {
    // A read-only picture left by an earlier copy is replaced like a writable one.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable())
        QFile::setPermissions(path,
                              QFile::permissions(path) | QFile::WriteOwner | QFile::WriteUser);
    // Written beside the target and renamed over it, so no reader ever sees half
    // a picture. Unlike QSaveFile there is no flush to disk: the pictures can be
    // made again from their sources, and a sync per thumbnail would cost more
    // than decoding it.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        WriteFailure(path, file.errorString());
    const QString temporary = file.fileName(); // gives the file its name
    if (file.write(bytes) != bytes.size() || !file.flush())
        WriteFailure(path, file.errorString());
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                        QFile::ReadGroup | QFile::ReadOther);
    file.close();
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error)
        WriteFailure(path, QString::fromStdString(error.message()));
    file.setAutoRemove(false);
}
