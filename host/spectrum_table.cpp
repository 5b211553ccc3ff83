#include "spectrum_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "batch/batch_layout.h"
#include "client/numbers.h"

namespace calcframe::host {
namespace {

constexpr double kLongestNm = 100000.0;

// A number by the one rule; in a ';' or tab file a decimal comma too (then `comma`: the output follows it).
bool Number(std::string_view field, bool readComma, bool& comma, double& v) {
    if (readComma && field.find(',') != std::string_view::npos && client::ParseNumber(field, v, true)) {
        comma = true;
        return true;
    }
    return client::ParseNumber(field, v, false);
}

bool Number(std::string_view field, SpectrumTable& table, double& v) {
    return Number(field, table.readComma, table.dialect.decimalComma, v);
}

bool Wavelength(std::string_view field, bool readComma, double& nm) {
    return (client::ParseNumber(field, nm, false) || (readComma && client::ParseNumber(field, nm, true))) && nm > 0.0 &&
           nm <= kLongestNm;
}

// A header's wavelength may carry its unit: "380 nm" and "380nm" are 380 (an instrument's column names).
std::string_view WithoutNm(std::string_view field) {
    const std::string_view t = client::Trimmed(field);
    if (t.size() <= 2 || !client::SameIgnoringCase(t.substr(t.size() - 2), "nm")) return field;
    return client::Trimmed(t.substr(0, t.size() - 2));
}

std::string CannotRead(long long line, std::string_view field) {
    return "line " + std::to_string(line) + ": cannot read " + client::Excerpt(client::Trimmed(field)) + " as a number";
}

// A comment or blank line: no row.
bool Skipped(std::string_view bytes) { return bytes.empty() || bytes[0] == '#'; }
bool Skipped(const SpectrumLine& l) { return Skipped(l.bytes); }

bool EmptyFields(const std::vector<std::string>& fields, std::size_t count) {
    return std::all_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(count),
                       [](const std::string& f) { return client::Trimmed(f).empty(); });
}

// The fields of a line, empty ones at the right (a spreadsheet's empty columns) left off.
std::vector<std::string> FieldsOf(const std::string& bytes, char delimiter) {
    std::vector<std::string> fields;
    std::size_t count = 0;
    SplitFields(bytes, delimiter, fields, count);
    fields.resize(count);
    while (!fields.empty() && client::Trimmed(fields.back()).empty()) fields.pop_back();
    return fields;
}

struct Readings {
    std::vector<int> wavelengthColumns, idColumns;
    std::vector<double> headerNm;
    bool wide = false;  // two or more header fields are wavelengths
    bool long_ = false;  // a first column of rising or falling wavelengths under a header of names
    double firstNm = 0.0, lastNm = 0.0;
};

// A record's first field when it is unquoted and not blank, as SplitFields gives it; else empty. A
// long file's check of its first column then never splits a row of thousands of fields.
std::string_view FirstFieldIfPlain(std::string_view record, char delimiter) {
    const std::string_view field = record.substr(0, record.find(delimiter));
    if (field.find('"') != std::string_view::npos || client::Trimmed(field).empty()) return {};
    return field;
}

// The first column of the data rows read as wavelengths: numbers, all rising or all falling, one in
// 360-830 nm at least. `refuted`: a row says no, which no further row can change.
bool FirstColumnIsWavelengths(const std::vector<SpectrumLine>& lines, std::size_t from, char delimiter, bool readComma,
                              double& first, double& last, bool& refuted) {
    std::vector<std::string> fields;
    std::size_t count = 0, rows = 0;
    int direction = 0;
    bool visible = false;
    double previous = 0.0;
    refuted = true;
    for (std::size_t r = from; r < lines.size(); ++r) {
        if (Skipped(lines[r])) continue;
        std::string_view field0 = FirstFieldIfPlain(lines[r].bytes, delimiter);
        if (field0.empty()) {  // quoted or empty: the whole split says what it is
            SplitFields(lines[r].bytes, delimiter, fields, count);
            if (EmptyFields(fields, count)) continue;
            field0 = fields[0];
        }
        double nm = 0.0;
        if (!Wavelength(field0, readComma, nm)) return false;
        if (rows > 0) {
            const int d = nm > previous ? 1 : nm < previous ? -1 : 0;
            if (d == 0 || (direction != 0 && d != direction)) return false;
            direction = d;
        } else {
            first = nm;
        }
        visible = visible || (nm >= 360.0 && nm <= 830.0);
        previous = last = nm;
        ++rows;
    }
    refuted = false;
    return rows >= 2 && visible;
}

// Wavelengths with their unit make a header only over a row with numbers under two or more of them (an
// instrument's line "Range,380 nm,780 nm" above its header is none; a first row's "n/a" is allowed).
bool UnitsOverValues(const std::vector<SpectrumLine>& lines, std::size_t i, const std::vector<std::string>& fields,
                     char delimiter, bool readComma) {
    std::size_t r = i + 1;
    while (r < lines.size() && Skipped(lines[r])) ++r;
    if (r == lines.size()) return false;
    const std::vector<std::string> next = FieldsOf(lines[r].bytes, delimiter);
    int under = 0;
    for (std::size_t j = 0; j < fields.size() && j < next.size(); ++j) {
        const std::string_view bare = WithoutNm(fields[j]);
        double v = 0.0;
        under += bare != std::string_view(fields[j]) && Wavelength(bare, readComma, v) &&
                         client::ParseNumber(next[j], v, readComma)
                     ? 1
                     : 0;
    }
    return under >= 2;
}

// Whether the line at `i` reads as a header: two or more wavelengths among its fields (wide; with their
// unit, over values), or names over a line that starts with a wavelength (long).
bool ReadsAsHeader(const std::vector<SpectrumLine>& lines, std::size_t i, char delimiter, bool readComma) {
    const std::vector<std::string> fields = FieldsOf(lines[i].bytes, delimiter);
    int numbers = 0, withUnit = 0;
    for (const std::string& f : fields) {
        double nm = 0.0;
        numbers += Wavelength(f, readComma, nm) ? 1 : 0;
        withUnit += Wavelength(WithoutNm(f), readComma, nm) ? 1 : 0;
    }
    if (numbers >= 2 || (withUnit >= 2 && UnitsOverValues(lines, i, fields, delimiter, readComma))) return true;
    double nm = 0.0;
    if (fields.size() < 2 || Wavelength(fields[0], readComma, nm)) return false;
    for (std::size_t r = i + 1; r < lines.size(); ++r) {
        if (Skipped(lines[r])) continue;
        const std::vector<std::string> next = FieldsOf(lines[r].bytes, delimiter);
        return next.size() >= 2 && Wavelength(next[0], readComma, nm);
    }
    return false;
}

std::string Range(double a, double b) {
    return client::Shortest(std::min(a, b)) + " to " + client::Shortest(std::max(a, b)) + " nm";
}

// job(i) for every i below count, on the pool's threads, or on this thread alone without one.
template <class Job>
void RunOn(WorkerPool* pool, std::size_t count, const Job& job) {
    if (pool != nullptr) {
        pool->Run(count, job);
    } else {
        for (std::size_t i = 0; i < count; ++i) job(i);
    }
}

// A row's fields up to the last one that is not blank beyond the header's `width` (a spreadsheet's empty
// columns left off) in `count`; true when all of those are blank: an empty row, no spectrum.
bool BlankRow(const std::vector<std::string_view>& fields, std::size_t width, std::size_t& count) {
    count = fields.size();
    while (count > width && client::Trimmed(fields[count - 1]).empty()) --count;
    return std::all_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(count),
                       [](std::string_view f) { return client::Trimmed(f).empty(); });
}

