#include "media/phonepicture.h"

#include "media/exif.h"
#include "media/readproblem.h"
#include "store/error.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <libheif/heif.h>
#include <webp/decode.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

namespace {

// Enough for the largest phone cameras (48 MP); decoding one takes a few bytes
// per pixel in each of two or three buffers, well within a gigabyte.
constexpr qint64 kMaxPixels = 50'000'000;
// Real pictures hold far more than a byte per 1024 pixels: a screenshot of one
// plain colour comes nearest. A header that declares more is refused before
// any decoding, as its data would run out anyway.
constexpr qint64 kPixelsPerByte = 1024;
// A WebP is read into memory whole; a phone's is a few megabytes.
constexpr qint64 kMaxWebPBytes = 64 << 20;

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw AppError(PictureReadLead(path) + why);
}

// No library is given an empty file: each would tell it in words of its own.
void RefuseEmpty(const QString& path) {
    if (IsEmptyFile(path))
        throw ReadError(PictureReadLead(path), ReadCause::Empty, MediaKind::Picture);
}

void CheckSize(const QString& path, QSize size) {
    const qint64 pixels = qint64(size.width()) * size.height();
    const QString text = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    if (size.width() <= 0 || size.height() <= 0)
        Fail(path, QStringLiteral("图片尺寸(%1)无效").arg(text));
    if (pixels > QFileInfo(path).size() * kPixelsPerByte)
        Fail(path, QStringLiteral("文件声明的尺寸(%1)远超它所含的数据，文件已损坏").arg(text));
    if (pixels > kMaxPixels)
        Fail(path, QStringLiteral("图片太大(%1)，不能读取").arg(text));
}

// Transparent parts on the see-through ground; the result has no alpha.
QImage Flattened(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage out(image.size(), QImage::Format_RGB888);
    out.fill(QColor::fromRgb(kSeeThroughGround));
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    painter.end();
    return out;
}

// --- HEIC and HEIF, through libheif ---

// libheif's objects, freed by this base: a constructor that throws (as Heif's
// does for every file it cannot read) never runs its own class's destructor.
struct HeifObjects {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;

    HeifObjects() = default;
    ~HeifObjects() {
        if (image)
            heif_image_release(image);
        if (handle)
            heif_image_handle_release(handle);
        heif_context_free(context);
    }
    HeifObjects(const HeifObjects&) = delete;
    HeifObjects& operator=(const HeifObjects&) = delete;
};

struct Heif : HeifObjects {
    explicit Heif(const QString& path) {
        if (!context)
            Fail(path, QStringLiteral("内存不足"));
        RefuseEmpty(path);
        check(path,
              heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr));
        check(path, heif_context_get_primary_image_handle(context, &handle));
    }

    static void check(const QString& path, heif_error error) {
        if (error.code == heif_error_Ok)
            return;
        const QString detail = QString::fromUtf8(error.message).simplified();
        if (error.code == heif_error_Input_does_not_exist)
            Fail(path, detail);
        if (error.code == heif_error_Memory_allocation_error)
            Fail(path, QStringLiteral("内存不足\n详情：") + detail);
        throw ReadError(PictureReadLead(path), FileCause(path, FileFormat::Heif, causeOf(error)),
                        MediaKind::Picture, detail);
    }
    static ReadCause causeOf(heif_error error) {
        switch (error.code) {
        case heif_error_Invalid_input:
            if (error.subcode == heif_suberror_End_of_data)
                return ReadCause::CutShort;
            return error.subcode == heif_suberror_No_ftyp_box ? ReadCause::WrongKind
                                                              : ReadCause::Damaged;
        case heif_error_Unsupported_filetype: // a brand of the family it does not read
        case heif_error_Unsupported_feature:  // a codec or a layout it does not handle
            return ReadCause::Unsupported;
        default:
            return ReadCause::Damaged;
        }
    }
    // Its rotation and mirror applied.
    QSize size() const {
        return {heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)};
    }
    // The camera's day from the first Exif block: a 4-byte offset to the TIFF
    // header, then the TIFF structure.
    QString taken() const {
        heif_item_id id;
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1)
            return {};
        const size_t size = heif_image_handle_get_metadata_size(handle, id);
        if (size < 8 || size > (1 << 20))
            return {};
        QByteArray block(qsizetype(size), '\0');
        if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok)
            return {};
        const auto* bytes = reinterpret_cast<const uchar*>(block.constData());
        const quint32 skip =
            (quint32(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
        if (skip > size - 8)
            return {};
        return ParseExif(bytes + 4 + skip, qsizetype(size - 4 - skip)).taken;
    }
};

