// A CSV file of spectra in either common layout: long (the first column wavelengths in nm, each further
// column one spectrum named by its header) or wide (one spectrum a row; header fields that are numbers
// are wavelengths, the others identifiers kept in the output). The layout is never guessed: a file that
// reads both ways is refused unless --layout says which.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/csv_records.h"
#include "batch/record_scanner.h"
#include "worker_pool.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names

struct SpectrumTable {
    CsvDialect dialect;  // as the output is written
    bool readComma = false;  // a ',' in a number is a decimal mark (';' and tab files)
    std::string lineEnd = "\n";
    bool wide = false;
    long long headerLine = 0;  // the input line the header is on
    std::vector<std::string> above;  // the lines above the header (an instrument's), copied to the output
    bool sepLine = false;  // the file's first line named its delimiter (sep=X): the output's first names its own
    std::vector<std::string> idNames;  // the output's identifier columns: "spectrum" (long) or the header's
    std::vector<double> wavelengths;  // nm, shared by every spectrum
    struct Spectrum {
        std::vector<std::string> ids;
        std::vector<double> values;  // one per wavelength
        std::string error;  // a value that cannot be read: the spectrum's error row
        void Clear() {  // its room kept
            ids.clear();
            values.clear();
            error.clear();
        }
    };
    std::vector<Spectrum> spectra;
    // The header's fields, for the rows read after these; wide: which are wavelengths.
    std::vector<std::string> names;
    std::vector<int> wavelengthColumns, idColumns;
    std::size_t numbered = 0;  // the spectra read so far, the ones already taken from `spectra` too
    // Read from the first lines of a file: no further line can make it read another way (wide, and
    // --layout wide or a first column that cannot be wavelengths; long, and --layout long or a header
    // without two wavelengths). A long one's first rows are then read too (ReadLongRows for the rest).
    bool layoutSettled = false;
    bool rowsPromised = false;  // long: the spectra's room was made for the rows the file promised
    // A streamed wide file's spectra already written, emptied with their room kept: the next block's rows
    // are read into them (a fresh heap block a row, made on one thread and freed on another, cost a
    // third of the run on all cores).
    std::vector<Spectrum> spare;
    void RecycleSpectra() {
        for (Spectrum& s : spectra) Recycle(s);
        spectra.clear();
    }
    void Recycle(Spectrum& s) {
        s.Clear();
        spare.push_back(std::move(s));
    }
    [[nodiscard]] Spectrum Spare() {  // an emptied one, with room if one was written
        if (spare.empty()) return {};
        Spectrum s = std::move(spare.back());
        spare.pop_back();
        return s;
    }
};

// One record of the input, as the record scanner cut it.
struct SpectrumLine {
    std::string bytes;
    long long line;  // from 1
    RecordSplitter::LineEnd end;
};

// Records of the input in one piece of text: a streamed wide file's rows, a block at a time.
struct LineBlock {
    std::string text;
    std::vector<RecordScanner::Span> records;  // complete records' places in `text`
    [[nodiscard]] std::pair<std::string_view, long long> Record(std::size_t i) const {
        const RecordScanner::Span& r = records[i];
        return {std::string_view(text).substr(r.offset, r.size), r.line};
    }
};

enum class SpectrumLayout { Either, Long, Wide };

struct SpectrumReading {
    char delimiter = 0;  // 0: a first line sep=X, else the header's
    SpectrumLayout layout = SpectrumLayout::Either;  // --layout
    long long headerLine = 0;  // --header-line; 0: the first line that reads as a header
    WorkerPool* pool = nullptr;  // to read the rows on; none: this thread alone
    bool firstLines = false;  // the file's first lines; a long file is read whole unless they settle it
    long long textLeft = -1;  // the text beyond these lines, estimated (-1: unknown), for a long file's room
};

// The table of the input's records. False, with the reason in `error`, when the file has no spectra, its
// header or wavelength column cannot be read, or it reads as both layouts without --layout: nothing is
// written for such a file. A long file's lines are emptied as they are read (its values are what stays).
bool ReadSpectrumTable(std::vector<SpectrumLine>& lines, const SpectrumReading& reading, SpectrumTable& table,
                       std::string& error);

// A wide table's further rows, from lines[from] on: appended to table.spectra, on the pool's threads
// (none: this thread alone).
void ReadWideRows(const std::vector<SpectrumLine>& lines, std::size_t from, WorkerPool* pool, SpectrumTable& table);
void ReadWideRows(const LineBlock& block, WorkerPool* pool, SpectrumTable& table);
// One row of a wide file (its bytes, its input line) read into `s` (emptied, its room kept) on any thread;
// false for a row that holds no spectrum (a comment, an empty row). `comma`: a value was read with a
// decimal comma.
bool ReadWideRow(std::string_view bytes, long long line, const SpectrumTable& table, SpectrumTable::Spectrum& s,
                 bool& comma);

// A long table's further rows, from lines[from] on: their values appended to the spectra in file order,
// on the pool's threads (none: this thread alone), each line's text freed once read. False with the
// reason for a row that refuses the file (the first such row's).
bool ReadLongRows(std::vector<SpectrumLine>& lines, std::size_t from, WorkerPool* pool, SpectrumTable& table,
                  std::string& error);

}  // namespace calcframe::host
