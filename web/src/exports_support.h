// What the page's exports share: the text an export returns, and the observer, white and drawing
// options as the page passes them.
#pragma once

#include <string>

#include "client/conditions.h"
#include "diagram/diagram.h"

namespace calcframe::web {

// The text an export returns, held until the next Give: the page reads it (UTF8ToString) at once.
// The module runs on one thread (the page's, or a worker's own copy of the module).
const char* Give(std::string text);
const char* Held();

// The observer as --observer reads it and the white as --white does ("" for E); false with the reason given.
bool ConditionsOf(const char* observer, const char* white, client::Conditions& c);

// options: width, height, font scale, legend (0 right, 1 below, 2 none), fill (0 the diagram's
// default, 1 colours, 2 grey, 3 none).
diagram::DrawOptions DrawOptionsOf(const double* options);

}  // namespace calcframe::web
