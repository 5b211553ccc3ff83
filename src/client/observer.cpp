#include "client/observer.h"

#include "client/numbers.h"

namespace calcframe::client {

bool ParseObserver(std::string_view text, int& degrees) {
    text = Trimmed(text);
    if (text == "2" || text == "10") {
        degrees = text == "2" ? 2 : 10;
        return true;
    }
    return false;
}

}  // namespace calcframe::client
