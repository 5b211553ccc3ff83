#include "spectrum_table.h"

#include <cstddef>

#include "client/numbers.h"

namespace calcframe::host {
namespace {

struct Collected : RecordSplitter::Sink {
    struct Line {
        std::string bytes;
        long long line;
        RecordSplitter::LineEnd end;
    };
    std::vector<Line> lines;
    std::string error;
    void OnRecord(const RecordSplitter::Record& r) override {
        if (r.status == RecordSplitter::Status::Unterminated && error.empty()) {
            error = "line " + std::to_string(r.quoteLine) + ": a quoted field is never closed";
        } else if (r.status == RecordSplitter::Status::TooLong && error.empty()) {
            error = "line " + std::to_string(r.line) + ": a record longer than 64 MiB";
        } else if (r.status == RecordSplitter::Status::Complete) {
            lines.push_back({std::string(r.bytes), r.line, r.lineEnd});
        }
    }
};

// A number by the one rule; in a ';' or tab file a decimal comma too, which the output then follows.
bool Number(std::string_view field, SpectrumTable& table, double& v) {
    if (table.readComma && field.find(',') != std::string_view::npos && client::ParseNumber(field, v, true)) {
        table.dialect.decimalComma = true;
        return true;
    }
    return client::ParseNumber(field, v, false);
}

std::string CannotRead(long long line, std::string_view field) {
    return "line " + std::to_string(line) + ": cannot read " + client::Excerpt(client::Trimmed(field)) + " as a number";
}

}  // namespace

bool ReadSpectrumTable(std::string_view text, char delimiter, SpectrumTable& table, std::string& error) {
    RecordSplitter splitter(std::size_t{64} << 20);
    splitter.SetCommentLines(true);
    Collected c;
    splitter.Feed(text, c);
    splitter.Finish(c);
    if (!c.error.empty()) {
        error = c.error;
        return false;
    }
    std::size_t at = 0;  // the header: after comment lines, blank lines and Excel's sep= line
    while (at < c.lines.size() && (c.lines[at].bytes.empty() || c.lines[at].bytes[0] == '#')) ++at;
    if (at < c.lines.size() && c.lines[at].bytes.size() == 5 && c.lines[at].bytes.compare(0, 4, "sep=") == 0) {
        if (delimiter == 0) delimiter = c.lines[at].bytes[4];
        ++at;
    }
    if (at == c.lines.size()) {
        error = "the file has no header and no spectra";
        return false;
    }
    const Collected::Line& header = c.lines[at];
    table.lineEnd = header.end == RecordSplitter::LineEnd::CrLf ? "\r\n" : header.end == RecordSplitter::LineEnd::Cr ? "\r" : "\n";
    table.dialect.delimiter = delimiter != 0 ? delimiter : DetectDelimiter(header.bytes);
    table.readComma = table.dialect.delimiter != ',';
    std::vector<std::string> names;
    std::size_t count = 0;
    SplitFields(header.bytes, table.dialect.delimiter, names, count);
    names.resize(count);

    std::vector<int> wavelengthColumns, idColumns;
    for (std::size_t i = 0; i < names.size(); ++i) {
        double nm = 0.0;
        if (Number(names[i], table, nm)) {
            wavelengthColumns.push_back(static_cast<int>(i));
            table.wavelengths.push_back(nm);
        } else {
            idColumns.push_back(static_cast<int>(i));
        }
    }
    std::vector<std::string> fields;
    table.wide = wavelengthColumns.size() >= 2;
    if (table.wide) {
        for (const int i : idColumns) table.idNames.emplace_back(client::Trimmed(names[i]));
        if (table.idNames.empty()) table.idNames.emplace_back("spectrum");
        for (std::size_t r = at + 1; r < c.lines.size(); ++r) {
            if (c.lines[r].bytes.empty() || c.lines[r].bytes[0] == '#') continue;
            SplitFields(c.lines[r].bytes, table.dialect.delimiter, fields, count);
            SpectrumTable::Spectrum s;
            for (const int i : idColumns) s.ids.emplace_back(static_cast<std::size_t>(i) < count ? fields[i] : "");
            if (idColumns.empty()) s.ids.push_back(std::to_string(table.spectra.size() + 1));
            for (const int i : wavelengthColumns) {
                double v = 0.0;
                const std::string_view field = static_cast<std::size_t>(i) < count ? std::string_view(fields[i]) : "";
                if (!Number(field, table, v) && s.error.empty()) s.error = CannotRead(c.lines[r].line, field);
                s.values.push_back(v);
            }
            table.spectra.push_back(std::move(s));
        }
    } else {
        if (names.size() < 2) {
            error = "the header has " + std::to_string(names.size()) +
                    " column: a long file has wavelengths first and a spectrum in each further column, a wide "
                    "one wavelengths as its header's numbers";
            return false;
        }
        table.idNames = {"spectrum"};
        for (std::size_t i = 1; i < names.size(); ++i) table.spectra.push_back({{std::string(client::Trimmed(names[i]))}, {}, ""});
        for (std::size_t r = at + 1; r < c.lines.size(); ++r) {
            if (c.lines[r].bytes.empty() || c.lines[r].bytes[0] == '#') continue;
            SplitFields(c.lines[r].bytes, table.dialect.delimiter, fields, count);
            double nm = 0.0;
            if (!Number(fields[0], table, nm)) {  // the shared column: no spectrum without it
                error = CannotRead(c.lines[r].line, fields[0]) + " (the wavelength column " +
                        client::Excerpt(client::Trimmed(names[0])) + "); nothing was written";
                return false;
            }
            table.wavelengths.push_back(nm);
            for (std::size_t i = 1; i < names.size(); ++i) {
                SpectrumTable::Spectrum& s = table.spectra[i - 1];
                double v = 0.0;
                const std::string_view field = i < count ? std::string_view(fields[i]) : "";
                if (!Number(field, table, v) && s.error.empty()) s.error = CannotRead(c.lines[r].line, field);
                s.values.push_back(v);
            }
        }
    }
    if (table.spectra.empty()) {
        error = "the file has a header but no spectra";
        return false;
    }
    return true;
}

}  // namespace calcframe::host
