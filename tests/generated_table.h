// A generated table is what its tool writes: the tool is run into a temporary file and compared.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_text.h"

namespace calcframe_test {

// `tool` and `committed` are relative to the source folder.
inline void ExpectRegenerates(const std::string& tool, const std::string& committed) {
    const std::string out = ::testing::TempDir() + "regenerated_" + std::to_string(std::rand()) + ".h";
    const std::string command = std::string(CALCFRAME_PYTHON) + " '" CALCFRAME_SOURCE_DIR "/" + tool + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(Slurp(out) == Slurp(CALCFRAME_SOURCE_DIR "/" + committed))
        << committed << " is not what " << tool << " writes";
    std::remove(out.c_str());
}

}  // namespace calcframe_test
