/*
 * Works out from a CSV header which columns a row's colour is read from, which input columns are
 * copied and which are left out. ResolveColumns is the centre: names given by the user are looked
 * up one at a time through Named, and without them ByRules tries x and y, then X, Y and Z. Both
 * rest on One, which refuses a name found twice, so the choice never depends on column order.
 * Columns are numbered from 0, with -1 for none, and a refusal puts its sentence in the caller's
 * error string. ResultNames gives the names to append, and ParseXyzColumns prepares the user's
 * three names before the header is known.
 */
#include "batch_columns.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "client/numbers.h"

namespace calcframe::host {
namespace {

// Input columns with these names are dropped by ResolveColumns. ResultNames spells the same names
// itself, so a name added there belongs here too; otherwise a batch run on its own output would
// carry that column twice.
constexpr const char* kResultNames[] = {"wavelength", "purity", "sign", "status", "reason", "x_from_XYZ", "y_from_XYZ"};
// The order here is the order in which ResultNames writes them. Without the locus choice, input
// columns with these names are ordinary and are kept.
constexpr const char* kLocusNames[] = {"colorimetric_purity", "locus_x", "locus_y"};

// A header name without the blanks and quotes around it.
std::string_view Bare(std::string_view name) {
    // Each pass takes off blanks or one pair of quotes, so the loop ends when nothing more comes
    // off. A quoted name with blanks inside, " x ", loses its quotes, then its blanks, and returns
    // as x. The size test keeps a lone quote from counting as both ends of a pair.
    for (;;) {
        const std::string_view trimmed = client::Trimmed(name);
        if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"') {
            name = trimmed.substr(1, trimmed.size() - 2);
        } else if (trimmed.size() == name.size()) {
            return trimmed;
        } else {
            name = trimmed;
        }
    }
}

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts matter because std::tolower is undefined for a negative char.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

// "column 2 (x)".
std::string Described(const std::vector<std::string>& names, int i) {
    return "column " + std::to_string(i + 1) + " (" + client::Printable(Bare(names[i])) + ")";
}

// The header's names, for a message: "id, Y, x" (at most the first twelve).
std::string Listed(const std::vector<std::string>& names) {
    std::string list;
    for (size_t i = 0; i < names.size() && i < 12; ++i) {
        list += (i == 0 ? "" : ", ") + client::Excerpt(Bare(names[i]), 24);
    }
    // The count is of all columns, not of those left out: 15 names give twelve and then "... (15
    // columns)".
    if (names.size() > 12) list += ", ... (" + std::to_string(names.size()) + " columns)";
    return names.empty() ? "no names" : list;
}

constexpr const char* kLayouts =
    "the batch reads x and y (with Y, X, Y, Z or anything else beside them), or X, Y and Z alone (x and y "
    "computed from them); --x-column and --y-column, or --xyz-columns, name other columns";

// Every column called `wanted` (exactly, or ignoring case).
std::vector<int> Find(const std::vector<std::string>& names, std::string_view wanted, bool exact) {
    // Only the header's names are stripped by Bare; wanted is compared as it stands. The numbers
    // come out in header order, so One names the two leftmost duplicates.
    std::vector<int> found;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        const std::string_view name = Bare(names[i]);
        if (exact ? name == wanted : SameIgnoringCase(name, wanted)) found.push_back(i);
    }
    return found;
}

// The one column called `wanted`: -1 when there is none; false with a reason when there are several.
bool One(const std::vector<std::string>& names, std::string_view wanted, bool exact, const char* option,
         int& column, std::string& error) {
    // Absence is not an error here: column becomes -1 and the caller decides what that means. With
    // duplicates column holds the first match, but the false result tells the caller not to use
    // it.
    const std::vector<int> found = Find(names, wanted, exact);
    column = found.empty() ? -1 : found.front();
    if (found.size() <= 1) return true;
    error = "the header has " + std::to_string(found.size()) + " columns named " + client::Excerpt(wanted) + " (" +
            Described(names, found[0]) + " and " + Described(names, found[1]) +
            "): rename one of them" + (option != nullptr ? std::string(", or name the column with ") + option : "");
    return false;
}

// One with absence made an error, since a column the user asked for by name has to exist. Case
// counts: X does not match a header's x.
bool Named(const std::vector<std::string>& names, const std::string& wanted, const char* option, int& column,
           std::string& error) {
    if (!One(names, wanted, true, option, column, error)) return false;
    if (column >= 0) return true;
    error = std::string(option) + " " + client::Excerpt(wanted) + ": the header has no such column (it has " +
            Listed(names) + ")";
    return false;
}

