// calcframe-host never loses or silently drops a user's data: each case as a user met it, on real
// files, with the real program.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"

namespace calcframe_test {
namespace {

const std::string kSamples = "x,y\n0.45,0.41\n0.30,0.20\n";

std::string Rows(int count) {
    std::string csv = "x,y\n";
    for (int i = 0; i < count; ++i) csv += "0.45,0.41\n";
    return csv;
}

// However the output's path is spelled, it is never the input: the run is refused before anything is
// written, and the input keeps every byte.
TEST(HostSafety, TheInputIsNeverTheOutput) {
    const struct {
        const char* args;
    } cases[] = {
        {"batch in.csv -o in.csv"},
        {"batch ./in.csv -o ../$(basename \"$PWD\")/in.csv"},
        {"batch in.csv -o \"$PWD/./in.csv\""},
        {"batch in.csv -o hard.csv"},  // a hard link
        {"batch in.csv -o soft.csv"},  // a symbolic link
        {"batch soft.csv -o in.csv"},
        {"batch in.csv >>in.csv"},  // standard output appending to the input
        {"batch - -o in.csv <in.csv"},  // standard input is the output file
        {"batch <in.csv >>in.csv"},
    };
    for (const auto& c : cases) {
        const ScratchDir dir;
        Spit(dir / "in.csv", kSamples);
        ASSERT_EQ(::link((dir / "in.csv").c_str(), (dir / "hard.csv").c_str()), 0);
        ASSERT_EQ(::symlink("in.csv", (dir / "soft.csv").c_str()), 0);
        const HostRun run = Host(c.args, "", dir.Path());
        EXPECT_EQ(run.exit, 2) << c.args;
        EXPECT_TRUE(Contains(run.err, "is the input file")) << c.args << ": " << run.err;
        EXPECT_EQ(Slurp(dir / "in.csv"), kSamples) << c.args;
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"hard.csv", "in.csv", "soft.csv"})) << c.args;
    }
}

// A write that fails, for any command and whether to a file or to standard output, ends the run with
// one line naming the reason and exit status 3.
TEST(HostSafety, AFullDiskIsAFailure) {
    const char* const cases[] = {
        "info >/dev/full",
        "info --json >/dev/full",
        "absolute 0.45 0.41 >/dev/full",
        "absolute 0.45 0.41 --json >/dev/full",
        "absolute 0.45 0.41 --svg /dev/full",
        "invert 520 50 >/dev/full",
        "difference 0.45 0.41 0.5 0.4 >/dev/full",
        "batch in.csv >/dev/full",
        "batch in.csv -o /dev/full",
        "--help >/dev/full",
        "--version >/dev/full",
    };
    for (const char* args : cases) {
        const ScratchDir dir;
        Spit(dir / "in.csv", kSamples);
        const HostRun run = Host(args, "", dir.Path());
        EXPECT_EQ(run.exit, 3) << args;
        EXPECT_TRUE(Contains(run.err, "No space left on device")) << args << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.csv"}) << args;
    }
}

// The output's name holds the complete result or what it held before; it keeps its mode, and a link
// to it stays a link.
TEST(HostSafety, TheOutputIsReplacedOnlyByACompleteResult) {
    const ScratchDir dir;
    Spit(dir / "out.csv", "precious\n");
    ::chmod((dir / "out.csv").c_str(), 0640);
    const struct {
        const char* args;
        const char* input;
        int exit;
    } failures[] = {
        {"batch - -o out.csv", "", 2},  // no header
        {"batch - -o out.csv", "a,b\n1,2\n", 2},  // no x column
        {"batch missing.csv -o out.csv", "", 2},
        {"batch - -o out.csv --threads 0", kSamples.c_str(), 2},
        // A diagram that cannot be written: none of the run's outputs is (all outputs or none).
        {"batch - -o out.csv --svg no-such-folder/x.svg", kSamples.c_str(), 3},
        {"spectrum - -o out.csv --svg no-such-folder/x.svg", "nm,a\n500,1\n510,2\n", 3},
    };
    for (const auto& f : failures) {
        const HostRun run = Host(f.args, f.input, dir.Path());
        EXPECT_EQ(run.exit, f.exit) << f.args << ": " << run.err;
        EXPECT_EQ(Slurp(dir / "out.csv"), "precious\n") << f.args;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.csv"}) << f.args;
    }
    const bool root = ::geteuid() == 0;  // only root may give a file to another owner
    if (root) {
        ASSERT_EQ(::chown((dir / "out.csv").c_str(), 4242, 4343), 0);
    }
    const HostRun run = Host("batch - -o out.csv", kSamples, dir.Path());
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_TRUE(Slurp(dir / "out.csv").rfind("x,y,wavelength,purity,sign,status,reason\n0.45,0.41,583.", 0) == 0);
    struct stat s = {};
    ::stat((dir / "out.csv").c_str(), &s);
    EXPECT_EQ(s.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_TRUE(s.st_uid == 4242 && s.st_gid == 4343) << "owner " << s.st_uid << ":" << s.st_gid;
    }

    ASSERT_EQ(::symlink("out.csv", (dir / "link.csv").c_str()), 0);
    EXPECT_EQ(Host("batch - -o link.csv", "x,y\n0.3,0.2\n", dir.Path()).exit, 0);
    ::lstat((dir / "link.csv").c_str(), &s);
    EXPECT_TRUE(S_ISLNK(s.st_mode)) << "the link was replaced by a file";
    EXPECT_TRUE(Contains(Slurp(dir / "out.csv"), "\n0.3,0.2,-563.")) << Slurp(dir / "out.csv");
    EXPECT_EQ(Host("batch - -o .", kSamples, dir.Path()).exit, 3) << "a folder is no output";
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.csv", "out.csv"}));
}

