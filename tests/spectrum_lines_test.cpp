// The spectra's reading: a regular file read ahead on a thread gives its bytes as they are, and a block
// of records is the records taken one by one, on random texts of quotes, line breaks and long lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host_process.h"
#include "input_guard.h"
#include "platform.h"
#include "prefetched_input.h"
#include "spectrum_lines.h"

namespace calcframe_test {
namespace {

using calcframe::host::InputFile;
using calcframe::host::LineBlock;
using calcframe::host::LineReader;
using calcframe::host::SpectrumLine;

// The file at `path` as a reader's input: a regular file, or through a pipe (`cat`), which is not read ahead.
struct OpenedInput {
    InputFile input;
    explicit OpenedInput(const std::string& path, bool piped) {
        std::FILE* f = piped ? ::popen(("cat '" + path + "'").c_str(), "r") : std::fopen(path.c_str(), "rb");
        input.stream = f;
        input.name = "in.csv";
        input.id = calcframe::host::platform::IdentityOf(f);
        EXPECT_EQ(input.id.kind == calcframe::host::platform::FileKind::Regular, !piped);
        piped_ = piped;
    }
    ~OpenedInput() {
        if (piped_) {
            ::pclose(input.stream);
        } else {
            std::fclose(input.stream);
        }
    }
    OpenedInput(const OpenedInput&) = delete;
    OpenedInput& operator=(const OpenedInput&) = delete;

private:
    bool piped_ = false;
};

TEST(PrefetchedInput, GivesTheFilesBytesInAnyPieces) {
    const ScratchDir dir;
    std::mt19937_64 random(11);
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20, (std::size_t{7} << 19) + 3}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        Spit(dir / "bytes", bytes);
        std::FILE* f = std::fopen((dir / "bytes").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string read;
        {
            calcframe::host::PrefetchedInput in(f);
            std::string_view piece;
            long got = 0;
            while ((got = in.Next(1 + random() % 200000, piece)) > 0) read.append(piece);
            EXPECT_EQ(got, 0) << size;
            EXPECT_EQ(in.Next(100, piece), 0) << "the end stays the end";
        }
        std::fclose(f);
        EXPECT_TRUE(read == bytes) << size << " bytes, " << read.size() << " read";
    }
    // A stream that cannot be read (a folder's, on Linux): -1 and the system's reason, again and again.
    std::FILE* folder = std::fopen(dir.Path().c_str(), "rb");
    if (folder != nullptr) {
        calcframe::host::PrefetchedInput in(folder);
        std::string_view piece;
        for (int k = 0; k < 2; ++k) {
            errno = 0;
            EXPECT_EQ(in.Next(100, piece), -1);
            EXPECT_EQ(errno, EISDIR);
        }
        std::fclose(folder);
    }
    // Destroyed before the end: the thread reading ahead is stopped.
    Spit(dir / "bytes", std::string(5u << 20, 'x'));
    std::FILE* f = std::fopen((dir / "bytes").c_str(), "rb");
    {
        calcframe::host::PrefetchedInput in(f);
        std::string_view piece;
        EXPECT_EQ(in.Next(10, piece), 10);
    }
    std::fclose(f);
}

// A text of records: quoted fields with line breaks and doubled quotes, each kind of line end, blank
// and comment lines, lines longer than a read, and sometimes no last line end.
std::string RandomRecords(std::mt19937_64& random) {
    static const char* const kEnds[] = {"\n", "\r\n", "\r"};
    std::string text;
    const int records = 1 + static_cast<int>(random() % 400);
    for (int r = 0; r < records; ++r) {
        switch (random() % 8) {
            case 0:
                break;  // a blank line
            case 1:
                text += "# a comment, \"quoted";
                break;
            case 2:
                text += "\"an id with a\nline break, \"\"quotes\"\" and a comma\"," + std::to_string(r);
                break;
            case 3:
                text += "long," + std::string(70000 + random() % 200000, '7');  // over a read, or a few
                break;
            default:
                text += "s" + std::to_string(r) + ",0.25,1e-3,7";
        }
        if (r + 1 < records || random() % 2 == 0) text += kEnds[random() % 3];
    }
    return text;
}

// All the records, taken one by one; then in blocks, the first lines taken one by one (as a streamed
// file's are): the same bytes on the same lines, from a file read ahead and from a pipe.
TEST(LineReader, ABlockHoldsTheRecordsTakenOneByOne) {
    const ScratchDir dir;
    std::mt19937_64 random(5);
    for (int n = 0; n < 60; ++n) {
        const std::string text = RandomRecords(random);
        Spit(dir / "in.csv", text);
        const bool piped = n % 3 == 2;
        std::vector<SpectrumLine> whole;
        std::string error;
        {
            OpenedInput in(dir / "in.csv", piped);
            LineReader reader(in.input);
            ASSERT_TRUE(reader.Take(whole, SIZE_MAX, error)) << error;
        }
        OpenedInput in(dir / "in.csv", piped);
        LineReader reader(in.input);
        std::vector<SpectrumLine> first;
        ASSERT_TRUE(reader.Take(first, random() % 20, error)) << error;
        std::vector<std::pair<std::string, long long>> got;
        for (const SpectrumLine& l : first) got.emplace_back(l.bytes, l.line);
        LineBlock block;
        for (int blocks = 0; !reader.Done(); ++blocks) {
            ASSERT_LT(blocks, 100000);
            const std::size_t most = 1 + random() % 40, mostBytes = 1 + random() % 300000;
            ASSERT_TRUE(reader.TakeBlock(block, most, mostBytes, error)) << error;
            for (std::size_t i = 0; i < block.records.size(); ++i) {
                const auto [bytes, line] = block.Record(i);
                got.emplace_back(std::string(bytes), line);
            }
        }
        ASSERT_EQ(got.size(), whole.size()) << "text " << n;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            if (got[i].first != whole[i].bytes || got[i].second != whole[i].line) ++differing;
        }
        EXPECT_EQ(differing, 0u) << "text " << n << (piped ? ", piped" : ", a file");
    }
}

// A quoted field never closed and a line over the limit are refused alike, with the file's name.
TEST(LineReader, ABlockIsRefusedAsTheRecordsAre) {
    const ScratchDir dir;
    const struct {
        std::string text, message;
    } cases[] = {
        {"a,b\n1,2\n\"never closed,3\n4,5\n", "in.csv: line 3: a quoted field is never closed"},
        {"a,b\n1,2\n" + std::string((64u << 20) + 10, '9') + "\n4,5\n", "in.csv: line 3 is longer than 64 MiB"},
    };
    for (const auto& c : cases) {
        Spit(dir / "in.csv", c.text);
        for (const bool blocks : {false, true}) {
            OpenedInput in(dir / "in.csv", false);
            LineReader reader(in.input);
            std::string error;
            bool ok = true;
            if (blocks) {
                LineBlock block;
                while (ok && !reader.Done()) ok = reader.TakeBlock(block, 1000, 4u << 20, error);
            } else {
                std::vector<SpectrumLine> lines;
                ok = reader.Take(lines, SIZE_MAX, error);
            }
            EXPECT_FALSE(ok) << c.message;
            EXPECT_EQ(error, c.message) << (blocks ? "in blocks" : "one by one");
        }
    }
}

}  // namespace
}  // namespace calcframe_test
