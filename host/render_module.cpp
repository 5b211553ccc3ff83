#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "diagram/diagram.h"
#include "render_module.h"

// The renderer module (calcframe-render): librsvg and cairo behind one C entry, loaded by the host only
// for --png and --pdf, so that every other command starts without their fifty shared libraries.
namespace calcframe::host {
namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A PNG chunk: length, type, data, CRC of type and data.
std::string Chunk(const char* type, const std::string& data) {
    std::string c;
    const auto be32 = [&c](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) c.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    c += type;
    c += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(c.data() + 4);
    be32(static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(4 + data.size()))));
    return c;
}

// The picture is sRGB, at `dpi` pixels an inch, so that a word processor places it at the SVG's size.
void AddColourAndResolution(std::string& png, double dpi) {
    constexpr std::size_t kAfterHeader = 8 + 25;  // the signature, then IHDR (13 bytes of data)
    if (png.size() < kAfterHeader || png.compare(12, 4, "IHDR") != 0) return;
    const auto kPerMetre = static_cast<std::uint32_t>(dpi / 0.0254 + 0.5);
    std::string phys;
    for (int axis = 0; axis < 2; ++axis) {
        for (int shift = 24; shift >= 0; shift -= 8) phys.push_back(static_cast<char>((kPerMetre >> shift) & 0xFF));
    }
    phys.push_back('\x01');  // unit: the metre
    png.insert(kAfterHeader, Chunk("sRGB", std::string(1, '\0')) + Chunk("pHYs", phys));
}

// librsvg's and GLib's own log messages are not for the user's terminal: a render that fails says why
// in this program's words, with the library's message appended where it gave one.
void Quiet(const gchar* /*domain*/, GLogLevelFlags /*level*/, const gchar* /*message*/, gpointer /*data*/) {}

// The SVG parsed by librsvg, or nullptr with the reason in `error`.
RsvgHandle* Parsed(const std::string& svg, std::string& error) {
    static const bool quiet = [] {
        g_log_set_default_handler(Quiet, nullptr);
        return true;
    }();
    (void)quiet;
    GError* failure = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &failure);
    if (handle == nullptr) {
        error = std::string("cannot render the diagram: ") + (failure != nullptr ? failure->message : "unknown error");
        if (failure != nullptr) g_error_free(failure);
    }
    return handle;
}

bool RenderPdf(const std::string& svg, std::string& pdf, std::string& error) {
    RsvgHandle* handle = Parsed(svg, error);
    if (handle == nullptr) return false;
    GError* failure = nullptr;
    gdouble width = 0, height = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height);
    pdf.clear();
    // PDF points are 1/72 inch, SVG pixels 1/96: the page is the SVG's size.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &pdf, width * 0.75, height * 0.75);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport = {0, 0, width * 0.75, height * 0.75};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure) != FALSE;
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool written = drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!drawn) error = std::string("cannot render the diagram: ") + (failure != nullptr ? failure->message : "");
    else if (!written) error = "cannot write the diagram as PDF";
    if (failure != nullptr) g_error_free(failure);
    g_object_unref(handle);
    return written;
}

bool RenderPng(const std::string& svg, double dpi, std::string& png, std::string& error) {
    const double kPixelsPerUnit = dpi / 96.0;
    RsvgHandle* handle = Parsed(svg, error);
    if (handle == nullptr) return false;
    GError* failure = nullptr;
    gdouble width = 0, height = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height);
    error = diagram::PngSizeFault(width, height, dpi);
    if (!error.empty()) {
        g_object_unref(handle);
        return false;
    }
    const int w = static_cast<int>(width * kPixelsPerUnit + 0.5), h = static_cast<int>(height * kPixelsPerUnit + 0.5);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport = {0, 0, static_cast<double>(w), static_cast<double>(h)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure) != FALSE;
    png.clear();
    const bool written = drawn && cairo_surface_write_to_png_stream(surface, Append, &png) == CAIRO_STATUS_SUCCESS;
    if (written) AddColourAndResolution(png, dpi);
    if (!drawn) error = std::string("cannot render the diagram: ") + (failure != nullptr ? failure->message : "");
    else if (!written) error = "cannot encode the diagram as PNG";
    if (failure != nullptr) g_error_free(failure);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return written;
}

}  // namespace
}  // namespace calcframe::host

extern "C" CALCFRAME_RENDER_EXPORT int calcframe_render(int kind, const char* svg, size_t svgSize, double dpi,
                                                        void (*append)(void*, const char*, size_t), void* out,
                                                        char* error, size_t errorSize) {
    std::string picture, why;
    const std::string text(svg, svgSize);
    const bool ok = kind == kCalcframeRenderPng ? calcframe::host::RenderPng(text, dpi, picture, why)
                                                : calcframe::host::RenderPdf(text, picture, why);
    if (ok) {
        append(out, picture.data(), picture.size());
    } else if (errorSize > 0) {
        std::strncpy(error, why.c_str(), errorSize - 1);
        error[errorSize - 1] = '\0';
    }
    return ok ? 1 : 0;
}
