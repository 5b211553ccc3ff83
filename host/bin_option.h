// --bins FILE and --bin-guard T, as batch and spectrum take them: the bin table read whole before the
// run, its file kept open to hold the outputs off it.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "colour/bins.h"
#include "input_guard.h"

namespace calcframe::host {

class BinOption {
public:
    void Add(CLI::App* command);
    // Reads the table; false with the reason (also for --bin-guard without --bins, or not a distance).
    bool Read(std::string& error);
    // The table, or null without --bins; the guard, or -1 without --bin-guard.
    [[nodiscard]] const colour::BinTable* Table() const { return path_.empty() ? nullptr : &table_; }
    [[nodiscard]] double Guard() const { return guard_; }
    // Whether the outputs leave the bin table's file alone (OutputsSpareTheInput).
    bool SparedBy(const std::string& output, const DiagramFiles& diagrams, std::string& error) const;

private:
    std::string path_, guardText_;
    InputFile file_;
    colour::BinTable table_;
    double guard_ = -1.0;
};

}  // namespace calcframe::host
