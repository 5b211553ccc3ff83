// The CIE 1-nm colour-matching functions kept in data/, read independently of the library's tables.
#pragma once

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace calcframe_test {

struct Chromaticity {
    double x;
    double y;
};

// x = xbar / ((xbar + ybar) + zbar), y = ybar / ((xbar + ybar) + zbar) for 360..701 nm of a CIE CSV file.
inline std::vector<Chromaticity> ChromaticitiesFromData(const std::string& file) {
    std::ifstream in(std::string(CALCFRAME_DATA_DIR) + "/" + file);
    std::vector<Chromaticity> points;
    std::string line;
    std::getline(in, line);  // header
    while (points.size() < 342 && std::getline(in, line)) {
        std::istringstream fields(line);
        std::string nm, xb, yb, zb;
        std::getline(fields, nm, ',');
        std::getline(fields, xb, ',');
        std::getline(fields, yb, ',');
        std::getline(fields, zb, ',');
        if (std::atoi(nm.c_str()) != 360 + static_cast<int>(points.size())) break;
        const double xbar = std::strtod(xb.c_str(), nullptr);
        const double ybar = std::strtod(yb.c_str(), nullptr);
        const double zbar = std::strtod(zb.c_str(), nullptr);
        const double s = (xbar + ybar) + zbar;
        points.push_back({xbar / s, ybar / s});
    }
    return points;
}

constexpr const char* kData2Degree = "cie1931_2deg_cmf_1nm.csv";

struct LongTristimulus {
    long double X, Y, Z;
};

// X, Y, Z of Planck's law at `kelvin` (relative: c1 left out), c2 = 1.4388e-2 m K, summed in long double
// over data/'s CIE 1931 2 degree functions at 1 nm, 360-830 nm: the tests' own Planckian locus.
inline LongTristimulus PlanckTristimulus(long double kelvin) {
    std::ifstream in(std::string(CALCFRAME_DATA_DIR) + "/" + kData2Degree);
    std::string line;
    std::getline(in, line);
    LongTristimulus t{0, 0, 0};
    while (std::getline(in, line)) {
        double nm = 0, xb = 0, yb = 0, zb = 0;
        char comma = 0;
        std::istringstream f(line);
        f >> nm >> comma >> xb >> comma >> yb >> comma >> zb;
        const long double m = nm * 1e-9L;
        const long double radiance = 1.0L / (std::pow(m, 5) * (std::exp(1.4388e-2L / (m * kelvin)) - 1.0L));
        t.X += radiance * xb;
        t.Y += radiance * yb;
        t.Z += radiance * zb;
    }
    return t;
}
constexpr const char* kData10Degree = "cie1964_10deg_cmf_1nm.csv";

}  // namespace calcframe_test
