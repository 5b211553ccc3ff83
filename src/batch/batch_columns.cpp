/*
 * Maps the names in a table's header to the columns a batch run reads, and names the columns its
 * results go under. ResolveColumns first finds the block of results an earlier run left at the end
 * of the header and hides it, then finds the input columns, either by the names given in the
 * options or by ByRules. It stores indices into the header, with -1 for a column that was not
 * found. ResultNames and CollidingColumns work from the Columns it filled and need the same
 * header. The name groups below serve both writing and recognising results, so the two sides must
 * change together.
 */
#include "batch/batch_columns.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "client/numbers.h"

namespace calcframe::batch {
namespace {

// Each group is matched as a whole and in this order by ResultBlockStart, and ResultNames appends
// it as it stands. Renaming or reordering an entry means that a header written with the old names
// is no longer recognised as results.
constexpr const char* kFromXyzNames[] = {"x_from_XYZ", "y_from_XYZ"};
constexpr const char* kFromUvNames[] = {"x_from_uv", "y_from_uv"};
// The names of u' and v' columns (any case): the ASCII apostrophe, the prime U+2032, the quotation mark
// U+2019 that word processors put for an apostrophe, and the spelled-out name.
constexpr const char* kUNames[] = {"u'", "u\xe2\x80\xb2", "u\xe2\x80\x99", "u_prime"};
constexpr const char* kVNames[] = {"v'", "v\xe2\x80\xb2", "v\xe2\x80\x99", "v_prime"};
// Together with kStatusNames this is the part ResultNames adds whatever the options are, so
// ResultBlockStart can demand both groups.
constexpr const char* kMeasureNames[] = {"wavelength", "purity", "sign"};
constexpr const char* kLocusNames[] = {"colorimetric_purity", "locus_x", "locus_y"};
constexpr const char* kConditionNames[] = {"white_x", "white_y", "observer"};
constexpr const char* kStatusNames[] = {"status", "reason"};
constexpr const char* kRegionNames[] = {"inside", "margin_xy", "margin_uv", "nearest_edge"};
constexpr const char* kClassifyNames[] = {"region"};
constexpr const char* kCctNames[] = {"cct", "duv", "cct_reason"};
// A reference keeps the type of the group it names: were that an array, a plain auto copy would
// decay to a pointer, and std::size and std::begin would no longer work on it.
constexpr const auto& kUncertaintyNames = kUncertaintyColumns;
constexpr const auto& kDecisionNames = kDecisionColumns;
constexpr const char* kBinProbabilityNames[] = {"p_bin"};
constexpr const char* kBinNames[] = {"bin", "bin_margin"};
constexpr const char* kBinEdgeNames[] = {"bin_edge"};
// Its length, 10, is written out as a number in ResultBlockStart and CollidingColumns; a different
// prefix needs those numbers changed too.
constexpr const char* kPrefix = "calcframe_";

// A header name without the blanks and quotes around it.
std::string_view Bare(std::string_view name) {
    // Blanks and quotes can be nested, so one pass is not enough: from blank, quote, blank, x,
    // blank, quote the first pass takes the outer blank and the quotes, the second the inner
    // blanks, and the third finds nothing to trim and returns x. Each pass but the last shortens
    // the name, so the loop ends. A single quote character has no partner and stays.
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

using client::SameIgnoringCase;

// "column 2 (x)".
std::string Described(const std::vector<std::string>& names, int i) {
    // Indices count from 0 but the message counts from 1: index 1 reads "column 2".
    return "column " + std::to_string(i + 1) + " (" + client::Printable(Bare(names[i])) + ")";
}

// The header's names, for a message: "id, Y, x" (at most the first twelve).
std::string Listed(const std::vector<std::string>& names) {
    std::string list;
    for (size_t i = 0; i < names.size() && i < 12; ++i) {
        list += (i == 0 ? "" : ", ") + client::Excerpt(Bare(names[i]), 24);
    }
    // With 15 names the list shows the first twelve and then ", ... (15 columns)".
    if (names.size() > 12) list += ", ... (" + std::to_string(names.size()) + " columns)";
    return names.empty() ? "no names" : list;
}

constexpr const char* kLayouts =
    "the batch reads x and y (with Y, X, Y, Z or anything else beside them), or X, Y and Z (x and y "
    "computed from them), or u' and v' (CIE 1976, also u_prime and v_prime); --x-column and --y-column, "
    "--xyz-columns or --uv-columns name other columns";

// Every column called `wanted` (exactly, or ignoring case).
std::vector<int> Find(const std::vector<std::string>& names, std::string_view wanted, bool exact) {
    // Holds positions in `names` in ascending order, so the first two can be quoted in a message
    // as they appear in the header.
    std::vector<int> found;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        const std::string_view name = Bare(names[i]);
        if (exact ? name == wanted : SameIgnoringCase(name, wanted)) found.push_back(i);
    }
    return found;
}

// The one column called `wanted`: -1 when there is none; false with a reason when there are several.
bool One(const std::vector<std::string>& names, std::string_view wanted, bool exact, const char* option, int& column,
         std::string& error) {
    const std::vector<int> found = Find(names, wanted, exact);
    column = found.empty() ? -1 : found.front();
    // No match is not an error here: the column is -1 and the caller decides whether it can do
    // without it. On several matches the column is left at the first one, so the return value must
    // be checked before it is used.
    if (found.size() <= 1) return true;
    error = "the header has " + std::to_string(found.size()) + " columns named " + client::Excerpt(wanted) + " (" +
            Described(names, found[0]) + " and " + Described(names, found[1]) + "): rename one of them" +
            (option != nullptr ? std::string(", or name the column with ") + option : "");
    return false;
}

// The one column with any of the names `aliases` (any case), as One.
// Every column with any of the names `aliases` (any case), in the header's order.
template <size_t N>
std::vector<int> FindAny(const std::vector<std::string>& names, const char* const (&aliases)[N]) {
    std::vector<int> found;
    for (const char* alias : aliases) {
        const std::vector<int> more = Find(names, alias, false);
        found.insert(found.end(), more.begin(), more.end());
    }
    // The matches were gathered alias by alias; sorting restores the header's order. No column
    // appears twice, because no two aliases of a group differ in case alone.
    std::sort(found.begin(), found.end());
    return found;
}

// Different spellings count as the same name: a header with both u' and u_prime has two columns
// for one role and is refused, as it would be for two u' columns. None at all gives -1 and true.
template <size_t N>
bool OneOf(const std::vector<std::string>& names, const char* const (&aliases)[N], int& column, std::string& error) {
    const std::vector<int> found = FindAny(names, aliases);
    column = found.empty() ? -1 : found.front();
    if (found.size() <= 1) return true;
    error = "the header has " + std::to_string(found.size()) + " columns that name " + aliases[0] + " (" +
            Described(names, found[0]) + " and " + Described(names, found[1]) +
            "): rename one of them, or name the columns with --uv-columns";
    return false;
}

// Finds a column that an option names, in exact case. Unlike in One, absence is a failure, and
// `missing` is set for that alone: a name that occurs twice also returns false but leaves
// `missing` as it was, so the caller can tell the two apart.
bool Named(const std::vector<std::string>& names, const std::string& wanted, const char* option, int& column,
           std::string& error, bool& missing) {
    if (!One(names, wanted, true, option, column, error)) return false;
    if (column >= 0) return true;
    missing = true;
    error = std::string(option) + " " + client::Excerpt(wanted) + ": the header has no such column (it has " +
            Listed(names) + ")";
    return false;
}

// Picks the input columns when no option names them, in a fixed order of preference: x and y, then
// X, Y and Z, then u' and v'. `none` becomes true only if not one of these columns is present; a
// partial set is an error but still shows that the line is a header.
bool ByRules(const std::vector<std::string>& names, Columns& c, std::string& error, bool& none) {
    // Case must match here, since x and X are different quantities: in "id, Y, x, y" the Y must
    // not be taken for a second y.
    if (!One(names, "x", true, "--x-column", c.x, error) || !One(names, "y", true, "--y-column", c.y, error)) {
        return false;
    }
    // The columns of a chromaticity the rules passed over, where the header has all of them once.
    const auto passedOver = [&](std::initializer_list<std::vector<int>> found) {
        if (std::any_of(found.begin(), found.end(), [](const std::vector<int>& f) { return f.size() != 1; })) return;
        for (const std::vector<int>& f : found) c.unread.push_back(f.front());
    };
    if (c.x >= 0 && c.y >= 0) {
        passedOver({Find(names, "X", true), Find(names, "Y", true), Find(names, "Z", true)});
        // At most one set is recorded: u' and v' are looked at only if X, Y and Z were not all
        // there once.
        if (c.unread.empty()) passedOver({FindAny(names, kUNames), FindAny(names, kVNames)});
        return true;
    }
    const std::string has = " (it has " + Listed(names) + "); " + kLayouts;
    if (c.x >= 0 || c.y >= 0) {
        error = std::string("the header has ") +
                (c.x >= 0 ? "an x column but no y column" : "a y column but no x column") + has;
        return false;
    }
    if (!One(names, "X", true, "--xyz-columns", c.X, error) || !One(names, "Y", true, "--xyz-columns", c.Y, error) ||
        !One(names, "Z", true, "--xyz-columns", c.Z, error)) {
        return false;
    }
    // Comparisons add up as 0 or 1, so this counts how many of X, Y and Z were found, from 0 to 3.
    const int present = (c.X >= 0) + (c.Y >= 0) + (c.Z >= 0);
    if (present == 3) {
        passedOver({FindAny(names, kUNames), FindAny(names, kVNames)});
        return true;
    }
    if (!OneOf(names, kUNames, c.u, error) || !OneOf(names, kVNames, c.v, error)) return false;
    if (c.u >= 0 && c.v >= 0) {
        // An incomplete X, Y, Z does not stand in the way of u' and v'. For "id, Y, u', v'" the Y
        // was found above and is dropped here, so that u and v are the only roles left set.
        c.X = c.Y = c.Z = -1;
        return true;
    }
    if (c.u >= 0 || c.v >= 0) {
        error = std::string("the header has ") +
                (c.u >= 0 ? "a u' column but no v' column" : "a v' column but no u' column") + has;
        c.X = c.Y = c.Z = c.u = c.v = -1;
        return false;
    }
    if (present == 0) {
        none = true;
        error = "the header has no x and y columns, nor X, Y and Z, nor u' and v'" + has;
    } else {
        std::string missing;
        // Builds "Y and Z" when only X is there, or "Z" when X and Y are. At least one of the
        // three is present in this branch, so at most two names are joined.
        for (auto [column, name] : {std::pair<int, const char*>{c.X, "X"}, {c.Y, "Y"}, {c.Z, "Z"}}) {
            if (column < 0) missing += missing.empty() ? name : std::string(" and ") + name;
        }
        error = "the header has no x and y columns nor u' and v', and of X, Y and Z lacks " + missing + has +
                (c.X >= 0 && c.Y >= 0 ? " (if X and Y are chromaticities, --x-column X --y-column Y reads them)" : "");
    }
    c.X = c.Y = c.Z = -1;
    return false;
}

// Where an earlier run's result block begins (names.size() when there is none): the header ends with
// [x_from_XYZ, y_from_XYZ, or x_from_uv, y_from_uv,] wavelength, purity, sign, [colorimetric_purity, locus_x, locus_y,]
// [white_x, white_y, observer,] [inside, margin_xy, margin_uv, nearest_edge,] [region,] [cct, duv,
// cct_reason,] [bin, bin_margin,]
// [bin_edge,] [u_wavelength, ..., u_method,] [p_inside, decision,] [p_bin,] status, reason,
// each possibly prefixed calcframe_ as a run writes it.
size_t ResultBlockStart(const std::vector<std::string>& names) {
    // Groups are matched from the end of the header backwards, and `at` moves only when a whole
    // group matches, so an optional group that is absent costs nothing. The order of the calls
    // must be the reverse of the order in which ResultNames adds the groups. For "id, x, y,
    // wavelength, purity, sign, status, reason", `at` goes from 8 to 6 to 3.
    size_t at = names.size();
    const auto takes = [&](const auto& group) {
        const size_t n = std::size(group);
        if (at < n) return false;
        for (size_t k = 0; k < n; ++k) {
            const std::string_view name = Bare(names[at - n + k]), wanted = group[k];
            const bool prefixed =
                name.size() == wanted.size() + 10 && name.substr(0, 10) == kPrefix && name.substr(10) == wanted;
            if (name != wanted && !prefixed) return false;
        }
        at -= n;
        return true;
    };
    if (!takes(kStatusNames)) return names.size();
    takes(kBinProbabilityNames);
    takes(kDecisionNames);
    takes(kUncertaintyNames);
    takes(kBinEdgeNames);
    takes(kBinNames);
    takes(kCctNames);
    takes(kClassifyNames);
    takes(kRegionNames);
    takes(kConditionNames);
    takes(kLocusNames);
    // Without the measures, a trailing status and reason are taken as the table's own columns, and
    // the header counts as having no result block.
    if (!takes(kMeasureNames)) return names.size();
    if (!takes(kFromXyzNames)) takes(kFromUvNames);
    return at;
}

}  // namespace

// Returns false with a reason in `error` when the columns cannot be settled. `notHeader`, if
// given, is set to true only when the search for input columns found none, which suggests that the
// line is not a header; in other failures it stays false. A list in `choice.xyz` must hold three
// names and one in `choice.uv` two, as the parsers below leave them.
bool ResolveColumns(const std::vector<std::string>& header, const ColumnChoice& choice, Columns& c, std::string& error,
                    bool* notHeader) {
    c = Columns{};
    bool none = false;
    if (notHeader != nullptr) *notHeader = false;
    const auto refused = [&] {
        if (notHeader != nullptr) *notHeader = none;
        return false;
    };
    // An earlier run's results are no input: their names are hidden from every rule.
    const size_t block = ResultBlockStart(header);
    std::vector<std::string> names = header;
    // The names are overwritten rather than removed, so that an index into `names` is also an
    // index into `header`.
    for (size_t i = block; i < names.size(); ++i) names[i] = std::string(1, '\x01');
    const bool namedXy = !choice.x.empty() || !choice.y.empty();
    // Either of --x-column and --y-column counts as one choice, so giving both is fine; a sum
    // above 1 means that two kinds of input were asked for.
    if ((namedXy ? 1 : 0) + (choice.xyz.empty() ? 0 : 1) + (choice.uv.empty() ? 0 : 1) > 1) {
        error =
            "--x-column and --y-column read a chromaticity x, y, --xyz-columns tristimulus values, --uv-columns "
            "u', v': give one of them";
        return false;
    }
    if (namedXy) {
        if (choice.x.empty() || choice.y.empty()) {
            error = choice.x.empty() ? "--y-column needs --x-column too" : "--x-column needs --y-column too";
            return false;
        }
        bool missing = false;
        if (!Named(names, choice.x, "--x-column", c.x, error, missing) ||
            !Named(names, choice.y, "--y-column", c.y, error, missing)) {
            // Evaluation stops at the first name that fails, so c.x is still -1 only if x itself
            // was not settled. If x was found and y is missing, the line is evidently a header and
            // `none` stays false. The X, Y, Z and u', v' branches work the same way.
            none = missing && c.x < 0;
            return refused();
        }
    } else if (!choice.xyz.empty()) {
        bool missing = false;
        if (!Named(names, choice.xyz[0], "--xyz-columns", c.X, error, missing) ||
            !Named(names, choice.xyz[1], "--xyz-columns", c.Y, error, missing) ||
            !Named(names, choice.xyz[2], "--xyz-columns", c.Z, error, missing)) {
            none = missing && c.X < 0;
            return refused();
        }
    } else if (!choice.uv.empty()) {
        bool missing = false;
        if (!Named(names, choice.uv[0], "--uv-columns", c.u, error, missing) ||
            !Named(names, choice.uv[1], "--uv-columns", c.v, error, missing)) {
            none = missing && c.u < 0;
            return refused();
        }
    } else if (!ByRules(names, c, error, none)) {
        return refused();
    }
    // Both are optional and found in any case; only a repeated name is refused. The null option
    // leaves out the hint about naming the column, as no option does that for these.
    if (!One(names, "observer", false, nullptr, c.observer, error) ||
        !One(names, "white", false, nullptr, c.white, error)) {
        return false;
    }
    if (choice.uncertainty && c.FromUv()) {
        error =
            "--uncertainty reads u_x, u_y for x, y or u_X, u_Y, u_Z for X, Y, Z; it takes no uncertainty of u', v' "
            "(the header's chromaticity is u', v')";
        return false;
    }
    if (choice.uncertainty && c.FromXyz()) {
        // Exact case is essential: u_x and u_X, or r_xy and r_XY, differ in nothing else and
        // belong to different kinds of input.
        if (!One(names, "u_X", true, nullptr, c.uX, error) || !One(names, "u_Y", true, nullptr, c.uY, error) ||
            !One(names, "u_Z", true, nullptr, c.uZ, error) || !One(names, "r_XY", true, nullptr, c.rXY, error) ||
            !One(names, "r_XZ", true, nullptr, c.rXZ, error) || !One(names, "r_YZ", true, nullptr, c.rYZ, error)) {
            return false;
        }
        // Only the uncertainties are required. A correlation column that is absent keeps -1 and is
        // no error.
        if (c.uX < 0 || c.uY < 0 || c.uZ < 0) {
            error = std::string(
                        "--uncertainty with X, Y, Z reads the columns u_X, u_Y and u_Z (and r_XY, r_XZ, "
                        "r_YZ, else 0): the header has no ") +
                    (c.uX < 0   ? "u_X"
                     : c.uY < 0 ? "u_Y"
                                : "u_Z") +
                    " (it has " + Listed(names) + ")";
            return false;
        }
    } else if (choice.uncertainty) {
        if (!One(names, "u_x", true, nullptr, c.ux, error) || !One(names, "u_y", true, nullptr, c.uy, error) ||
            !One(names, "r_xy", true, nullptr, c.rxy, error)) {
            return false;
        }
        if (c.ux < 0 || c.uy < 0) {
            error = std::string("--uncertainty reads the columns u_x and u_y (and r_xy, else 0): the header has no ") +
                    (c.ux < 0 ? "u_x" : "u_y") + " (it has " + Listed(names) + ")";
            return false;
        }
    }
    // Catches one column given for two roles: with --xyz-columns X,Y,X both c.X and c.Z hold the
    // same index. Roles not in use are all -1, so they must be skipped or they would match each
    // other.
    const int roles[] = {c.x, c.y, c.X, c.Y, c.Z, c.u, c.v};
    for (size_t i = 0; i < std::size(roles); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (roles[i] < 0 || roles[i] != roles[j]) continue;
            error = Described(names, roles[i]) + " is named for two roles (" +
                    (c.FromXyz()  ? "--xyz-columns"
                     : c.FromUv() ? "--uv-columns"
                                  : "--x-column and --y-column") +
                    "): one column cannot be both";
            return false;
        }
    }
    // Splits the header at the block: if it starts at 3 of 8 columns, 0 to 2 go to `written` and 3
    // to 7 to `replaced`. Without a block, `block` equals the header's size and `replaced` stays
    // empty.
    for (int i = 0; i < static_cast<int>(header.size()); ++i)
        (static_cast<size_t>(i) >= block ? c.replaced : c.written).push_back(i);
    return true;
}