void ReleaseHeifImage(void* image) {
    heif_image_release(static_cast<heif_image*>(image));
}

// Decodes the primary picture turned as it was held, into `space` and `chroma`.
heif_error DecodeHeifImage(Heif& heif, heif_colorspace space, heif_chroma chroma) {
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    options->ignore_transformations = 0;
    return heif_decode_image(heif.handle, &heif.image, space, chroma, options.get());
}

// The same, checked against the header.
// The header the list and the preview went by must tell the truth.
void CheckDecodedSize(const Heif& heif, const QString& path, int w, int h) {
    if (QSize(w, h) != heif.size())
        Fail(path, QStringLiteral("图片数据(%1 x %2)与文件声明的尺寸(%3 x %4)不符")
                       .arg(w)
                       .arg(h)
                       .arg(heif.size().width())
                       .arg(heif.size().height()));
}

void DecodeHeifInto(Heif& heif, const QString& path, heif_colorspace space, heif_chroma chroma) {
    Heif::check(path, DecodeHeifImage(heif, space, chroma));
    const heif_channel channel =
        space == heif_colorspace_RGB ? heif_channel_interleaved : heif_channel_Y;
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(heif.image, channel, &stride);
    const int w = heif_image_get_width(heif.image, channel);
    const int h = heif_image_get_height(heif.image, channel);
    if (!plane || w <= 0 || h <= 0)
        Fail(path, QStringLiteral("解码后没有图像"));
    CheckDecodedSize(heif, path, w, h);
}

QImage DecodeHeif(Heif& heif, const QString& path) {
    const bool alpha = heif_image_handle_has_alpha_channel(heif.handle);
    DecodeHeifInto(heif, path, heif_colorspace_RGB,
                   alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(heif.image, heif_channel_interleaved, &stride);
    const int w = heif.size().width(), h = heif.size().height();
    if (alpha) {
        // The view's pixels go with libheif's image: what is returned owns its own.
        const QImage view(static_cast<const uchar*>(plane), w, h, stride, QImage::Format_RGBA8888);
        return Flattened(view);
    }
    // A 12-megapixel photo's pixels are 36 MB: the picture keeps libheif's
    // image rather than a copy of it, and frees it when its last copy goes.
    QImage picture(plane, w, h, stride, QImage::Format_RGB888, ReleaseHeifImage, heif.image);
    if (picture.isNull())
        Fail(path, QStringLiteral("内存不足"));
    heif.image = nullptr;
    return picture;
}

QImage DecodeHeif(const QString& path) {
    Heif heif(path);
    CheckSize(path, heif.size());
    return DecodeHeif(heif, path);
}

// Whether a picture's colours are those of JPEG's YCbCr: BT.601's matrix (its
// two numbers say the same), full range. Without a profile libheif takes them
// to be so.
bool JpegColours(heif_error got, heif_color_profile_nclx* nclx) {
    if (got.code == heif_error_Color_profile_does_not_exist)
        return true;
    if (got.code != heif_error_Ok || !nclx)
        return false;
    const bool same =
        nclx->full_range_flag &&
        (nclx->matrix_coefficients == heif_matrix_coefficients_ITU_R_BT_601_6 ||
         nclx->matrix_coefficients == heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G);
    heif_nclx_color_profile_free(nclx);
    return same;
}

bool HeldAsJpegHoldsIt(const heif_image_handle* handle) {
    heif_color_profile_nclx* nclx = nullptr;
    return !heif_image_handle_has_alpha_channel(handle) &&
           heif_image_handle_get_luma_bits_per_pixel(handle) == 8 &&
           heif_image_handle_get_chroma_bits_per_pixel(handle) == 8 &&
           JpegColours(heif_image_handle_get_nclx_color_profile(handle, &nclx), nclx);
}

bool DecodedAsJpegHoldsIt(const heif_image* image) {
    heif_color_profile_nclx* nclx = nullptr;
    for (const heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr})
        if (heif_image_get_bits_per_pixel_range(image, channel) != 8)
            return false;
    return heif_image_get_colorspace(image) == heif_colorspace_YCbCr &&
           heif_image_get_chroma_format(image) == heif_chroma_420 &&
           JpegColours(heif_image_get_nclx_color_profile(image, &nclx), nclx);
}

