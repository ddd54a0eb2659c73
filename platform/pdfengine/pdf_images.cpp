// Images: ARGB pixels deflated (their alpha as a soft mask, or put onto
// white where PDF/A allows no transparency, the pixels nothing covers left
// out by a stencil), JPEG data passed through as it is, PNG data decoded
// and deflated.
#include "platform/pdfengine/pdf_document.h"
#include "platform/pdfengine/pdf_util.h"

#include <png.h>
// libjpeg's header wants the standard types first.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <cstring>

namespace kesto::pdfengine {

namespace {

struct JpegInfo {
    int width = 0, height = 0, components = 0;
};

// The frame header of JPEG data; false when the bytes are no JPEG.
bool ReadJpegInfo(const std::string& d, JpegInfo& info) {
    // The bytes are read as unsigned, since a plain char may be signed and would then never equal
    // 0xFF or shift correctly.
    const auto* p = reinterpret_cast<const uint8_t*>(d.data());
    const size_t n = d.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    size_t i = 2;
    // Walks from marker to marker; every header needs four bytes here, two of marker and two of
    // length. A segment at 2 with length 16 puts the next marker at 2 + 2 + 16 = 20.
    while (i + 4 <= n) {
        if (p[i] != 0xFF) return false;
        const uint8_t marker = p[i + 1];
        // A marker may be preceded by any number of 0xFF fill bytes, so this moves on one byte and
        // looks again.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // The length is big-endian and counts its own two bytes, so less than 2 is malformed. The
        // check against the end keeps the reads below inside the data.
        const size_t len = size_t(p[i + 2]) << 8 | p[i + 3];
        if (len < 2 || i + 2 + len > n) return false;
        // Frame headers are C0 to CF except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // conditioning), which share the range but hold no picture size.
        const bool sof = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 &&
                         marker != 0xCC;
        if (sof) {
            // A length of 8 just reaches the component count at i + 9, the last byte read here.
            if (len < 8) return false;
            // The height comes before the width in a frame header; the byte skipped at i + 4 is
            // the sample precision.
            info.height = p[i + 5] << 8 | p[i + 6];
            info.width = p[i + 7] << 8 | p[i + 8];
            info.components = p[i + 9];
            return info.width > 0 && info.height > 0 &&
                   (info.components == 1 || info.components == 3 || info.components == 4);
        }
        // Once the scan or the end of the image is reached without a frame header, no size can be
        // given.
        if (marker == 0xDA || marker == 0xD9) return false;
        i += 2 + len;
    }
    return false;
}

// The read position in PNG data held in memory. The string is only pointed to and has to outlive
// the decoding.
struct PngSource {
    const std::string* data;
    size_t at;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in DecodePng, so the copy below never runs
    // past the data.
    if (src->at + n > src->data->size()) png_error(png, "truncated");
    std::memcpy(out, src->data->data() + src->at, n);
    src->at += n;
}

// Decodes PNG data into ARGB pixels; false when it is no PNG.
bool DecodePng(const std::string& data, std::vector<uint32_t>& pixels, int& w, int& h) {
    // The size is tested first because the signature check reads eight bytes. It does not consume
    // them: the source starts at 0 and libpng reads the signature again.
    if (data.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, 8))
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    PngSource src{&data, 0};
    // Both vectors are declared before setjmp, so that a jump back from libpng passes over no
    // constructor or destructor of theirs.
    std::vector<png_bytep> rows;
    std::vector<uint8_t> buffer;
    // Every libpng error below comes back here, where the structures are released and the decoding
    // fails as a whole.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, PngRead);
    // Images larger than the data could describe are refused before any
    // memory is taken for them.
    png_set_user_limits(png, 20000, 20000);
    png_read_info(png, info);
    w = int(png_get_image_width(png, info));
    h = int(png_get_image_height(png, info));
    // The limits per side still let 20000 by 20000 through, so the product is bounded as well:
    // 12000 by 9000 is 108 million pixels and is refused.
    if (uint64_t(w) * uint64_t(h) > 100000000ull) png_error(png, "too large");
    // These transformations bring every PNG colour type to four bytes a pixel, R, G, B, A. The
    // buffer size and the loop at the end rely on that; the filler of 0xFF goes only to images
    // that have no alpha of their own.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Has to follow the transformations and come before the rows are read, as it puts them into
    // effect.
    png_read_update_info(png, info);
    buffer.resize(size_t(w) * size_t(h) * 4);
    rows.resize(size_t(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = buffer.data() + size_t(y) * size_t(w) * 4;
    // Reads all passes of an interlaced image into the same rows. The row pointers lead into the
    // buffer, which must not be resized before this is done.
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    pixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = buffer.data() + i * 4;
        // The bytes 10 20 30 80 (hexadecimal) become the pixel 0x80102030.
        pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return true;
}

// The libjpeg error manager has to stay the first member: JpegFail gets a pointer to it and casts
// it back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that its error exit does not return, so this leaves by a jump into
// DecodeJpegSmall.
void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Swallows warnings and trace messages, so that damage libjpeg can work around neither prints
// anything nor ends the decoding.
void JpegQuiet(j_common_ptr, int) {}

} // namespace

// Decodes a JPEG at an eighth of its size, for thumbnails, into opaque ARGB pixels. libjpeg rounds
// the size up: 801 by 600 gives 101 by 75.
bool DecodeJpegSmall(const std::string& jpeg, std::vector<uint32_t>& pixels, int& w, int& h) {
    JpegInfo info;
    if (!ReadJpegInfo(jpeg, info)) return false;
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegFail;
    error.mgr.emit_message = JpegQuiet;
    std::vector<uint8_t> row;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    // libjpeg turns grey and YCbCr into RGB itself but offers no way from four components to RGB,
    // so those are taken as CMYK and converted in the loop.
    cinfo.out_color_space = cinfo.num_components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    w = int(cinfo.output_width);
    h = int(cinfo.output_height);
    const int n = cinfo.output_components;
    pixels.assign(size_t(w) * size_t(h), 0xFFFFFFFFu);
    row.resize(size_t(w) * size_t(n));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // The row number is taken before the call, which moves output_scanline on.
        const int y = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row.data() + size_t(x) * size_t(n);
            uint32_t r, g, b;
            if (n == 4) {
                // Adobe's inverted CMYK, as the PDF's Decode array reads it.
                r = uint32_t(p[0]) * p[3] / 255;
                // The stored values are inverted, 255 meaning no ink, so a product with the black
                // channel gives the colour directly: 200 with a black of 128 becomes 200 * 128 /
                // 255 = 100.
                g = uint32_t(p[1]) * p[3] / 255;
                b = uint32_t(p[2]) * p[3] / 255;
            } else {
                r = p[0];
                g = p[1];
                b = p[2];
            }
            pixels[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return w > 0 && h > 0;
}

// Returns the object number of the image, or 0 when there are no pixels. Pixels met before give
// the object already written for them.
int Document::addArgbImage(const uint32_t* pixels, int w, int h) {
    if (!pixels || w <= 0 || h <= 0) return 0;
    const size_t n = size_t(w) * size_t(h);
    // The size is part of the key, because the same run of pixels may be 2 by 8 or 4 by 4.
    const uint64_t key = Hash64(std::string_view(reinterpret_cast<const char*>(pixels), n * 4),
                                Hash64(std::to_string(w) + 'x' + std::to_string(h)));
    auto it = FImagesByHash.find(key);
    if (it != FImagesByHash.end()) return it->second;
    std::string rgb(n * 3, '\0');
    std::string alpha(n, '\0');
    // Without transparency the pixels nothing covers are left out by a
    // stencil (one bit a pixel, rows to whole bytes, 1: not painted), so
    // that what lies below shows there as it does on the screen.
    const size_t rowBytes = (size_t(w) + 7) / 8;
    // A row of 10 pixels takes (10 + 7) / 8 = 2 bytes; the spare bits at its end stay 0.
    std::string stencil(rowBytes * size_t(h), '\0');
    bool transparent = false, clear = false;
    const bool compose = noTransparency();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (a != 255) {
            transparent = true;
            if (compose) {
                // Onto white paper.
                r = (r * a + 255 * (255 - a) + 127) / 255;
                // Adding 127 rounds to the nearest value: black at alpha 128 becomes (0 + 255 *
                // 127 + 127) / 255 = 127.
                g = (g * a + 255 * (255 - a) + 127) / 255;
                b = (b * a + 255 * (255 - a) + 127) / 255;
            }
            // Only wholly clear pixels go into the stencil; partly covered ones are painted in
            // their colour mixed with white.
            if (a == 0) {
                clear = true;
                const size_t x = i % size_t(w), y = i / size_t(w);
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the second byte of
                // its row.
                stencil[y * rowBytes + x / 8] |= char(0x80 >> (x % 8));
            }
        }
        rgb[i * 3] = char(r);
        rgb[i * 3 + 1] = char(g);
        rgb[i * 3 + 2] = char(b);
        alpha[i] = char(a);
    }
    std::string dict = "/Type /XObject /Subtype /Image /Width " + Int(w) + " /Height " + Int(h) +
                       " /ColorSpace /DeviceRGB /BitsPerComponent 8";
    // The mask is stored before the image, whose dictionary needs its number. An image of opaque
    // pixels gets neither kind, and one composed onto white without clear pixels needs none
    // either.
    if (transparent && !compose) {
        const int mask =
            FStore.addStream("/Type /XObject /Subtype /Image /Width " + Int(w) + " /Height " +
                                 Int(h) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                             alpha, true);
        dict += " /SMask " + Ref(mask);
    } else if (clear && compose) {
        const int mask =
            FStore.addStream("/Type /XObject /Subtype /Image /Width " + Int(w) + " /Height " +
                                 Int(h) + " /ImageMask true /BitsPerComponent 1",
                             stencil, true);
        dict += " /Mask " + Ref(mask);
    }
    const int id = FStore.addStream(dict, rgb, true);
    FImagesByHash[key] = id;
    return id;
}

// Returns the object number, -1 when the data is no JPEG with a usable frame header, or -2 when
// its size differs from the declared one. A declared size of 0 is not checked.
int Document::addJpeg(const std::string& jpeg, int declaredW, int declaredH, int colorKind) {
    JpegInfo info;
    if (!ReadJpegInfo(jpeg, info)) return -1;
    if ((declaredW > 0 && declaredW != info.width) || (declaredH > 0 && declaredH != info.height))
        return -2;
    // The same picture placed again (twice in the text, or by two image
    // objects of the same data) is one image of the file.
    const uint64_t key = Hash64(jpeg, Hash64("jpeg"));
    // Found in the same map as the ARGB images; the word hashed into the key sets JPEG data apart
    // from pixels.
    auto known = FImagesByHash.find(key);
    if (known != FImagesByHash.end()) return known->second;
    const char* space = info.components == 1   ? "/DeviceGray"
                        : info.components == 4 ? "/DeviceCMYK"
                                               : "/DeviceRGB";
    (void)colorKind;
    std::string dict = "/Type /XObject /Subtype /Image /Width " + Int(info.width) + " /Height " +
                       Int(info.height) + " /ColorSpace " + space +
                       " /BitsPerComponent 8 /Filter /DCTDecode";
    // CMYK JPEGs written by Adobe's tools store inverted values.
    if (info.components == 4) dict += " /Decode [1 0 1 0 1 0 1 0]";
    // The object is put together by hand, as the data is compressed already. The length counts the
    // JPEG bytes alone, not the line breaks around them.
    dict += " /Length " + Int(int64_t(jpeg.size()));
    const int id = FStore.add("<< " + dict + " >>\nstream\n" + jpeg + "\nendstream");
    FImagesByHash[key] = id;
    return id;
}

// Goes through the ARGB pixels, so a PNG gets its transparency handled there and shares an object
// with equal pixels from any other source.
int Document::addPng(const std::string& png) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!DecodePng(png, pixels, w, h)) return -1;
    return addArgbImage(pixels.data(), w, h);
}