// Gives the names of the result columns in the order ResultBlockStart expects, one group for each
// option in use. `columns` must come from ResolveColumns for this same `header`, because `written`
// holds indices into it.
std::vector<std::string> ResultNames(const Columns& columns, const ColumnChoice& choice,
                                     const std::vector<std::string>& header) {
    std::vector<std::string> names;
    const auto add = [&](const auto& group) { names.insert(names.end(), std::begin(group), std::end(group)); };
    if (columns.FromXyz()) add(kFromXyzNames);
    if (columns.FromUv()) add(kFromUvNames);
    add(kMeasureNames);
    if (choice.locus) add(kLocusNames);
    if (choice.conditions) add(kConditionNames);
    if (choice.region != nullptr) add(kRegionNames);
    if (!choice.classify.empty()) add(kClassifyNames);
    if (choice.cct) add(kCctNames);
    if (choice.bins != nullptr) add(kBinNames);
    // A negative guard means no bin_edge column; zero already counts as a guard.
    if (choice.bins != nullptr && choice.binGuard >= 0.0) add(kBinEdgeNames);
    if (choice.uncertainty) add(kUncertaintyNames);
    if (choice.uncertainty && choice.region != nullptr) add(kDecisionNames);
    if (choice.uncertainty && choice.bins != nullptr) add(kBinProbabilityNames);
    add(kStatusNames);
    for (std::string& name : names) {
        // Only `written` columns are compared, so replaced results of an earlier run do not force
        // a prefix and a rerun can keep the plain names. A column Status in the table turns the
        // result name into calcframe_status, as case is ignored.
        const bool taken = std::any_of(columns.written.begin(), columns.written.end(),
                                       [&](int i) { return SameIgnoringCase(Bare(header[i]), name); });
        if (taken) name = kPrefix + name;
    }
    return names;
}

