// A wide or long file's row read in one pass, its values parsed where they lie, is the row read by its
// fields: on random rows of plain numbers, blanks, signs, decimal commas, text, quotes, missing and extra
// fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "spectrum_table.h"

namespace calcframe_test {
namespace {

using calcframe::host::SpectrumLine;
using calcframe::host::SpectrumReading;
using calcframe::host::SpectrumTable;

// A wide table of ids `name` and `lot` around 10 wavelengths, read from its header and one row.
SpectrumTable WideTable(char d) {
    // The header has twelve columns: `name` at 0, 400 to 409 at 1 to 10 and `lot` at 11, hence the
    // ids {0, 11} expected below. The data row holds the number 1 under `lot` as under the
    // wavelengths, so that column has to be taken as an id by its heading, not by its contents.
    std::string header = "name";
    for (int nm = 400; nm < 410; ++nm) header += d + std::to_string(nm);
    header += std::string(1, d) + "lot";
    std::string row = "a";
    for (int i = 0; i < 11; ++i) row += std::string(1, d) + "1";
    std::vector<SpectrumLine> lines = {{header, 1, calcframe::batch::RecordSplitter::LineEnd::Lf},
                                       {row, 2, calcframe::batch::RecordSplitter::LineEnd::Lf}};
    SpectrumReading reading;
    reading.delimiter = d;
    reading.layout = calcframe::host::SpectrumLayout::Wide;
    SpectrumTable table;
    std::string error;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function returning a table.
    EXPECT_TRUE(calcframe::host::ReadSpectrumTable(lines, reading, table, error)) << error;
    EXPECT_EQ(table.idColumns, (std::vector<int>{0, 11}));
    return table;
}

// Draws one of 19 field texts. Among them are 1e-400 and 1e400, past either end of a double's
// range, and quoted fields, which hold their quotes already and go into the row as they are.
std::string Field(std::mt19937_64& random, char d) {
    static const char* const kShapes[] = {"0.25",       "1.72412e-13", "-3",  "0",   "1e-400", "2.5E+3", " 0.5",
                                          "0.5\t",      "+1",          "1,5", "n/a", "",       " ",      "\"0.75\"",
                                          "\"1\"\"2\"", "1e400",       "nan", ".5",  "7."};
    std::string f = kShapes[random() % std::size(kShapes)];
    // A delimiter inside the text would split it and shift the columns after it. With ',' the text
    // 1,5 becomes `1 5`; with ';' or a tab it stays 1,5 and can be read as a decimal comma.
    std::replace(f.begin(), f.end(), d, ' ');  // one field
    return f;
}

// Reads each random row twice, as it is and with its name in quotes, and requires the same outcome
// in every output. The quotes change the way the row is read but not its meaning, so the slower
// reading serves as the reference for the one-pass reading. The fixed seed gives the same rows on
// each run.
TEST(SpectrumRows, ARowReadInOnePassIsTheRowReadByItsFields) {
    std::mt19937_64 random(5);
    for (const char d : {',', ';', '\t'}) {
        const SpectrumTable table = WideTable(d);
        for (int n = 0; n < 20000; ++n) {
            // Mostly plain rows, with a field changed now and then, and now and then one more or one fewer.
            std::vector<std::string> fields = {"s" + std::to_string(n)};
            // The plain values climb from 0.000000 to 1.125000 in steps of 0.125, so a value put
            // in its neighbour's column shows as a difference.
            for (int i = 0; i < 10; ++i) fields.push_back(n % 3 == 0 ? Field(random, d) : std::to_string(i * 0.125));
            fields.push_back(n % 5 == 0 ? "" : "lot 7");
            if (n % 7 == 0) fields.pop_back();
            // When n is a multiple of 77 the `lot` field has just been dropped, so this one takes
            // its place and the row is back to twelve fields.
            if (n % 11 == 0) fields.push_back(n % 2 == 0 ? "" : "extra");
            // Blanks the whole row but keeps its field count: empty fields for even n, which
            // leaves bare delimiters, and single spaces for odd n.
            if (n % 13 == 0) fields.assign(fields.size(), n % 2 == 0 ? "" : " ");
            std::string row, quoted;  // quoted: its name quoted, so read by its fields
            for (std::size_t i = 0; i < fields.size(); ++i) {
                row += (i > 0 ? std::string(1, d) : "") + fields[i];
                // The name is `s` and a number, empty or a space here, so it holds no quotes that
                // would need doubling.
                quoted += (i > 0 ? std::string(1, d) : "") + (i == 0 ? "\"" + fields[i] + "\"" : fields[i]);
            }
            SpectrumTable::Spectrum a, b;
            bool commaA = false, commaB = false;
            const bool spectrumA = calcframe::host::ReadWideRow(row, 9, table, a, commaA);
            const bool spectrumB = calcframe::host::ReadWideRow(quoted, 9, table, b, commaB);
            ASSERT_EQ(spectrumA, spectrumB) << row;
            EXPECT_EQ(a.ids, b.ids) << row;
            EXPECT_EQ(a.error, b.error) << row;
            EXPECT_EQ(commaA, commaB) << row;
            // Stops here on a difference, because the comparison below reads as many bytes from b
            // as a has.
            ASSERT_EQ(a.values.size(), b.values.size()) << row;
            // Compares bytes, so that equal NaNs match and -0.0 differs from 0.0, neither of which
            // == would give.
            EXPECT_EQ(std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(double)), 0) << row;
        }
    }
}

// Its rows joined by `d`, each row's first field quoted when `quoted` (so read by its fields), the
// header's and a field holding quotes aside.
std::vector<SpectrumLine> Lines(const std::vector<std::vector<std::string>>& rows, char d, bool quoted) {
    std::vector<SpectrumLine> lines;
    for (const std::vector<std::string>& fields : rows) {
        std::string row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // `lines` is still empty while the header is built, which keeps the header unquoted. A
            // first field such as "0.75" with its own quotes stays as it is, so that row is the
            // same text in both versions.
            const bool quote = quoted && i == 0 && !lines.empty() && fields[i].find('"') == std::string::npos;
            row += (i > 0 ? std::string(1, d) : "") + (quote ? "\"" + fields[i] + "\"" : fields[i]);
        }
        lines.push_back({row, static_cast<long long>(lines.size() + 1), calcframe::batch::RecordSplitter::LineEnd::Lf});
    }
    return lines;
}

