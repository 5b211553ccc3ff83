// The bytes of a CSV input as UTF-8 text, whatever a spreadsheet saved: a UTF-8 or UTF-16 byte-order
// mark is taken off (and remembered, for the output), UTF-16 is converted, and a workbook saved under a
// .csv name is recognised by its first bytes before anything is read as text.
#pragma once

#include <string>
#include <string_view>

namespace calcframe::batch {

class InputText {
public:
    enum class Encoding { Unknown, Utf8, Utf8Bom, Utf16Le, Utf16Be };

    // Appends the text of `bytes` to `out`; false with the reason in `error` when the input is no text
    // this program reads (a workbook).
    bool Feed(std::string_view bytes, std::string& out, std::string& error);
    // The end of the input: the bytes held back to tell the encoding, or an odd UTF-16 byte.
    bool Finish(std::string& out, std::string& error);

    [[nodiscard]] Encoding Found() const { return encoding_; }
    [[nodiscard]] bool HadByteOrderMark() const {
        return encoding_ != Encoding::Utf8 && encoding_ != Encoding::Unknown;
    }

private:
    bool Begin(std::string& out, std::string& error);  // the encoding from the first bytes, then their text
    void Convert(std::string_view bytes, std::string& out);

    Encoding encoding_ = Encoding::Unknown;
    std::string head_;  // the first bytes, until they tell the encoding
    int oddByte_ = -1;  // UTF-16: the first byte of a unit split across two pieces
    unsigned high_ = 0;  // UTF-16: a high surrogate waiting for its low half
};

}  // namespace calcframe::batch
