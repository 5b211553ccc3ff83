/*
 * Holds --bins and --bin-guard as text until Read turns them into a table and a distance, so Read
 * belongs after the command line is parsed. SparedBy comes after Read, because it compares the
 * outputs with the file opened there.
 */
#include "bin_option.h"

#include <cstdio>

#include "client/numbers.h"

namespace calcframe::host {

void BinOption::Add(CLI::App* command) {
    command->add_option("--bins", path_,
                        "a bin table (CSV: bin,wavelength_min,wavelength_max[,Y_min,Y_max], bin,x,y,a,b,angle or "
                        "bin,x1,y1,...,x4,y4): also write bin and bin_margin");
    command->add_option("--bin-guard", guardText_,
                        "also write bin_edge, 1 for a sample within this distance of a bin's edge (nm, or x, y)");
}

bool BinOption::Read(std::string& error) {
    if (!guardText_.empty()) {
        // A guard of 0 is valid and differs from the -1 that stands for no guard.
        if (path_.empty() || !client::ParseNumber(guardText_, guard_) || !(guard_ >= 0.0)) {
            error =
                "--bin-guard takes a distance of 0 or more (nm for wavelength bins, x, y otherwise) with --bins, not " +
                client::Excerpt(guardText_);
            return false;
        }
    }
    if (path_.empty()) return true;
    if (path_ == "-") {
        error = "--bins takes a file: standard input is the samples'";
        return false;
    }
    if (!OpenInput(path_, file_, error)) return false;
    std::string text;
    char buffer[65536];
    // fread returns 0 both at the end and on an error, so ferror decides afterwards whether text
    // is complete.
    for (size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, file_.stream)) > 0;) text.append(buffer, n);
    if (std::ferror(file_.stream) != 0) {
        error = "cannot read " + file_.name;
        return false;
    }
    if (!colour::ParseBinTable(text, table_, error)) {
        // The parser's reason is in error already; the right side is built from it before the
        // assignment replaces it.
        error = "--bins " + file_.name + ": " + error;
        return false;
    }
    return true;
}

bool BinOption::SparedBy(const std::string& output, const DiagramFiles& diagrams, std::string& error) const {
    // Without --bins no file was opened, so there is nothing to compare.
    return path_.empty() || OutputsSpareTheInput(file_, output, diagrams, error);
}

}  // namespace calcframe::host