PictureToStore DecodeHeifToStore(const QString& path) {
    Heif heif(path);
    CheckSize(path, heif.size());
    // Where libheif cannot give the planes, it is asked for RGB as the preview
    // asks, and tells what stops it in the same words.
    if (HeldAsJpegHoldsIt(heif.handle) &&
        DecodeHeifImage(heif, heif_colorspace_YCbCr, heif_chroma_420).code == heif_error_Ok) {
        if (DecodedAsJpegHoldsIt(heif.image)) {
            PictureToStore picture;
            YCbCr420 planes{};
            int cbStride = 0, crStride = 0;
            const int w = heif_image_get_width(heif.image, heif_channel_Y);
            const int h = heif_image_get_height(heif.image, heif_channel_Y);
            CheckDecodedSize(heif, path, w, h);
            planes.y = heif_image_get_plane_readonly(heif.image, heif_channel_Y, &planes.yStride);
            planes.cb = heif_image_get_plane_readonly(heif.image, heif_channel_Cb, &cbStride);
            planes.cr = heif_image_get_plane_readonly(heif.image, heif_channel_Cr, &crStride);
            planes.width = heif.size().width();
            planes.height = heif.size().height();
            planes.cStride = cbStride;
            const int cw = heif_image_get_width(heif.image, heif_channel_Cb);
            const int ch = heif_image_get_height(heif.image, heif_channel_Cb);
            if (planes.y && planes.cb && planes.cr && cbStride == crStride &&
                cw == (planes.width + 1) / 2 && ch == (planes.height + 1) / 2 &&
                heif_image_get_width(heif.image, heif_channel_Cr) == cw &&
                heif_image_get_height(heif.image, heif_channel_Cr) == ch) {
                picture.planes = planes;
                picture.owner = std::shared_ptr<const void>(heif.image, ReleaseHeifImage);
                heif.image = nullptr;
                return picture;
            }
        }
    }
    // Told otherwise by the data than by the header: decoded again as RGB.
    if (heif.image)
        heif_image_release(std::exchange(heif.image, nullptr));
    PictureToStore picture;
    picture.rgb = DecodeHeif(heif, path);
    return picture;
}

// --- PNG, through Qt ---

QImageReader& PngReader(QImageReader& reader, const QString& path) {
    RefuseEmpty(path);
    reader.setFileName(path);
    reader.setFormat("png");
    reader.setDecideFormatFromContent(false);
    // The pixel limit above is what bounds the decode; Qt's own is lower.
    reader.setAllocationLimit(int(kMaxPixels * 4 / (1 << 20)) + 1);
    const QSize size = reader.size();
    if (!size.isValid())
        ThrowQtReadFailure(path, reader, FileFormat::Png, ReadCause::Damaged);
    CheckSize(path, size);
    return reader;
}

QImage DecodePng(const QString& path) {
    QImageReader reader;
    const QImage image = PngReader(reader, path).read();
    if (image.isNull())
        ThrowQtReadFailure(path, reader, FileFormat::Png, ReadCause::Damaged);
    return Flattened(image);
}

// --- WebP, through libwebp ---

// libwebp gives no text, only a status; its name is the detail. Data that run
// out are taken for damage unless the file is shorter than its RIFF header says:
// the list reads only the file's first bytes.
[[noreturn]] void WebPFailure(const QString& path, VP8StatusCode status) {
    static const char* const kNames[] = {"VP8_STATUS_OK",
                                         "VP8_STATUS_OUT_OF_MEMORY",
                                         "VP8_STATUS_INVALID_PARAM",
                                         "VP8_STATUS_BITSTREAM_ERROR",
                                         "VP8_STATUS_UNSUPPORTED_FEATURE",
                                         "VP8_STATUS_SUSPENDED",
                                         "VP8_STATUS_USER_ABORT",
                                         "VP8_STATUS_NOT_ENOUGH_DATA"};
    if (status == VP8_STATUS_OUT_OF_MEMORY)
        Fail(path, QStringLiteral("内存不足"));
    const QString name = status >= 0 && size_t(status) < std::size(kNames)
                             ? QLatin1String(kNames[status])
                             : QString::number(int(status));
    const ReadCause cause =
        status == VP8_STATUS_UNSUPPORTED_FEATURE ? ReadCause::Unsupported : ReadCause::Damaged;
    throw ReadError(PictureReadLead(path), FileCause(path, FileFormat::WebP, cause),
                    MediaKind::Picture, name);
}