// A row's fields as views of the row (SplitFieldViews), with the room they reuse.
struct RowFields {
    std::vector<std::string_view> fields;
    std::string scratch;
    std::vector<unsigned char> quoting;
};

// A row without quotes, with the header's count of fields and a number in each wavelength's, read in
// one pass with its values parsed where they lie (splitting it into fields first took an eighth of a
// thread's time); false for any other row, which is then read by its fields.
bool PlainRow(std::string_view bytes, const SpectrumTable& table, SpectrumTable::Spectrum& s) {
    const std::vector<int>& wavelengths = table.wavelengthColumns;
    const std::vector<int>& ids = table.idColumns;
    if (wavelengths.empty() || std::memchr(bytes.data(), '"', bytes.size()) != nullptr) return false;
    const char delimiter = table.dialect.delimiter;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::size_t w = 0, id = 0;
    for (std::size_t f = 0;; ++f) {
        const char* next = nullptr;
        if (w < wavelengths.size() && static_cast<std::size_t>(wavelengths[w]) == f) {
            double v = 0.0;
            if ((next = client::ParseNumberField(p, end, delimiter, v)) == nullptr) return false;
            s.values.push_back(v);
            ++w;
        } else {
            next = static_cast<const char*>(std::memchr(p, delimiter, static_cast<std::size_t>(end - p)));
            if (next == nullptr) next = end;
            if (id < ids.size() && static_cast<std::size_t>(ids[id]) == f) {
                s.ids.emplace_back(p, static_cast<std::size_t>(next - p));
                ++id;
            }
        }
        if (next == end) return f + 1 == table.names.size() && w == wavelengths.size() && id == ids.size();
        p = next + 1;
    }
}

