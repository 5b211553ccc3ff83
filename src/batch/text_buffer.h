// A chunk's output text: bytes the rows are written into through a cursor. Unlike std::string it
// never fills what it grows by with zeros, and keeps its memory when cleared, for the next chunk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace calcframe::batch {

class TextBuffer {
public:
    [[nodiscard]] const char* data() const { return data_.get(); }
    [[nodiscard]] size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::string_view view() const { return {data_.get(), size_}; }
    void clear() { size_ = 0; }

    // Room for `bytes` more after the text; Commit says where the text now ends.
    char* Room(size_t bytes) {
        if (capacity_ - size_ < bytes) Grow(size_ + bytes);
        return data_.get() + size_;
    }
    void Commit(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }

    void append(std::string_view text) {
        char* at = Room(text.size());
        if (!text.empty()) std::memcpy(at, text.data(), text.size());
        size_ += text.size();
    }
    TextBuffer& operator+=(std::string_view text) {
        append(text);
        return *this;
    }

private:
    void Grow(size_t least) {
        const size_t capacity = std::max({least, 2 * capacity_, size_t{256}});
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

}  // namespace calcframe::batch
