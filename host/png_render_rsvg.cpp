/*
 * Renders an SVG to PNG in memory with librsvg and cairo linked in directly, at a fixed scale. The
 * text is parsed into a handle, drawn on an ARGB image surface, and encoded by cairo through a
 * callback that collects the bytes in the caller's string.
 */
#include <cairo.h>
#include <librsvg/rsvg.h>

#include "png_render.h"

namespace calcframe::host {
namespace {

constexpr double kPixelsPerUnit = 2.0;  // twice the SVG's size: sharp when pasted into a document

// cairo delivers the PNG in pieces, in order, so appending each one rebuilds the whole stream.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string PngUnavailable() { return ""; }

bool RenderPng(const std::string& svg, std::string& png, std::string& error) {
    GError* failure = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &failure);
    if (handle == nullptr) {
        error = std::string("cannot render the diagram: ") + (failure != nullptr ? failure->message : "unknown error");
        if (failure != nullptr) g_error_free(failure);
        return false;
    }
    gdouble width = 0, height = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height);
    // Adding 0.5 before the cast rounds to the nearest pixel: a width of 100.3 gives 200.6, then
    // 201.1, so 201.
    const int w = static_cast<int>(width * kPixelsPerUnit + 0.5), h = static_cast<int>(height * kPixelsPerUnit + 0.5);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport = {0, 0, static_cast<double>(w), static_cast<double>(h)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure) != FALSE;
    png.clear();
    // Encoding is skipped after a failed drawing, so `written` is true only when both steps
    // succeeded.
    const bool written = drawn && cairo_surface_write_to_png_stream(surface, Append, &png) == CAIRO_STATUS_SUCCESS;
    if (!drawn) error = std::string("cannot render the diagram: ") + (failure != nullptr ? failure->message : "");
    else if (!written) error = "cannot encode the diagram as PNG";
    if (failure != nullptr) g_error_free(failure);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return written;
}

}  // namespace calcframe::host