// One row of a wide file as a spectrum; false for a row that holds none (a comment, an empty row).
// `comma`: a value read with a decimal comma.
bool WideRow(std::string_view bytes, long long line, const SpectrumTable& table, RowFields& row,
             SpectrumTable::Spectrum& s, bool& comma) {
    if (Skipped(bytes)) return false;
    s.values.reserve(table.wavelengthColumns.size());
    if (PlainRow(bytes, table, s)) return true;
    s.ids.clear();
    s.values.clear();
    SplitFieldViews(bytes, table.dialect.delimiter, row.fields, row.scratch, row.quoting);
    const std::vector<std::string_view>& fields = row.fields;
    std::size_t count = 0;
    if (BlankRow(fields, table.names.size(), count)) return false;  // a spreadsheet's empty row: no spectrum
    for (const int i : table.idColumns) {
        s.ids.emplace_back(static_cast<std::size_t>(i) < count ? fields[i] : std::string_view());
    }
    if (count > table.names.size()) {
        s.error = "line " + std::to_string(line) + ": " + std::to_string(count) + " fields, the header has " +
                  std::to_string(table.names.size());
    }
    for (std::size_t w = 0; w < table.wavelengthColumns.size(); ++w) {
        const int i = table.wavelengthColumns[w];
        double v = 0.0;
        const std::string_view field = static_cast<std::size_t>(i) < count ? fields[i] : std::string_view();
        if (!Number(field, table.readComma, comma, v) && s.error.empty()) {
            s.error = "line " + std::to_string(line) + ": cannot read " + client::Excerpt(client::Trimmed(field)) +
                      " at " + client::Shortest(table.wavelengths[w]) + " nm as a number";
        }
        s.values.push_back(v);
    }
    return true;
}

void ReadWide(const std::vector<SpectrumLine>& lines, std::size_t at, const std::vector<std::string>& names,
              const Readings& k, WorkerPool* pool, SpectrumTable& table) {
    table.wavelengths = k.headerNm;
    table.names = names;
    table.wavelengthColumns = k.wavelengthColumns;
    table.idColumns = k.idColumns;
    for (const int i : k.idColumns) table.idNames.emplace_back(client::Trimmed(names[i]));
    if (table.idNames.empty()) table.idNames.emplace_back("spectrum");
    ReadWideRows(lines, at + 1, pool, table);
}

// A long file's row as read on a thread: its wavelength and one value a spectrum, or why the file is
// refused; the spectra whose value it cannot read are named by column (their message made in order).
struct LongRow {
    bool skipped = false, comma = false;
    std::string refusal;
    double nm = 0.0;
    // One a spectrum, in the block's room, made on the reading thread (the workers' own heaps kept
    // what their rows' values left: 20 MiB more on 15 threads).
    double* values = nullptr;
    std::vector<std::size_t> unreadable;  // spectra (from 0) whose field is no number
};

// A long row without quotes, with the header's count of fields, all of them numbers: read in one pass,
// as PlainRow reads a wide one; false for any other row, which is then read by its fields.
bool PlainLongRow(std::string_view bytes, const SpectrumTable& table, LongRow& out) {
    if (std::memchr(bytes.data(), '"', bytes.size()) != nullptr) return false;
    const char delimiter = table.dialect.delimiter;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (std::size_t f = 0; f < table.names.size(); ++f) {
        const char* next = client::ParseNumberField(p, end, delimiter, f == 0 ? out.nm : out.values[f - 1]);
        if (next == nullptr) return false;
        if (next == end) return f + 1 == table.names.size();
        p = next + 1;
    }
    return false;  // more fields than the header's
}

