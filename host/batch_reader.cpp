/*
 * Passes the input through a splitter that calls back OnRecord on this same object: the first
 * non-blank record becomes the header, and later ones gather in pending_ until Hand pushes it to
 * the sink. The callback returns nothing, so it leaves a failure in error_, where Feed and Finish
 * look for it. The shared layout is filled in by TakeHeader and, if the decimal mark is still
 * open, settled in the first Hand, before that chunk is pushed. Finish has to follow the last
 * Feed, since it drains the splitter and hands on the partly filled chunk.
 */
#include "batch_reader.h"

#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

#include "client/numbers.h"
#include "platform.h"

namespace calcframe::host {
namespace {

// Whichever limit is reached first ends a chunk. Bytes are tested after a whole record is
// appended, so a chunk can pass 1 MiB by part of a record.
constexpr size_t kRowsPerChunk = 1024;
constexpr size_t kBytesPerChunk = size_t{1} << 20;

// Only a is trimmed and lowered, so b has to come in lower case without blanks: " X " matches "x".
// The cast keeps std::tolower defined for bytes above 127.
bool SameName(std::string_view a, std::string_view b) {
    a = client::Trimmed(a);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}


}  // namespace

bool Reader::Run(std::FILE* in, std::string& error) {
    std::vector<char> block(size_t{1} << 20);
    size_t n = 0;
    while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) {
        if (!Feed(std::string_view(block.data(), n))) break;
    }
    if (sink_.Aborted()) return true;
    // fread returns 0 at the end and on an error alike. Setting error_ here makes Finish skip the
    // splitter and report the failure.
    if (error_.empty() && std::ferror(in) != 0) {
        error_ = "cannot read " + options_.inputName + ": " + platform::ErrorText(errno);
    }
    return Finish(error);
}

bool Reader::Feed(std::string_view data) {
    if (!error_.empty() || sink_.Aborted()) return false;
    // Counted before the byte-order mark is dropped, so endByte measures the input as delivered.
    bytesRead_ += static_cast<long long>(data.size());
    if (first_ && data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);  // byte-order mark
    first_ = data.empty() && first_;
    splitter_.Feed(data, *this);
    return error_.empty() && !sink_.Aborted();
}

bool Reader::Finish(std::string& error) {
    if (sink_.Aborted()) return true;
    // Runs before the header check, because a record delivered here can still be the header.
    if (error_.empty()) splitter_.Finish(*this);
    if (error_.empty() && !headerSeen_) error_ = options_.inputName + " has no header line";
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    if (!pending_->records.empty()) Hand();
    return true;
}

void Reader::OnRecord(const RecordSplitter::Record& record) {
    // One block can hold many records, so calls may go on after a failure; the first reason is
    // kept.
    if (!error_.empty()) return;
    if (headerSeen_) {
        Chunk& c = *pending_;
        // The offset is the input's size before the append: with 10 bytes stored, a 5-byte record
        // gets offset 10 and size 5.
        c.records.push_back({c.input.size(), record.bytes.size(), record.line, record.status, record.quoteLine});
        c.input.append(record.bytes);
        if (c.records.size() == kRowsPerChunk || c.input.size() >= kBytesPerChunk) Hand();
        return;
    }
    if (record.status == RecordSplitter::Status::TooLong) {
        error_ = "the header line is longer than " + SizeText(options_.maxRecordBytes);
    } else if (record.status == RecordSplitter::Status::Unterminated) {
        error_ = "the header's quoted field starting on line " + std::to_string(record.quoteLine) +
                 " is never closed";
    } else if (!record.bytes.empty()) {  // blank lines before the header are not part of the table
        TakeHeader(record.bytes);
    }
}

void Reader::TakeHeader(std::string_view header) {
    CsvDialect& dialect = layout_.dialect;
    dialect.delimiter = options_.delimiter != 0 ? options_.delimiter : DetectDelimiter(header);
    // A negative option means the mark was not given, 1 means comma and other values mean point.
    if (options_.decimalComma >= 0) {
        layout_.readComma = dialect.decimalComma = options_.decimalComma == 1;
        markKnown_ = true;
    } else {
        // A ',' delimiter settles the mark as a point. Otherwise the comma is provisional until
        // the first Hand.
        layout_.readComma = dialect.decimalComma = dialect.delimiter != ',';
        markKnown_ = dialect.delimiter == ',';
    }
    splitter_.SetDelimiter(dialect.delimiter);
    size_t count = 0;
    SplitFields(header, dialect.delimiter, layout_.names, count);
    layout_.names.resize(count);
    for (int i = 0; i < static_cast<int>(count); ++i) {
        const std::string& name = layout_.names[i];
        for (auto [column, wanted] : {std::pair<int*, const char*>{&layout_.x, "x"}, {&layout_.y, "y"},
                                      {&layout_.observer, "observer"}, {&layout_.white, "white"}}) {
            // The first of several equal names wins: "x,y,x" gives x column 0.
            if (*column < 0 && SameName(name, wanted)) *column = i;
        }
    }
    if (layout_.x < 0 || layout_.y < 0) {
        error_ = std::string("the header has no ") + (layout_.x < 0 ? "x" : "y") + " column (it reads " +
                 client::Excerpt(header, 60) + ")";
        return;
    }
    headerSeen_ = true;
    // The output's header line travels as a chunk of its own, pushed before the data chunks and
    // already Done, as it holds no rows to compute.
    auto chunk = std::make_unique<Chunk>();
    for (const std::string& name : layout_.names) {
        AppendField(chunk->output, name, dialect.delimiter);
        chunk->output.push_back(dialect.delimiter);
    }
    for (const char* name : {"wavelength", "purity", "sign", "status"}) {
        chunk->output += std::string(name) + dialect.delimiter;
    }
    chunk->output += "reason\n";
    chunk->state = Chunk::State::Done;
    sink_.Push(std::move(chunk));
}

void Reader::Hand() {
    if (!markKnown_) TakeDecimalMark();
    // This is the end of the block being fed, not of the chunk's last record, so chunks cut from
    // one block share it.
    pending_->endByte = bytesRead_;
    sink_.Push(std::move(pending_));
    // Replaced at once, because OnRecord and Finish dereference pending_ without a test.
    pending_ = std::make_unique<Chunk>();
}

// With ';' or tab either mark is read; the output uses the one the first x or y value with a mark
// has, the decimal comma when the first chunk shows none. Decided before any worker reads the layout.
void Reader::TakeDecimalMark() {
    // Set before the search, so a chunk without any mark also settles the question.
    markKnown_ = true;
    std::vector<std::string> fields;
    size_t count = 0;
    for (const RowRecord& r : pending_->records) {
        if (r.status != RecordSplitter::Status::Complete || r.size == 0) continue;
        SplitFields(std::string_view(pending_->input).substr(r.offset, r.size), layout_.dialect.delimiter, fields,
                    count);
        for (int column : {layout_.x, layout_.y}) {
            if (static_cast<size_t>(column) >= count) continue;
            const std::string& f = fields[column];
            const bool comma = f.find(',') != std::string::npos, point = f.find('.') != std::string::npos;
            // A value with both marks or neither decides nothing: "0,45" picks the comma, "0.45"
            // the point, and "1.234,5" is passed over.
            if (comma != point) {
                layout_.dialect.decimalComma = comma;
                return;
            }
        }
    }
}

}  // namespace calcframe::host