// Works back from the prefixes to the header's columns that caused them: with calcframe_status
// among the result names, a written column called Status is reported by its index. `resultNames`
// should be what ResultNames gave for the same columns and header.
std::vector<int> CollidingColumns(const Columns& columns, const std::vector<std::string>& header,
                                  const std::vector<std::string>& resultNames) {
    std::vector<int> found;
    for (const int i : columns.written) {
        const bool collides = std::any_of(resultNames.begin(), resultNames.end(), [&](const std::string& r) {
            return r.size() > 10 && r.compare(0, 10, kPrefix) == 0 &&
                   SameIgnoringCase(Bare(header[i]), std::string_view(r).substr(10));
        });
        if (collides) found.push_back(i);
    }
    return found;
}

namespace {

// `count` names separated by commas, none empty; else false and none.
bool ParseColumnNames(const std::string& text, size_t count, std::vector<std::string>& names) {
    names.clear();
    size_t start = 0;
    // The last piece has no comma after it: `find` gives npos, substr then runs to the end of the
    // text, and the loop breaks after storing it. Empty text therefore yields one empty name,
    // which is refused below.
    for (size_t comma = text.find(',');; comma = text.find(',', start)) {
        names.emplace_back(
            Bare(std::string_view(text).substr(start, comma == std::string::npos ? comma : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // "X, Y ,Z" passes for three names, while "X,,Z" and "X,Y," have the right count but an empty
    // name and fail. Quotes do not protect a comma, so a column whose name contains one cannot be
    // given this way.
    const bool ok = names.size() == count &&
                    std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); });
    if (!ok) names.clear();
    return ok;
}

}  // namespace

// The names are taken by position as X, Y and Z. On failure `names` is empty, which ResolveColumns
// treats as the option not being given, so the caller has to check the result.
bool ParseXyzColumns(const std::string& text, std::vector<std::string>& names) {
    return ParseColumnNames(text, 3, names);
}

bool ParseUvColumns(const std::string& text, std::vector<std::string>& names) {
    return ParseColumnNames(text, 2, names);
}

}  // namespace calcframe::batch
