// The subcommands in the order --help lists them, and the options they share.
#include "subcommand.h"

#include <algorithm>

#include "colour/observer.h"
#include "colour/regions.h"
#include "input_guard.h"

namespace calcframe::host {

// The factories are declared here by hand, so each signature must match its definition or the
// program will not link. A new subcommand needs a declaration here and a push in Subcommands().
std::unique_ptr<Subcommand> InfoSubcommand();
std::unique_ptr<Subcommand> AbsoluteSubcommand();
std::unique_ptr<Subcommand> InvertSubcommand();
std::unique_ptr<Subcommand> DifferenceSubcommand();
std::unique_ptr<Subcommand> BatchSubcommand();
std::unique_ptr<Subcommand> SpectrumSubcommand();
std::unique_ptr<Subcommand> RegionsSubcommand();

std::vector<std::unique_ptr<Subcommand>> Subcommands() {
    // Filled by push_back because a braced list would have to copy its elements, which unique_ptr
    // forbids.
    std::vector<std::unique_ptr<Subcommand>> all;
    all.push_back(InfoSubcommand());
    all.push_back(AbsoluteSubcommand());
    all.push_back(InvertSubcommand());
    all.push_back(DifferenceSubcommand());
    all.push_back(BatchSubcommand());
    all.push_back(SpectrumSubcommand());
    all.push_back(RegionsSubcommand());
    return all;
}

// CLI11 keeps a reference to observerText, so this SharedOptions must outlive the parse; the same
// holds for the other Add methods. Only the text is stored here: the `observer` pointer is not
// set.
void SharedOptions::AddObserver(CLI::App* command) {
    std::string ids;
    for (const Observer& o : kObservers) ids += (ids.empty() ? "" : ", ") + std::string(o.id);
    const std::string help = "standard observer by field size: " + colour::ObserverNumbers() + " (or id: " + ids +
                             "; or colour-science's name)";
    command->add_option("--observer", observerText, help)
        ->check(CLI::Validator(
            [](std::string& text) {
                // To CLI11 an empty string from a validator means accepted, and other text is the
                // error shown to the user. The text itself is left as written.
                return colour::FindObserver(text) != nullptr ? std::string() : colour::UnknownObserver(text);
            },
            colour::ObserverNumbers("|", "|")));
}

// No validator is attached to these options, so words such as those for --fill, --legend and
// --zoom pass the parse as written and have to be judged by the code that reads `diagram`.
void SharedOptions::AddDiagram(CLI::App* command, const std::string& what) {
    command->add_option("--svg", diagram.svg, "write a chromaticity diagram of " + what + " to FILE");
    command->add_option("--png", diagram.png, "render the diagram to FILE as a PNG picture (sRGB)");
    command->add_option("--pdf", diagram.pdf, "render the diagram to FILE as a vector PDF page");
    command->add_option("--width", diagram.draw.width,
                        "the diagram's width in px (96 an inch; default 806), the "
                        "drawing scaled");
    command->add_option("--height", diagram.draw.height, "the diagram's height in px (default: from the width)");
    command->add_option("--font-scale", diagram.draw.fontScale,
                        "every text's size, 0.5 to 2 (default 1: 8-9 pt at "
                        "17 cm wide)");
    command->add_option("--dpi", diagram.dpi, "the PNG's pixels per inch of the diagram's size (default 192)");
    command->add_option("--fill", diagram.fillText,
                        "inside the locus: colours, grey or none (default: colours for "
                        "a sample, grey for many)");
    command->add_option("--legend", diagram.legendText, "right (default), below or none");
    command->add_flag("--no-legend", diagram.noLegend, "draw no legend (as --legend none)");
    command->add_option("--zoom", diagram.zoomText,
                        "region: frame the regions drawn (--region, --classify) instead of the whole diagram");
}

void SharedOptions::AddWhite(CLI::App* command) {
    command->add_option("--white", whiteText, "white point: A, C, D50, D55, D65, D75, E, F2, F7, F11 or X,Y,Z");
}

// The names are not checked during the parse, as --observer is, because --regions-file may supply
// the very set they refer to. ReadRegions checks them afterwards.
void SharedOptions::AddRegions(CLI::App* command) {
    command->add_option("--region", regionText,
                        "the signal-colour region SET/REGION to hold the samples to (calcframe-host regions lists "
                        "them): pass or fail, the margins and the nearest edge");
    command->add_option("--classify", classifyText, "the set of regions to name the region of each sample in");
    command->add_option("--regions-file", regionsFile,
                        "a set of regions of your own, in the format of data/regions/ (docs/conformance.md)");
}

// Call this after the parse and before RegionsToDraw, which can find a region from the file only
// once its set has been added. The set goes to the colour code's own collection, not into this
// object, which is why the method can be const.
std::string SharedOptions::ReadRegions() const {
    std::string error;
    if (!regionsFile.empty()) {
        InputFile file;
        if (regionsFile == "-") return "--regions-file takes a file: standard input is the samples'";
        if (!OpenInput(regionsFile, file, error)) return "--regions-file: " + error;
        std::string text;
        char buffer[65536];
        // Reads blocks of up to 65536 bytes until one comes back empty: a file of 150000 bytes
        // arrives as 65536, 65536 and 18928.
        for (size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, file.stream)) > 0;) text.append(buffer, n);
        // fread returns 0 both at the end of the file and on an error. Without this test, a file
        // cut short by a read error would be parsed as if it were complete.
        if (std::ferror(file.stream) != 0) return "--regions-file: cannot read " + file.name;
        if (!colour::AddRegionSet(text, error)) return "--regions-file " + file.name + ": " + error;
    }
    // Empty text means the option was not given, so there is nothing to check. This comes after
    // the file is read so that a region defined there is known.
    if (!regionText.empty() && colour::FindRegion(regionText) == nullptr) {
        return "--region: unknown region \"" + regionText + "\" (one of " + colour::RegionIds() + ")";
    }
    if (!classifyText.empty() && !colour::KnownRegionSet(classifyText)) {
        std::string sets;
        for (const colour::RegionSetDef* s : colour::RegionSets())
            sets += (sets.empty() ? "" : ", ") + std::string(s->name);
        return "--classify: unknown set of regions \"" + classifyText + "\" (one of " + sets + ")";
    }
    return "";
}

// Puts the --region choice first and the --classify set after it, without repeats. If the region
// belongs to a set of five, the list holds five entries, not six.
std::vector<const colour::Region*> SharedOptions::RegionsToDraw() const {
    std::vector<const colour::Region*> drawn;
    if (regionText.empty() && classifyText.empty()) return drawn;  // no region is built when none is asked
    // An unknown name gives null and is left out without a message; reporting it is the job of
    // ReadRegions.
    if (const colour::Region* r = regionText.empty() ? nullptr : colour::FindRegion(regionText)) drawn.push_back(r);
    for (const colour::Region* r :
         classifyText.empty() ? std::vector<const colour::Region*>{} : colour::RegionsOfSet(classifyText)) {
        // Repeats are recognised by address, so this relies on FindRegion and RegionsOfSet giving
        // the same object for the same region.
        if (std::find(drawn.begin(), drawn.end(), r) == drawn.end()) drawn.push_back(r);
    }
    return drawn;
}

void SharedOptions::AddJson(CLI::App* command) {
    command->add_flag("--json", json, "print one JSON object: the inputs, the result, units, reason or warning");
}

}  // namespace calcframe::host
