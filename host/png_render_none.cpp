#include "png_render.h"

namespace calcframe::host {

// Built without librsvg: the option is there, and says what it needs.
bool RenderPng(const std::string&, std::string&, std::string& error) {
    error = "this calcframe-host was built without librsvg (Debian: librsvg2-dev), so --png is not available; "
            "write the diagram with --svg and convert it";
    return false;
}

}  // namespace calcframe::host