void ReadLongRow(const SpectrumLine& line, const SpectrumTable& table, RowFields& row, LongRow& out) {
    const std::vector<std::string>& names = table.names;
    if (Skipped(line)) {
        out.skipped = true;
        return;
    }
    if (PlainLongRow(line.bytes, table, out)) return;
    SplitFieldViews(line.bytes, table.dialect.delimiter, row.fields, row.scratch, row.quoting);
    const std::vector<std::string_view>& fields = row.fields;
    std::size_t count = 0;
    if (BlankRow(fields, names.size(), count)) {
        out.skipped = true;
        return;
    }
    if (count > names.size()) {  // a value without a spectrum: no guess which column it belongs to
        out.refusal = "line " + std::to_string(line.line) + ": " + std::to_string(count) + " fields, the header has " +
                      std::to_string(names.size()) +
                      " (a long file's rows hold one value per spectrum); nothing was written";
        return;
    }
    if (!Number(fields[0], table.readComma, out.comma, out.nm)) {  // the shared column: no spectrum without it
        out.refusal = CannotRead(line.line, fields[0]) + " (the wavelength column " +
                      client::Excerpt(client::Trimmed(names[0])) + "); nothing was written";
        return;
    }
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (!Number(i < count ? fields[i] : std::string_view(), table.readComma, out.comma, out.values[i - 1])) {
            out.values[i - 1] = 0.0;
            out.unreadable.push_back(i - 1);
        }
    }
}

// The rows a long file's spectra make room for at once: these lines' when they are the whole file, else
// theirs and as many as the text still to come holds at their mean length, a sixteenth over (growing
// every spectrum's values later leaves much of their old room unused); 0: not known (a pipe).
std::size_t RowsToReserve(const std::vector<SpectrumLine>& lines, std::size_t from, const SpectrumReading& reading) {
    const std::size_t rows = lines.size() - from;
    if (!reading.firstLines) return rows;
    if (reading.textLeft < 0 || rows == 0) return 0;
    std::size_t bytes = 0;
    for (std::size_t r = from; r < lines.size(); ++r) bytes += lines[r].bytes.size() + 1;
    const auto left = static_cast<std::size_t>(reading.textLeft);
    return rows + (left + left / 16) / (bytes / rows) + 2;
}

bool ReadLong(std::vector<SpectrumLine>& lines, std::size_t at, const std::vector<std::string>& names,
              const SpectrumReading& reading, SpectrumTable& table, std::string& error) {
    if (names.size() < 2) {
        error = "the header has " + std::to_string(names.size()) +
                " column: a long file has wavelengths first and a spectrum in each further column, a wide "
                "one wavelengths as its header's numbers";
        return false;
    }
    table.names = names;
    table.idNames = {"spectrum"};
    const std::size_t rows = RowsToReserve(lines, at + 1, reading);
    table.rowsPromised = rows > 0;
    for (std::size_t i = 1; i < names.size(); ++i) {
        table.spectra.push_back({{std::string(client::Trimmed(names[i]))}, {}, ""});
        table.spectra.back().values.reserve(rows);
    }
    return ReadLongRows(lines, at + 1, reading.pool, table, error);
}

}  // namespace

