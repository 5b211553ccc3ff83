// The observers as the front ends name them: the one place a name or a number becomes an observer.
#pragma once

#include <string>
#include <string_view>

#include "locus/observers.h"

namespace calcframe::colour {

// The observer a text names: a number equal to its field size ("2", "10", "10.0"; blanks around it
// aside), its id ("cie1964-10") or colour-science's name for it ("CIE 1964 10 Degree Standard
// Observer"), ids and names in any case; nullptr for any other text.
const Observer* FindObserver(std::string_view text);

// The observer of this field size (2, 10), or nullptr.
const Observer* ObserverOfDegrees(double degrees);

// The observers' field sizes, `between` between them and `last` before the last: "2 or 10".
std::string ObserverNumbers(const char* between = ", ", const char* last = " or ");

// "the observer is 2 or 10, not <text>": the message for a text FindObserver refuses.
std::string UnknownObserver(std::string_view text);

}  // namespace calcframe::colour
