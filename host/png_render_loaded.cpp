/*
 * Renders an SVG to PNG or PDF through a module opened at run time, so the program itself does not
 * link librsvg. Whichever public function is called first searches for the module and resolves its
 * C entry. The outcome, a function pointer or a sentence saying why there is none, stays in one
 * static Renderer that later calls only read. A render passes the SVG and a callback through that
 * pointer, and the bytes land in the caller's string.
 */
#include <cstddef>
#include <mutex>
#include <string>

#include "client/plugin_loader.h"
#include "platform.h"
#include "png_render.h"
#include "render_module.h"

namespace calcframe::host {
namespace {

// Once Module() has filled it, either `render` is set and `unavailable` is empty, or the reverse.
struct Renderer {
    client::PluginLibrary library;
    CalcframeRenderFn render = nullptr;
    std::string unavailable;  // why there is none
};

// The module beside the program, then in the installed library directory; loaded once, on first use,
// and never unloaded: glib's types cannot be unregistered, and its caches live to the process's end.
const Renderer& Module() {
    static Renderer& r = *new Renderer;  // NOLINT(cppcoreguidelines-owning-memory): kept loaded until exit
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string dir = platform::ProgramDirectory();
        std::string why, tried;
        for (const char* relative : {"/" CALCFRAME_RENDER_FILE, "/" CALCFRAME_RENDER_FROM_BIN}) {
            const std::string path = dir + relative;
            tried += (tried.empty() ? "" : ", ") + path;
            // A path that is no regular file is passed over; the first regular file ends the
            // search, even if it fails to open or lacks the entry.
            if (platform::IdentityOf(path).kind != platform::FileKind::Regular) continue;
            if (!r.library.Open(path, why)) break;
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a symbol's address is its function
            r.render = reinterpret_cast<CalcframeRenderFn>(r.library.Symbol("calcframe_render"));
            if (r.render == nullptr) why = path + " has no entry calcframe_render";
            break;
        }
        if (r.render == nullptr) {
            r.unavailable =
                "--png and --pdf need the renderer calcframe-render (librsvg), installed with "
                "calcframe-host: " +
                (why.empty() ? "not found (looked for " + tried + ")" : why) +
                "; --svg writes the diagram without it (nothing was written)";
        }
    });
    return r;
}

// `out` is the std::string given as `&picture`; the explicit size keeps the zero bytes of a binary
// picture.
void Append(void* out, const char* data, std::size_t size) { static_cast<std::string*>(out)->append(data, size); }

bool Render(int kind, const std::string& svg, double dpi, std::string& picture, std::string& error) {
    const Renderer& r = Module();
    if (r.render == nullptr) {
        error = r.unavailable;
        return false;
    }
    picture.clear();
    char why[512] = {};
    // The entry returns 1 for success, unlike an exit code; a reason longer than 511 characters
    // arrives cut.
    if (r.render(kind, svg.data(), svg.size(), dpi, Append, &picture, why, sizeof why) != 0) return true;
    error = why;
    return false;
}

}  // namespace

bool RenderPng(const std::string& svg, double dpi, std::string& png, std::string& error) {
    return Render(kCalcframeRenderPng, svg, dpi, png, error);
}

bool RenderPdf(const std::string& svg, std::string& pdf, std::string& error) {
    // The module ignores the resolution for a PDF, so 0.0 only fills the parameter.
    return Render(kCalcframeRenderPdf, svg, 0.0, pdf, error);
}

std::string PngUnavailable() { return Module().unavailable; }
std::string PdfUnavailable() { return Module().unavailable; }

}  // namespace calcframe::host