bool ReadSpectrumTable(std::vector<SpectrumLine>& lines, const SpectrumReading& reading, SpectrumTable& table,
                       std::string& error) {
    std::size_t at = 0;
    char delimiter = reading.delimiter;
    while (at < lines.size() && Skipped(lines[at])) ++at;  // comment and blank lines before anything
    if (at < lines.size() && lines[at].bytes.size() == 5 && lines[at].bytes.compare(0, 4, "sep=") == 0) {
        if (delimiter == 0) delimiter = lines[at].bytes[4];
        table.sepLine = true;
        ++at;
    }
    if (delimiter != 0 && !SafeDelimiter(delimiter)) {
        error = "the delimiter " + client::Excerpt(std::string_view(&delimiter, 1)) +
                " is a character numbers are written with: use comma, semicolon or tab";
        return false;
    }
    // The header: the line named, or the first that reads as one; an instrument's lines above it are kept.
    for (; at < lines.size(); ++at) {
        const SpectrumLine& l = lines[at];
        const char d = delimiter != 0 ? delimiter : DetectDelimiter(l.bytes);
        const bool header = reading.headerLine > 0 ? l.line == reading.headerLine
                                                   : !Skipped(l) && ReadsAsHeader(lines, at, d, d != ',');
        if (header) break;
        if (reading.headerLine == 0 && Skipped(l) && table.above.empty()) continue;
        table.above.push_back(l.bytes);
        if (reading.headerLine == 0 && static_cast<long long>(table.above.size()) >= kMostLinesAboveHeader) {
            error = "no line of the first " + std::to_string(kMostLinesAboveHeader) +
                    " reads as a header (a wavelength "
                    "column's name over a first column of wavelengths, or a header of two or more wavelengths; "
                    "--header-line N names it)";
            return false;
        }
    }
    if (at == lines.size()) {
        error =
            reading.headerLine > 0 ? "the file has no line " + std::to_string(reading.headerLine) + " (--header-line)"
            : table.above.empty()  ? "the file has no header and no spectra"
                                   : "no line reads as a header (a wavelength column's name over a first column of "
                                     "wavelengths, or a header of two or more wavelengths; --header-line N names it)";
        return false;
    }
    const SpectrumLine& header = lines[at];
    table.headerLine = header.line;
    table.lineEnd = header.end == RecordSplitter::LineEnd::CrLf ? "\r\n"
                    : header.end == RecordSplitter::LineEnd::Cr ? "\r"
                                                                : "\n";
    table.dialect.delimiter = delimiter != 0 ? delimiter : DetectDelimiter(header.bytes);
    table.readComma = table.dialect.delimiter != ',';
    const std::vector<std::string> names = FieldsOf(header.bytes, table.dialect.delimiter);

    Readings k;
    // Every number is a wavelength (one that is none is the spectrum's fault); with `units`, "380 nm" too.
    const auto classify = [&](bool units) {
        k.wavelengthColumns.clear();
        k.headerNm.clear();
        k.idColumns.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            double nm = 0.0;
            if (Number(units ? WithoutNm(names[i]) : std::string_view(names[i]), table, nm)) {
                k.wavelengthColumns.push_back(static_cast<int>(i));
                k.headerNm.push_back(nm);
            } else {
                k.idColumns.push_back(static_cast<int>(i));
            }
        }
        k.wide = k.wavelengthColumns.size() >= 2;
    };
    classify(false);
    double probe = 0.0;
    bool refuted = true;  // a long file's first column, or not: settled by what was read
    k.long_ =
        names.size() >= 2 && !Wavelength(names[0], table.readComma, probe) &&
        FirstColumnIsWavelengths(lines, at + 1, table.dialect.delimiter, table.readComma, k.firstNm, k.lastNm, refuted);
    // Wavelengths with their unit where numbers alone give none and the file does not read long (a long
    // file's spectra may be named "590 nm"), or where --layout wide says so.
    if (!k.wide && (reading.layout == SpectrumLayout::Wide || (reading.layout == SpectrumLayout::Either && !k.long_))) {
        classify(true);
    }
    bool wide = k.wide;
    if (reading.layout != SpectrumLayout::Either) {
        wide = reading.layout == SpectrumLayout::Wide;
        if (wide && !k.wide) {
            error = "--layout wide: the header has " + std::to_string(k.wavelengthColumns.size()) +
                    " wavelengths (a wide header has two or more numbers)";
            return false;
        }
    } else if (k.wide && k.long_) {
        error = "the file reads two ways: wide (one spectrum a row, " + std::to_string(k.headerNm.size()) +
                " wavelengths " + Range(k.headerNm.front(), k.headerNm.back()) + " in the header) or long (column " +
                client::Excerpt(client::Trimmed(names[0])) + " of wavelengths " + Range(k.firstNm, k.lastNm) + ", " +
                std::to_string(names.size() - 1) +
                " spectra named by numbers); say which with --layout wide or "
                "--layout long (nothing was written)";
        return false;
    }
    table.wide = wide;
    table.layoutSettled =
        wide ? reading.layout == SpectrumLayout::Wide || refuted : reading.layout == SpectrumLayout::Long || !k.wide;
    if (!wide && reading.firstLines && !table.layoutSettled) return false;  // to be read whole
    if (wide) {
        ReadWide(lines, at, names, k, reading.pool, table);
    } else if (!ReadLong(lines, at, names, reading, table, error)) {
        return false;
    }
    if (table.spectra.empty()) {
        error = "the file has a header but no spectra";
        return false;
    }
    return true;
}

bool ReadWideRow(std::string_view bytes, long long line, const SpectrumTable& table, SpectrumTable::Spectrum& s,
                 bool& comma) {
    thread_local RowFields fields;
    s.Clear();
    return WideRow(bytes, line, table, fields, s, comma);
}

