/* Encodes a binary PPM as HEIC with libheif, marked to be shown turned a
 * quarter clockwise (an irot box): what a phone held on its side writes.
 *   heif_turn in.ppm out.heic */
#include <libheif/heif.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    FILE* in = fopen(argv[1], "rb");
    int w, h, max;
    if (!in || fscanf(in, "P6 %d %d %d", &w, &h, &max) != 3 || max != 255 || fgetc(in) == EOF)
        return 1;
    struct heif_image* image;
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
    int stride;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
        if (fread(plane + y * stride, 3, (size_t)w, in) != (size_t)w)
            return 1;
    struct heif_context* context = heif_context_alloc();
    struct heif_encoder* encoder;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 60);
    struct heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation_rotate_90_cw;
    struct heif_error e = heif_context_encode_image(context, image, encoder, options, NULL);
    if (e.code == heif_error_Ok)
        e = heif_context_write_to_file(context, argv[2]);
    if (e.code != heif_error_Ok) {
        fprintf(stderr, "%s\n", e.message);
        return 1;
    }
    return 0;
}