// Interrupted while it runs (Ctrl-C, kill, a closed terminal), the program stops, removes its
// temporary files (the results' and the diagram's) and leaves the outputs' names as they were, with
// exit status 128 + the signal.
TEST(HostSafety, AStopSignalLeavesNothingBehind) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const ScratchDir dir;
        Spit(dir / "out.csv", "precious\n");
        int input[2], errors[2];
        ASSERT_EQ(::pipe(input), 0);
        ASSERT_EQ(::pipe(errors), 0);
        const pid_t pid = StartHost({"batch", "-", "-o", "out.csv", "--threads", "2", "--svg", "out.svg"}, dir.Path(),
                                    input[0], -1, errors[1]);
        ::close(input[0]);
        ::close(errors[1]);
        const std::string rows = Rows(20000);
        ASSERT_EQ(::write(input[1], rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
        // The rows so far are in the temporary file's buffers; the input stays open, as a slow source.
        for (int wait = 0; wait < 1000 && dir.Names().size() < 3; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(dir.Names().size(), 3u) << "the temporary outputs never appeared";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(pid, signal);
        EXPECT_EQ(WaitHost(pid), 128 + signal);
        ::close(input[1]);
        char said[512] = {};
        const ssize_t n = ::read(errors[0], said, sizeof said - 1);
        ::close(errors[0]);
        const char* told = signal == SIGINT   ? "interrupted (SIGINT)"
                           : signal == SIGHUP ? "hung up (SIGHUP: the terminal closed)"
                                              : "terminated (SIGTERM)";
        EXPECT_TRUE(n > 0 && Contains(said, told) && Contains(said, "no output file was written")) << said;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.csv"});
        EXPECT_EQ(Slurp(dir / "out.csv"), "precious\n");
    }
}

// A reader that goes away (`| head`) stops the run at once, with 141, instead of a stream of failed
// writes, and silently, as other pipeline tools do.
TEST(HostSafety, AClosedPipeStopsTheRun) {
    const ScratchDir dir;
    Spit(dir / "in.csv", Rows(200000));
    int output[2], errors[2];
    ASSERT_EQ(::pipe(output), 0);
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t pid = StartHost({"batch", "in.csv"}, dir.Path(), -1, output[1], errors[1]);
    ::close(output[1]);
    ::close(errors[1]);
    char head[100];
    ASSERT_GT(::read(output[0], head, sizeof head), 0);
    ::close(output[0]);
    EXPECT_EQ(WaitHost(pid), 141);
    char said[512] = {};
    EXPECT_EQ(::read(errors[0], said, sizeof said - 1), 0) << said;
    ::close(errors[0]);
}

// Every kind of line end makes records, and the output's lines end as the input's first line does;
// blank lines keep their place; an unterminated quote and an overlong record each become one
// unreadable row, and the rows after the long one are still read.
TEST(HostSafety, EveryRecordGivesOneRow) {
    auto lines = [](const char* end) {
        const std::string e = end;
        return std::vector<std::string>{"x,y,wavelength,purity,sign,status,reason" + e,
                                        "0.45,0.41,583.3008541335593,58.14543558799782,1,1," + e,
                                        "0.3,0.2,-563.7167220281572,46.26869505269429,-1,1," + e};
    };
    const std::vector<std::string> lf = lines("\n"), crlf = lines("\r\n"), cr = lines("\r");
    const std::string& header = lf[0];
    const std::string& ok1 = lf[1];
    const std::string& ok2 = lf[2];
    const std::string longField(5000, '7');
    const struct {
        const char* name;
        std::string input, args, output;
        int exit;
    } cases[] = {
        {"LF", "x,y\n0.45,0.41\n0.3,0.2\n", "", header + ok1 + ok2, 0},
        {"CRLF", "x,y\r\n0.45,0.41\r\n0.3,0.2\r\n", "", crlf[0] + crlf[1] + crlf[2], 0},
        {"CR only", "x,y\r0.45,0.41\r0.3,0.2\r", "", cr[0] + cr[1] + cr[2], 0},
        {"mixed, no final line end: the first line's end", "x,y\r0.45,0.41\r\n0.3,0.2", "", cr[0] + cr[1] + cr[2], 0},
        {"CRLF inside a quoted field is data", "note,x,y\r\n\"a\r\nb\",0.45,0.41\r\n", "",
         "note," + crlf[0] + "\"a\r\nb\"," + crlf[1], 0},
        {"blank lines keep their place", "\nx,y\n0.45,0.41\n\n\r\n0.3,0.2\n\n", "", header + ok1 + "\n\n" + ok2 + "\n",
         0},
        {"byte-order mark, kept", "\xEF\xBB\xBFx,y\n0.45,0.41\n", "", "\xEF\xBB\xBF" + header + ok1, 0},
        {"stray quote", "x,y\n0.45,0.41\n\"0.3,0.2\n0.45,0.41\n0.45,0.41\n", "",
         header + ok1 +
             ",,,,,0,unreadable: quoted field starting on line 3 is never closed: every line from it to the end of "
             "the input is this one row (a stray quote?)\n",
         1},
        {"record over the limit", "x,y\n0.45,0.41\n" + longField + ",1\n0.3,0.2\n", "--max-record 1K",
         header + ok1 + ",,,,,0,unreadable: record longer than 1 KiB (--max-record raises the limit)\n" + ok2, 1},
        {"the limit raised", "x,y,note\n0.45,0.41,\"" + longField + "\"\n", "--max-record 8K",
         "x,y,note,wavelength,purity,sign,status,reason\n0.45,0.41," + longField + ok1.substr(9), 0},
    };
    for (const auto& c : cases) {
        const HostRun run = Host("batch - --threads 2 " + c.args, c.input);
        EXPECT_EQ(run.exit, c.exit) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, c.output) << c.name;
        EXPECT_LT(run.err.size(), 400u) << c.name << ": " << run.err;  // no field of the input echoed
    }
}

