/*
 * Reads a picture's dimensions and resolution from memory and converts them to points. The
 * extension picks one of four decoders; each wraps the bytes in a source its library can read,
 * takes the pixel size and any resolution, and releases the library's objects before it returns.
 * libjpeg and libpng report fatal errors by a long jump back into the decoder, giflib and libtiff
 * by return values; both ways end in an empty result. State lives on the stack of one call, and
 * the caller's bytes must stay valid during it.
 */
#include "PictureSizes.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace {

using Size = CatalogueHits::PictureSize;

// Pixels at dpi dots per inch in points; 72 dpi when the picture gives no resolution.
int64_t points(uint64_t pixels, double dpi)
{
    // Written as a negation so that NaN counts as no resolution, along with zero and negative
    // values. Otherwise the result is truncated: 1001 pixels at 300 dpi give 240.
    if (!(dpi > 0))
        return int64_t(pixels);
    return int64_t(double(pixels) * 72.0 / dpi);
}

struct JpegError {
    // Must stay the first member: libjpeg hands back only a pointer to the manager, and jpegFail
    // casts it to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return; its default ends the process.
void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// Serves the PNG and the GIF reader. Both keep at within the size of bytes, so the subtractions
// that give the remaining length cannot wrap.
struct PngSource {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

void pngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // libpng's read callback cannot report a short read, so a request beyond the end becomes an
    // error, which pngFail turns into the jump.
    if (count > source->bytes.size() - source->at)
        png_error(png, "past the end");
    std::memcpy(out, source->bytes.data() + source->at, count);
    source->at += count;
}

void pngQuiet(png_structp, png_const_charp) {}

void pngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

int gifRead(GifFileType* gif, GifByteType* out, int count)
{
    auto* source = static_cast<PngSource*>(gif->UserData);
    // A short count is allowed here; giflib takes it as a failed read.
    size_t n = std::min(size_t(count > 0 ? count : 0), source->bytes.size() - source->at);
    std::memcpy(out, source->bytes.data() + source->at, n);
    source->at += n;
    return int(n);
}

// Here at may lie past the end, since tiffSeek accepts any offset; tiffRead then returns 0.
struct TiffSource {
    std::span<const uint8_t> bytes;
    toff_t at = 0;
};

tsize_t tiffRead(thandle_t handle, tdata_t out, tsize_t count)
{
    auto* source = static_cast<TiffSource*>(handle);
    if (count <= 0 || source->at >= source->bytes.size())
        return 0;
    size_t n = std::min(size_t(count), size_t(source->bytes.size() - source->at));
    std::memcpy(out, source->bytes.data() + source->at, n);
    source->at += n;
    return tsize_t(n);
}

tsize_t tiffWrite(thandle_t, tdata_t, tsize_t)
{
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffSource*>(handle);
    toff_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? toff_t(source->bytes.size()) : 0;
    // A negative offset arrives as a huge unsigned value and the sum wraps to the right place:
    // from 100, an offset of -20 gives 80.
    source->at = base + offset;
    return source->at;
}

int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->bytes.size();
}

// Zero tells libtiff that no mapping is available, so it goes through tiffRead.
int tiffMap(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void tiffUnmap(thandle_t, tdata_t, toff_t) {}

// A nonzero result marks the message as handled, which keeps libtiff from passing it to its global
// handlers.
int tiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

std::optional<Size> PictureSizes::of(std::string_view extension, std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return std::nullopt;
    if (extension == "jpg" || extension == "jpeg")
        return jpeg(bytes);
    if (extension == "png")
        return png(bytes);
    if (extension == "gif")
        return gif(bytes);
    if (extension == "tif" || extension == "tiff")
        return tiff(bytes);
    return std::nullopt;
}

std::optional<Size> PictureSizes::jpeg(std::span<const uint8_t> bytes)
{
    jpeg_decompress_struct info;
    JpegError error;
    // Fills in the default handlers, so the two replacements have to follow it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegQuiet;
    jpeg_create_decompress(&info);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // The header is enough for size and density; no pixels are decompressed.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    double xDpi = 0, yDpi = 0;
    // Unit 1 is dots per inch and unit 2 dots per centimetre, so 118 becomes 299.72 dpi. Unit 0
    // gives only an aspect ratio and leaves the 72 dpi rule in force.
    if (info.saw_JFIF_marker && info.density_unit == 1) {
        xDpi = info.X_density;
        yDpi = info.Y_density;
    } else if (info.saw_JFIF_marker && info.density_unit == 2) {
        xDpi = info.X_density * 2.54;
        yDpi = info.Y_density * 2.54;
    }
    Size size{points(info.image_width, xDpi), points(info.image_height, yDpi)};
    jpeg_destroy_decompress(&info);
    return size;
}

std::optional<Size> PictureSizes::png(std::span<const uint8_t> bytes)
{
    // The length test comes first because the signature comparison reads 8 bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    PngSource source{bytes, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);
    png_uint_32 xPerMetre = 0, yPerMetre = 0;
    int unit = 0;
    double xDpi = 0, yDpi = 0;
    if (png_get_pHYs(png, info, &xPerMetre, &yPerMetre, &unit) && unit == PNG_RESOLUTION_METER) {
        // An inch is 0.0254 metres: 3780 pixels per metre are about 96 dpi.
        xDpi = xPerMetre * 0.0254;
        yDpi = yPerMetre * 0.0254;
    }
    Size size{points(png_get_image_width(png, info), xDpi), points(png_get_image_height(png, info), yDpi)};
    png_destroy_read_struct(&png, &info, nullptr);
    return size;
}

std::optional<Size> PictureSizes::gif(std::span<const uint8_t> bytes)
{
    PngSource source{bytes, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&source, gifRead, &error);
    if (!file)
        return std::nullopt;
    // Decodes the whole file, so a picture cut short is refused. The size is copied before closing
    // frees the file, and one close serves both outcomes.
    const bool decoded = DGifSlurp(file) == GIF_OK && file->ImageCount > 0;
    Size size{file->SWidth, file->SHeight};
    DGifCloseFile(file, &error);
    if (!decoded)
        return std::nullopt;
    return size;
}

std::optional<Size> PictureSizes::tiff(std::span<const uint8_t> bytes)
{
    TiffSource source{bytes, 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // The handlers are set before opening, because opening already parses the header and may
    // report errors.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    TIFF* file = TIFFClientOpenExt("picture", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
        tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!file)
        return std::nullopt;
    uint32_t width = 0, height = 0;
    float xResolution = 0, yResolution = 0;
    uint16_t unit = RESUNIT_INCH;
    const bool sized = TIFFGetField(file, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(file, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(file, TIFFTAG_XRESOLUTION, &xResolution);
    TIFFGetField(file, TIFFTAG_YRESOLUTION, &yResolution);
    TIFFGetFieldDefaulted(file, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFClose(file);
    if (!sized)
        return std::nullopt;
    // With no absolute unit the factor 0 cancels the resolution, so points falls back to 72 dpi; a
    // missing resolution tag does the same.
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
    return Size{points(width, xResolution * perInch), points(height, yResolution * perInch)};
}
