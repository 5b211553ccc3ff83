/*
 * Checks the words of the command line and turns option texts into values, and settles the exit
 * code once standard output is flushed. The readers share one contract: on success they set the
 * value and return true, and on failure they say why through Say and return false.
 * UnknownSubcommand works on the raw arguments, so it does not depend on the parser having run.
 */
#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "client/numbers.h"
#include "batch/exit_codes.h"
#include "platform.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names
namespace {

// Counts the insertions, deletions and replacements that turn a into b, keeping one row of the
// table: "bach" to "batch" is 1.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value at j - 1, which row[j - 1] has already overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

bool UnknownSubcommand(int argc, char** argv, const std::vector<std::string>& names) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The word after --plugin is its value and would otherwise be taken for the subcommand.
        if (arg == "--plugin") {
            ++i;
            continue;
        }
        if (!arg.empty() && arg[0] == '-') continue;
        // The first word decides; a known name ends the search without a look at later words.
        if (std::find(names.begin(), names.end(), arg) != names.end()) return false;
        std::string_view nearest;
        size_t best = 3;  // farther than two edits is no longer a misspelling
        for (std::string_view name : names) {
            const size_t d = EditDistance(arg, name);
            // The strict comparison lets the earlier name win a tie.
            if (d < best) best = d, nearest = name;
        }
        std::string list;
        // Three names read "a, b or c", two read "a or b".
        for (size_t k = 0; k < names.size(); ++k)
            list += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
        std::string message = "unknown subcommand '" + client::Printable(arg) + "'";
        message += nearest.empty() ? " (" + list + ")" : " (did you mean '" + std::string(nearest) + "'?)";
        Say(message + "; --help lists them");
        return true;
    }
    return false;
}

bool ReadNumber(const std::string& text, const char* name, double& value) {
    if (client::ParseNumber(text, value)) return true;
    Say(std::string(name) + ": cannot read " + client::Excerpt(text) + " as a finite number");
    return false;
}

bool ReadThreads(const std::string& text, unsigned& threads) {
    unsigned long long n = 0;
    const std::string_view t = client::Trimmed(text);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The number has to reach the end of the trimmed text, so "4x" is refused, as is a value too
    // large for n.
    if (ec == std::errc() && end == t.data() + t.size() && n >= 1 && n <= kMaxThreads) {
        threads = static_cast<unsigned>(n);
        return true;
    }
    Say("--threads takes a whole number from 1 to " + std::to_string(kMaxThreads) + ", not " +
        client::Excerpt(text, 16));
    return false;
}

bool ReadSize(const std::string& text, size_t& bytes) {
    std::string_view t = client::Trimmed(text);
    unsigned long long n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // What follows the digits: "64M" gives n = 64 and unit "M", hence a shift of 20.
    std::string_view unit(end, static_cast<size_t>(t.data() + t.size() - end));
    unsigned shift = 0;
    if (unit == "K" || unit == "k" || unit == "KiB") shift = 10;
    if (unit == "M" || unit == "MiB") shift = 20;
    if (unit == "G" || unit == "GiB") shift = 30;
    const bool unitOk = unit.empty() || shift != 0;
    // The upper bound is tested on n before it is shifted, so the shift cannot overflow. With M
    // the bound is 1024: "1024M" passes and "1025M" does not. A plain "1023" falls below the
    // minimum of 1024 bytes.
    if (ec == std::errc() && unitOk && n >= 1 && n <= (1ull << 30) >> shift && (n << shift) >= 1024) {
        bytes = static_cast<size_t>(n << shift);
        return true;
    }
    Say("--max-record takes a size from 1K to 1G (for example 4M or 64M), not " + client::Excerpt(text, 16));
    return false;
}

bool ReadDelimiter(const std::string& text, char& delimiter) {
    if (text == "comma" || text == ",") delimiter = ',';
    else if (text == "semicolon" || text == ";") delimiter = ';';
    else if (text == "tab" || text == "\t" || text == "\\t") delimiter = '\t';
    else {
        Say("--delimiter is comma, semicolon or tab, not " + client::Excerpt(text, 16));
        return false;
    }
    return true;
}

int FinishStdout(int exit) {
    if (exit == kExitWriteFailed) return exit;  // already said
    // ferror also catches an earlier write that failed, even when this last flush succeeds.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        if (errno == EPIPE) return kExitPipeClosed;  // the reader went away: silent, as pipeline tools are
        Say("cannot write standard output: " + platform::ErrorText(errno != 0 ? errno : EIO));
        return kExitWriteFailed;
    }
    return exit;
}

std::string DefaultPluginPath() {
    const std::string dir = platform::ProgramDirectory();
    for (const char* relative : {"/" CALCFRAME_PLUGIN_FILE, "/" CALCFRAME_PLUGIN_FROM_BIN}) {
        const std::string candidate = dir + relative;
        if (platform::IdentityOf(candidate).kind == platform::FileKind::Regular) return candidate;
    }
    // With neither file present the caller still gets a path, the one beside the program.
    return dir + "/" CALCFRAME_PLUGIN_FILE;
}

}  // namespace calcframe::host
