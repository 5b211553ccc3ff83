#include "client/observer.h"

#include "client/numbers.h"

namespace calcframe::client {

bool ParseObserver(std::string_view text, int& degrees) {
    double value = 0.0;  // by the one number rule: "10", " 10", "10.0" and "1e1" are all ten
    if (!ParseNumber(text, value) || !(value == 2.0 || value == 10.0)) return false;
    degrees = value == 2.0 ? 2 : 10;
    return true;
}

}  // namespace calcframe::client