struct WebPFile {
    QByteArray bytes;
    WebPBitstreamFeatures features{};

    explicit WebPFile(const QString& path, qint64 headerOnly = 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            Fail(path, file.errorString());
        if (file.size() == 0)
            throw ReadError(PictureReadLead(path), ReadCause::Empty, MediaKind::Picture);
        if (file.size() > kMaxWebPBytes)
            Fail(path, QStringLiteral("文件太大(%1 字节)").arg(file.size()));
        bytes = headerOnly > 0 ? file.read(headerOnly) : file.readAll();
        if (file.error() != QFileDevice::NoError)
            Fail(path, file.errorString());
        const VP8StatusCode status = WebPGetFeatures(
            reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &features);
        if (status != VP8_STATUS_OK)
            WebPFailure(path, status);
        if (features.has_animation)
            Fail(path, QStringLiteral("这是动画WebP，只能调入静止的图片"));
        CheckSize(path, {features.width, features.height});
    }
};

QImage DecodeWebP(const QString& path) {
    const WebPFile webp(path);
    QImage rgba(webp.features.width, webp.features.height, QImage::Format_RGBA8888);
    if (rgba.isNull())
        Fail(path, QStringLiteral("内存不足"));
    // Decoded into the image's own memory, with the status libwebp ends with.
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        Fail(path, QStringLiteral("WebP解码器无法启动"));
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = rgba.bits();
    config.output.u.RGBA.stride = int(rgba.bytesPerLine());
    config.output.u.RGBA.size = size_t(rgba.sizeInBytes());
    const VP8StatusCode status =
        WebPDecode(reinterpret_cast<const uint8_t*>(webp.bytes.constData()),
                   size_t(webp.bytes.size()), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        WebPFailure(path, status);
    if (!webp.features.has_alpha)
        return rgba.convertToFormat(QImage::Format_RGB888);
    return Flattened(rgba);
}

} // namespace

PhoneFormat PhoneFormatOf(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("heic") || extension == QLatin1String("heif"))
        return PhoneFormat::Heif;
    if (extension == QLatin1String("png"))
        return PhoneFormat::Png;
    if (extension == QLatin1String("webp"))
        return PhoneFormat::WebP;
    return PhoneFormat::None;
}

PhonePictureHeader ReadPhonePictureHeader(const QString& path, PhoneFormat format) {
    switch (format) {
    case PhoneFormat::Heif: {
        const Heif heif(path);
        CheckSize(path, heif.size());
        return {heif.size(), heif.taken()};
    }
    case PhoneFormat::Png: {
        QImageReader reader;
        return {PngReader(reader, path).size(), {}};
    }
    case PhoneFormat::WebP: {
        // The header and the chunks that give the canvas lie within the first bytes.
        const WebPFile webp(path, 64 * 1024);
        return {{webp.features.width, webp.features.height}, {}};
    }
    case PhoneFormat::None:
        break;
    }
    Fail(path, QStringLiteral("不是HEIC、PNG或WebP图片"));
}

QImage DecodePhonePicture(const QString& path, PhoneFormat format) {
    switch (format) {
    case PhoneFormat::Heif:
        return DecodeHeif(path);
    case PhoneFormat::Png:
        return DecodePng(path);
    case PhoneFormat::WebP:
        return DecodeWebP(path);
    case PhoneFormat::None:
        break;
    }
    Fail(path, QStringLiteral("不是HEIC、PNG或WebP图片"));
}

QSize PictureToStore::size() const {
    return planes ? QSize(planes->width, planes->height) : rgb.size();
}

PictureToStore DecodePhonePictureToStore(const QString& path, PhoneFormat format) {
    if (format == PhoneFormat::Heif)
        return DecodeHeifToStore(path);
    PictureToStore picture;
    picture.rgb = DecodePhonePicture(path, format);
    return picture;
}