// Does for whole tables what the test above does for single rows: twelve wavelengths from 400 to
// 411, one per line, with three spectra side by side. A refused table counts too, as both readings
// must refuse it with the same message.
TEST(SpectrumRows, ALongRowReadInOnePassIsTheRowReadByItsFields) {
    std::mt19937_64 random(6);
    for (const char d : {',', ';', '\t'}) {
        for (int n = 0; n < 3000; ++n) {
            std::vector<std::vector<std::string>> rows = {{"nm", "a", "b", "c"}};
            for (int r = 0; r < 12; ++r) {
                std::vector<std::string> fields = {std::to_string(400 + r)};
                // With one value in nine drawn at random, about four of a table's 36 are unusual,
                // and the rest stay plain.
                for (int i = 0; i < 3; ++i) fields.push_back(random() % 9 == 0 ? Field(random, d) : "0.5");
                if (random() % 40 == 0) fields[0] = Field(random, d);
                if (random() % 40 == 0) fields.pop_back();
                if (random() % 40 == 0) fields.push_back(random() % 2 == 0 ? "" : "9");
                rows.push_back(fields);
            }
            SpectrumReading reading;
            reading.delimiter = d;
            reading.layout = calcframe::host::SpectrumLayout::Long;
            SpectrumTable a, b;
            std::string errorA, errorB;
            std::vector<SpectrumLine> plain = Lines(rows, d, false), quoted = Lines(rows, d, true);
            const bool readA = calcframe::host::ReadSpectrumTable(plain, reading, a, errorA);
            const bool readB = calcframe::host::ReadSpectrumTable(quoted, reading, b, errorB);
            std::string all;
            // Built again from `rows`, so the failure message shows the input whatever the reader
            // has done to `quoted`.
            for (const SpectrumLine& l : Lines(rows, d, true)) all += l.bytes + "\n";
            ASSERT_EQ(readA, readB) << errorA << " | " << errorB << " | " << all;
            EXPECT_EQ(errorA, errorB);
            EXPECT_EQ(a.wavelengths, b.wavelengths);
            EXPECT_EQ(a.dialect.decimalComma, b.dialect.decimalComma);
            ASSERT_EQ(a.spectra.size(), b.spectra.size());
            for (std::size_t i = 0; i < a.spectra.size(); ++i) {
                EXPECT_EQ(a.spectra[i].error, b.spectra[i].error);
                ASSERT_EQ(a.spectra[i].values.size(), b.spectra[i].values.size());
                EXPECT_EQ(std::memcmp(a.spectra[i].values.data(), b.spectra[i].values.data(),
                                      a.spectra[i].values.size() * sizeof(double)),
                          0);
            }
        }
    }
}

}  // namespace
}  // namespace calcframe_test
