// PNG through libpng's simplified reader, JPEG through libjpeg with a recovering error handler.
#include "platform/image_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

// Recognises, decodes and encodes compressed pictures held in memory. Both decoders read the
// header first, put its sides through sizeAllowed, and only then allocate pixels and decode into a
// local vector, which is swapped into the caller's once everything has succeeded. PNG errors come
// back as return values, while JPEG errors arrive as a long jump out of libjpeg, so that decoder
// is split into an inner and an outer function.
bool plat_IsPng(const void* data, size_t size) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return size >= sizeof sig && std::memcmp(data, sig, sizeof sig) == 0;
}

bool plat_IsJpeg(const void* data, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    return size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// Testing the sides before the product keeps w * h from wrapping in 64 bits, as each side then
// fits an int. With maxSide 2000 and maxPixels 1000000, 1250 by 800 just passes and 1250 by 801 is
// refused.
static bool sizeAllowed(uint64_t w, uint64_t h, int maxSide, int64_t maxPixels) {
    return w >= 1 && h >= 1 && w <= static_cast<uint64_t>(maxSide) && h <= static_cast<uint64_t>(maxSide) &&
           w * h <= static_cast<uint64_t>(maxPixels);
}

bool plat_DecodePng(const void* data, size_t size, int maxSide, int64_t maxPixels, int* width, int* height,
                    std::vector<uint32_t>* pixels) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) return false;
    if (!sizeAllowed(img.width, img.height, maxSide, maxPixels)) {
        png_image_free(&img);
        return false;
    }
    // BGRA bytes in memory are 0xAARRGGBB words on this little-endian machine.
    img.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> out(static_cast<size_t>(img.width) * img.height);
    // The stride counts components, four to a pixel; being positive, it puts the top row first.
    if (!png_image_finish_read(&img, nullptr, out.data(), static_cast<png_int_32>(img.width * 4), nullptr)) {
        png_image_free(&img);
        return false;
    }
    *width = static_cast<int>(img.width);
    *height = static_cast<int>(img.height);
    pixels->swap(out);
    return true;
}

bool plat_EncodePng(int width, int height, const uint32_t* pixels, size_t count, std::vector<uint8_t>* out) {
    out->clear();
    if (!pixels || width < 1 || height < 1 || width > 16384 || height > 16384 ||
        count < static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // Drops the top byte and fixes the byte order: 0x00123456 becomes 12 34 56.
    for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
    }
    // With a null buffer the first call only measures the file; the second writes it into the
    // buffer sized from that.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), width * 3, nullptr) || size == 0) {
        png_image_free(&img);
        return false;
    }
    out->resize(size);
    if (!png_image_write_to_memory(&img, out->data(), &size, 0, rgb.data(), width * 3, nullptr)) {
        png_image_free(&img);
        out->clear();
        return false;
    }
    out->resize(size);
    return true;
}

namespace {
// mgr must stay the first member: libjpeg hands back a pointer to it, which jpegFail casts to the
// whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default one ends the process.
[[noreturn]] void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void jpegQuiet(j_common_ptr) {}

// Decodes into a plain buffer: nothing with a destructor may live between setjmp and longjmp.
// The buffer is the caller's, sized once the header is known.
bool jpegDecode(const void* data, size_t size, int maxSide, int64_t maxPixels, int* width, int* height,
                std::vector<uint32_t>* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.output_message = jpegQuiet;
    // Set before the first libjpeg call that can fail, so that an error in any later one lands
    // here and releases the decoder.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
        !sizeAllowed(cinfo.image_width, cinfo.image_height, maxSide, maxPixels)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Must follow jpeg_read_header, which sets a default output colour space, and precede the
    // start of decompression.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    out->resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height);
    uint32_t* base = out->data();
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the row:
    // at width 640, scanline 2 starts at pixel 1280.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(base + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
}  // namespace

// Owns the vector outside the frame that the long jump returns to, so it is destroyed normally
// after a failure.
bool plat_DecodeJpeg(const void* data, size_t size, int maxSide, int64_t maxPixels, int* width, int* height,
                     std::vector<uint32_t>* pixels) {
    std::vector<uint32_t> out;
    int w = 0, h = 0;
    if (!jpegDecode(data, size, maxSide, maxPixels, &w, &h, &out)) return false;
    *width = w;
    *height = h;
    pixels->swap(out);
    return true;
}
