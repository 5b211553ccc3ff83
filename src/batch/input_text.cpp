/*
 * Turns an input that arrives in pieces cut anywhere into UTF-8. The first bytes are held in head_
 * until they can no longer grow into a known signature; then Begin refuses a workbook or fixes the
 * encoding, and Convert handles those bytes and all later pieces. UTF-16 state left over from one
 * piece carries into the next, so Finish must come last to release held bytes and close an
 * incomplete character.
 */
#include "batch/input_text.h"

#include <algorithm>
#include <iterator>

namespace calcframe::batch {
namespace {

// Begin picks the two workbook entries by index, 3 and 4, so the order matters.
constexpr std::string_view kSignatures[] = {
    {"\xEF\xBB\xBF", 3},
    {"\xFF\xFE", 2},
    {"\xFE\xFF", 2},
    {"PK\x03\x04", 4},  // BOMs; a zip (.xlsx, .ods)
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8},  // an OLE2 file (.xls)
};

// Whether more bytes could still make `head` one of the signatures: until not, the encoding waits.
bool Undecided(std::string_view head) {
    // "PK" still waits, "PX" does not; an empty head waits too, and eight bytes or more never do.
    return std::any_of(std::begin(kSignatures), std::end(kSignatures),
                       [&](std::string_view s) { return head.size() < s.size() && s.substr(0, head.size()) == head; });
}

// The lead byte's high bits give the length, each later byte carries six bits: 0xE9 becomes C3 A9.
void AppendUtf8(unsigned code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

constexpr unsigned kReplacement = 0xFFFD;  // for a surrogate without its other half

}  // namespace

bool InputText::Begin(std::string& out, std::string& error) {
    const std::string_view h = head_;
    if (h.substr(0, 4) == kSignatures[3] || h.substr(0, 8) == kSignatures[4]) {
        error = "this is a spreadsheet workbook, not CSV: save it as \"CSV UTF-8\"";
        return false;
    }
    size_t mark = 0;
    encoding_ = Encoding::Utf8;
    if (h.substr(0, 3) == "\xEF\xBB\xBF") {
        encoding_ = Encoding::Utf8Bom;
        mark = 3;
    } else if (h.substr(0, 2) == "\xFF\xFE") {
        encoding_ = Encoding::Utf16Le;
        mark = 2;
    } else if (h.substr(0, 2) == "\xFE\xFF") {
        encoding_ = Encoding::Utf16Be;
        mark = 2;
    }
    std::string head;
    // encoding_ is already set here, because Convert chooses its path by it.
    head.swap(head_);
    Convert(std::string_view(head).substr(mark), out);
    return true;
}

bool InputText::Feed(std::string_view bytes, std::string& out, std::string& error) {
    if (encoding_ != Encoding::Unknown) {
        Convert(bytes, out);
        return true;
    }
    head_.append(bytes);
    return Undecided(head_) || Begin(out, error);  // until the first bytes tell the encoding
}

bool InputText::Finish(std::string& out, std::string& error) {
    // An input as short as "P", or empty, is still undecided here and is settled as it stands.
    if (encoding_ == Encoding::Unknown && !Begin(out, error)) return false;
    // One replacement stands for both leftovers when a high surrogate and an odd byte are pending.
    if (oddByte_ >= 0 || high_ != 0) AppendUtf8(kReplacement, out);  // the input ends inside a character
    oddByte_ = -1;
    high_ = 0;
    return true;
}

void InputText::Convert(std::string_view bytes, std::string& out) {
    if (encoding_ == Encoding::Utf8 || encoding_ == Encoding::Utf8Bom) {
        out.append(bytes);
        return;
    }
    const bool little = encoding_ == Encoding::Utf16Le;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // -1 means no byte is held, since 0 is a valid first byte.
        if (oddByte_ < 0) {
            oddByte_ = b;
            continue;
        }
        const unsigned unit = little ? (static_cast<unsigned>(b) << 8) | static_cast<unsigned>(oddByte_)
                                     : (static_cast<unsigned>(oddByte_) << 8) | b;
        oddByte_ = -1;
        if (high_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00), out);
                high_ = 0;
                continue;
            }
            // Only the waiting half is replaced; the current unit is still read below and may
            // itself be a new high surrogate.
            AppendUtf8(kReplacement, out);
            high_ = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            AppendUtf8(kReplacement, out);
        } else {
            AppendUtf8(unit, out);
        }
    }
}

}  // namespace calcframe::batch