// A 200 MB line is dropped as it streams past: the process stays at a few tens of MiB.
TEST(HostSafety, MemoryStaysFlatOverAnEndlessLine) {
    const ScratchDir dir;
    {
        std::FILE* f = std::fopen((dir / "endless.csv").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("x,y\n0.45,0.41\n", f);
        const std::string block(1 << 20, '5');
        for (int i = 0; i < 200; ++i) std::fwrite(block.data(), 1, block.size(), f);
        std::fputs("\n0.3,0.2\n", f);
        ASSERT_EQ(std::fclose(f), 0);
    }
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t pid =
        StartHost({"batch", "endless.csv", "-o", "out.csv", "--threads", "4"}, dir.Path(), -1, -1, errors[1]);
    ::close(errors[1]);
    long maxRss = 0;
    EXPECT_EQ(WaitHost(pid, &maxRss), 1);
    ::close(errors[0]);
    const std::string out = Slurp(dir / "out.csv");
    EXPECT_TRUE(
        Contains(out, "\n,,,,,0,unreadable: record longer than 4 MiB (--max-record raises the limit)\n0.3,0.2,"))
        << out.substr(0, 400);
    if (!kSanitized) {
        EXPECT_LT(maxRss, 48 * 1024) << "KiB at the peak";
    }
}

// Messages quote a short prefix of a field, its control bytes escaped: nothing raw reaches a terminal.
TEST(HostSafety, MessagesQuoteInputSafely) {
    const std::string input = "x,y\n\x1B[31mred\x07,0.4\n" + std::string(100000, 'z') + ",0.4\n";
    const HostRun run = Host("batch -", input);
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(Contains(run.err, "cannot read \"\\x1B[31mred\\x07\" as a finite number")) << run.err;
    EXPECT_TRUE(Contains(run.err, "cannot read \"" + std::string(32, 'z') + "...\"")) << run.err;
    EXPECT_LT(run.err.size(), 400u);  // two quoted excerpts, the conditions and the count
    for (char c : run.err) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    const HostRun single = Host("absolute \"$(printf '\\033]0;title\\007')\" 0.3");
    EXPECT_EQ(single.exit, 2);
    EXPECT_TRUE(Contains(single.err, "\\x1B]0;title\\x07")) << single.err;
}

}  // namespace
}  // namespace calcframe_test