int32_t Document::imageAction(PDFImageRecord* rec) {
    if (!rec) return -1;
    // Set first, so that a record whose image fails does not keep an old id.
    rec->id = -1;
    int object = 0;
    // Encoded data goes before raw pixels, and those before the handle. Data of an unknown kind
    // fails without trying the others.
    if (rec->data && rec->datalen > 0) {
        const std::string data(static_cast<const char*>(rec->data), size_t(rec->datalen));
        if (rec->kind == WPPDF_IMAGE_JPEG || rec->kind == WPPDF_IMAGE_JPEG_GRAY ||
            rec->kind == WPPDF_IMAGE_JPEG_CMYK)
            object = addJpeg(data, 0, 0, rec->kind);
        else if (rec->kind == WPPDF_IMAGE_PNG)
            object = addPng(data);
        else
            object = -1;
    } else if (rec->bits && rec->srcw > 0 && rec->srch > 0 && rec->kind == WPPDF_IMAGE_ARGB) {
        object = addArgbImage(static_cast<const uint32_t*>(rec->bits), rec->srcw, rec->srch);
    } else if (rec->handle) {
        // An image given before, drawn again by its id.
        auto it = FImages.find(int32_t(reinterpret_cast<intptr_t>(rec->handle)));
        // The handle carries the number returned as id by an earlier call, not a pointer to
        // anything.
        object = it == FImages.end() ? -1 : it->second.object;
    } else {
        object = -1;
    }
    // Catches the 0 for missing pixels as well as the negative results.
    if (object <= 0) {
        report(WPPDF_ERR_IMAGEDATA, "The image data cannot be decoded");
        return -1;
    }
    const int32_t id = object;
    FImages[id] = Image{object, 0, 0};
    rec->id = id;
    // Without an open page or form, or without a size, the image is only registered; a later call
    // can draw it by its id.
    if ((FPageOpen || FForm) && rec->w > 0 && rec->h > 0) {
        Content& c = content();
        const std::string name = imageName(object);
        placeImage(name, object);
        // From the resolution of the content to points: 300 units at 600 per inch are 300 * 72 /
        // 600 = 36 points.
        const double x = rec->x * 72.0 / c.xres, y = rec->y * 72.0 / c.yres;
        const double w = rec->w * 72.0 / c.xres, h = rec->h * 72.0 / c.yres;
        // The record measures y downwards from the top edge, PDF upwards from the bottom: on a
        // height of 842, an image at 100 and 50 high has its lower edge at 842 - 100 - 50 = 692.
        c.ops += "q " + Num(w) + " 0 0 " + Num(h) + ' ' + Num(x) + ' ' + Num(c.height - y - h) +
                 " cm " + Name(name) + " Do Q\n";
        if (Thumbnail* t = thumbnail()) {
            // The thumbnail's matrix keeps y measured from the top, so it takes y as it is and not
            // the turned value written to the page.
            const double m[6] = {w, 0, 0, h, x, y};
            if (rec->data && rec->datalen > 0 && rec->kind == WPPDF_IMAGE_PNG) {
                std::vector<uint32_t> pixels;
                int pw = 0, ph = 0;
                if (DecodePng(
                        std::string(static_cast<const char*>(rec->data), size_t(rec->datalen)),
                        pixels, pw, ph))
                    t->image(pixels.data(), pw, ph, m);
            } else if (rec->bits && rec->kind == WPPDF_IMAGE_ARGB && !rec->data) {
                t->image(static_cast<const uint32_t*>(rec->bits), rec->srcw, rec->srch, m);
            } else if (rec->data && rec->datalen > 0) {
                std::vector<uint32_t> pixels;
                int pw = 0, ph = 0;
                // A picture that fails to decode here is merely left out of the thumbnail; the
                // page has it already.
                if (DecodeJpegSmall(
                        std::string(static_cast<const char*>(rec->data), size_t(rec->datalen)),
                        pixels, pw, ph))
                    t->image(pixels.data(), pw, ph, m);
            }
        }
    }
    return id;
}

} // namespace kesto::pdfengine
