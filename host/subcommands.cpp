// The subcommands in the order --help lists them, and the options they share.
#include "subcommand.h"

#include "client/observer.h"

namespace calcframe::host {

std::unique_ptr<Subcommand> InfoSubcommand();
std::unique_ptr<Subcommand> AbsoluteSubcommand();
std::unique_ptr<Subcommand> InvertSubcommand();
std::unique_ptr<Subcommand> DifferenceSubcommand();
std::unique_ptr<Subcommand> BatchSubcommand();
std::unique_ptr<Subcommand> SpectrumSubcommand();

std::vector<std::unique_ptr<Subcommand>> Subcommands() {
    std::vector<std::unique_ptr<Subcommand>> all;
    all.push_back(InfoSubcommand());
    all.push_back(AbsoluteSubcommand());
    all.push_back(InvertSubcommand());
    all.push_back(DifferenceSubcommand());
    all.push_back(BatchSubcommand());
    all.push_back(SpectrumSubcommand());
    return all;
}

void SharedOptions::AddObserver(CLI::App* command) {
    command->add_option("--observer", observerText, "standard observer: 2 (CIE 1931) or 10 (CIE 1964)")
        ->check(CLI::Validator(
            [](std::string& text) {
                int degrees = 0;
                return client::ParseObserver(text, degrees) ? std::string() : "the observer is 2 or 10, not " + text;
            },
            "2|10"));
}

void SharedOptions::AddWhite(CLI::App* command) {
    command->add_option("--white", whiteText, "white point: A, C, D50, D55, D65, D75, E, F2, F7, F11 or X,Y,Z");
}

void SharedOptions::AddJson(CLI::App* command) {
    command->add_flag("--json", json, "print one JSON object: the inputs, the result, units, reason or warning");
}

}  // namespace calcframe::host