namespace {

// The rows read on the threads, each into its own slot, then taken in order; lineAt(j): row j's bytes
// and input line.
template <class LineAt>
void ReadWideRowsOf(std::size_t rows, const LineAt& lineAt, WorkerPool* pool, SpectrumTable& table) {
    struct Slot {
        bool spectrum = false, comma = false;
        SpectrumTable::Spectrum s;
    };
    std::vector<Slot> slots(rows);
    for (Slot& slot : slots) slot.s = table.Spare();
    const auto read = [&](std::size_t j) {
        thread_local RowFields fields;
        Slot& slot = slots[j];
        const auto [bytes, line] = lineAt(j);
        slot.spectrum = WideRow(bytes, line, table, fields, slot.s, slot.comma);
    };
    RunOn(pool, slots.size(), read);
    for (Slot& slot : slots) {
        if (!slot.spectrum) {
            table.Recycle(slot.s);
            continue;
        }
        if (table.idColumns.empty()) slot.s.ids.push_back(std::to_string(table.numbered + 1));
        table.dialect.decimalComma = table.dialect.decimalComma || slot.comma;
        table.spectra.push_back(std::move(slot.s));
        ++table.numbered;
    }
}

}  // namespace

void ReadWideRows(const std::vector<SpectrumLine>& lines, std::size_t from, WorkerPool* pool, SpectrumTable& table) {
    const auto lineAt = [&](std::size_t j) {
        const SpectrumLine& l = lines[from + j];
        return std::pair<std::string_view, long long>(l.bytes, l.line);
    };
    ReadWideRowsOf(from < lines.size() ? lines.size() - from : 0, lineAt, pool, table);
}

void ReadWideRows(const LineBlock& block, WorkerPool* pool, SpectrumTable& table) {
    const auto lineAt = [&](std::size_t j) { return block.Record(j); };
    ReadWideRowsOf(block.records.size(), lineAt, pool, table);
}

// Rows read on the pool a block at a time, each block then taken into the spectra in order (a refusal
// is the first row's in the file that has one); each row's text is freed once taken, so that the text
// and the values are not both held whole.
bool ReadLongRows(std::vector<SpectrumLine>& lines, std::size_t from, WorkerPool* pool, SpectrumTable& table,
                  std::string& error) {
    constexpr std::size_t kValuesABlock = std::size_t{1} << 20;
    const std::size_t columns = table.spectra.size();
    const std::size_t block = std::max<std::size_t>(64, kValuesABlock / columns);
    std::vector<LongRow> read;
    std::vector<double> values(std::min(block, lines.size() - std::min(from, lines.size())) * columns);
    for (; from < lines.size(); from += block) {
        const std::size_t n = std::min(block, lines.size() - from);
        read.assign(n, LongRow());
        for (std::size_t j = 0; j < n; ++j) read[j].values = values.data() + j * columns;
        RunOn(pool, n, [&](std::size_t j) {
            thread_local RowFields fields;
            ReadLongRow(lines[from + j], table, fields, read[j]);
        });
        for (std::size_t j = 0; j < n; ++j) {
            LongRow& r = read[j];
            if (!r.refusal.empty()) {
                error = r.refusal;
                return false;
            }
            if (r.skipped) continue;
            table.dialect.decimalComma = table.dialect.decimalComma || r.comma;
            table.wavelengths.push_back(r.nm);
            std::vector<std::string> fields;
            std::size_t count = 0;
            for (const std::size_t c : r.unreadable) {
                if (!table.spectra[c].error.empty()) continue;
                if (fields.empty()) SplitFields(lines[from + j].bytes, table.dialect.delimiter, fields, count);
                const std::string_view field = c + 1 < count ? std::string_view(fields[c + 1]) : "";
                table.spectra[c].error =
                    CannotRead(lines[from + j].line, field) + " at " + client::Shortest(r.nm) + " nm";
            }
        }
        // Room short of what came: an eighth more at once where the file's first rows promised fewer (as
        // doubling every spectrum's values would leave their old room unused beside them); doubled, as
        // the values grow, where nothing was promised (a pipe).
        const std::size_t rows = table.wavelengths.size();
        if (table.rowsPromised && table.spectra[0].values.capacity() < rows) {
            for (SpectrumTable::Spectrum& s : table.spectra) s.values.reserve(rows + rows / 8);
        }
        RunOn(pool, columns, [&](std::size_t c) {
            std::vector<double>& values = table.spectra[c].values;
            for (const LongRow& r : read) {
                if (!r.skipped) values.push_back(r.values[c]);
            }
        });
        for (std::size_t j = 0; j < n; ++j) std::string().swap(lines[from + j].bytes);
    }
    return true;
}

}  // namespace calcframe::host