// X, Y and Z are looked up only when the header has neither x nor y, so two X columns beside x and
// y do no harm.
bool ByRules(const std::vector<std::string>& names, Columns& c, std::string& error) {
    if (!One(names, "x", true, "--x-column", c.x, error) || !One(names, "y", true, "--y-column", c.y, error)) {
        return false;
    }
    if (c.x >= 0 && c.y >= 0) return true;
    const std::string has = " (it has " + Listed(names) + "); " + kLayouts;
    // Half a pair is refused even when X, Y and Z are all there: X,Y,Z,x stops here instead of
    // being read as tristimulus values.
    if (c.x >= 0 || c.y >= 0) {
        error = std::string("the header has ") + (c.x >= 0 ? "an x column but no y column" : "a y column but no x column") + has;
        return false;
    }
    if (!One(names, "X", true, "--xyz-columns", c.X, error) || !One(names, "Y", true, "--xyz-columns", c.Y, error) ||
        !One(names, "Z", true, "--xyz-columns", c.Z, error)) {
        return false;
    }
    const int present = (c.X >= 0) + (c.Y >= 0) + (c.Z >= 0);
    if (present == 3) return true;
    if (present == 0) {
        error = "the header has no x and y columns, nor X, Y and Z" + has;
    } else {
        // At least one of the three is present, so at most two names are joined: a header with Y
        // alone gives "X and Z".
        std::string missing;
        for (auto [column, name] : {std::pair<int, const char*>{c.X, "X"}, {c.Y, "Y"}, {c.Z, "Z"}}) {
            if (column < 0) missing += missing.empty() ? name : std::string(" and ") + name;
        }
        error = "the header has no x and y columns, and of X, Y and Z lacks " + missing + has +
                (c.X >= 0 && c.Y >= 0 ? " (if X and Y are chromaticities, --x-column X --y-column Y reads them)" : "");
    }
    // FromXyz looks at X alone, so a partial find must not stay behind in c.
    c.X = c.Y = c.Z = -1;
    return false;
}

}  // namespace

bool ResolveColumns(const std::vector<std::string>& names, const ColumnChoice& choice, Columns& c,
                    std::string& error) {
    // Starting afresh clears the two lists as well, which are only appended to below.
    c = Columns{};
    const bool namedXy = !choice.x.empty() || !choice.y.empty();
    if (namedXy && !choice.xyz.empty()) {
        error = "--x-column and --y-column read a chromaticity, --xyz-columns tristimulus values: give one or the other";
        return false;
    }
    if (namedXy) {
        if (choice.x.empty() || choice.y.empty()) {
            error = choice.x.empty() ? "--y-column needs --x-column too" : "--x-column needs --y-column too";
            return false;
        }
        if (!Named(names, choice.x, "--x-column", c.x, error) || !Named(names, choice.y, "--y-column", c.y, error)) {
            return false;
        }
    } else if (!choice.xyz.empty()) {
        // Indexing relies on choice.xyz holding three names or none, as ParseXyzColumns leaves it.
        if (!Named(names, choice.xyz[0], "--xyz-columns", c.X, error) ||
            !Named(names, choice.xyz[1], "--xyz-columns", c.Y, error) ||
            !Named(names, choice.xyz[2], "--xyz-columns", c.Z, error)) {
            return false;
        }
    } else if (!ByRules(names, c, error)) {
        return false;
    }
    // Either column may be missing and then stays -1. As case is ignored, a header with both White
    // and white is refused; no option picks between them, hence the null.
    if (!One(names, "observer", false, nullptr, c.observer, error) || !One(names, "white", false, nullptr, c.white, error)) {
        return false;
    }
    // Each input column lands in exactly one list. One that is read stays in the output even if it
    // is named like a result: with x_from_XYZ and y_from_XYZ chosen as the x and y columns, both
    // are kept.
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        const auto named = [&](const char* r) { return SameIgnoringCase(Bare(names[i]), r); };
        const bool result = std::any_of(std::begin(kResultNames), std::end(kResultNames), named) ||
                            (choice.locus && std::any_of(std::begin(kLocusNames), std::end(kLocusNames), named));
        const bool read = i == c.x || i == c.y || i == c.X || i == c.Y || i == c.Z;
        (result && !read ? c.replaced : c.written).push_back(i);
    }
    return true;
}

// Five names at least, and ten when the values come from X, Y and Z and the locus is asked for.
std::vector<std::string> ResultNames(const Columns& columns, bool locus) {
    std::vector<std::string> names;
    if (columns.FromXyz()) names = {"x_from_XYZ", "y_from_XYZ"};
    for (const char* name : {"wavelength", "purity", "sign"}) names.emplace_back(name);
    if (locus) names.insert(names.end(), std::begin(kLocusNames), std::end(kLocusNames));
    for (const char* name : {"status", "reason"}) names.emplace_back(name);
    return names;
}

bool ParseXyzColumns(const std::string& text, std::vector<std::string>& names) {
    names.clear();
    size_t start = 0;
    // For "X,Y,Z" the commas are found at 1 and 3, then none, and the last name runs to the end of
    // the text. Quotes do not protect a comma, so a column name containing one cannot be given
    // this way.
    for (size_t comma = text.find(','); ; comma = text.find(',', start)) {
        names.emplace_back(Bare(std::string_view(text).substr(start, comma == std::string::npos ? comma : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // "X,,Z" has three parts but an empty one and fails. Clearing the names on failure keeps the
    // three-or-none rule of ColumnChoice.
    const bool ok = names.size() == 3 && std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); });
    if (!ok) names.clear();
    return ok;
}

}  // namespace calcframe::host
