// The command-line text without the program name (driver/CommandLine.cpp).
#include <gtest/gtest.h>

#include <string>

#include "driver/CommandLine.h"

namespace {

struct CommandLineCase {
    const char* Name;          // test name
    const char* CommandLine;   // as GetCommandLineA gives it
    size_t RestOffset;         // where the text after the program name starts
};

void PrintTo(const CommandLineCase& value, std::ostream* out)
{
    *out << value.Name;
}

// The offsets are counted by hand from the rule: a name that starts with a double quote
// runs to the next double quote (inclusive); any other runs up to the first character of
// code 32 or below; then spaces (and only spaces) are skipped.
const CommandLineCase Cases[] = {
    {"QuotedWithArguments", "\"C:\\Program Files\\Quorvale.exe\" -a b", 32},
    {"QuotedAlone", "\"C:\\Program Files\\Quorvale.exe\"", 31},
    {"QuotedThenManySpaces", "\"C:\\Q.exe\"    x", 14},
    {"QuotedNoSpaceAfter", "\"a b\"c d", 5},
    {"QuotedEmptyName", "\"\" arg", 3},
    {"QuotedEmptyNameThenText", "\"\"x y", 2},
    {"QuotedTrailingSpaces", "\"Q.exe\"   ", 10},
    {"UnterminatedQuoteRunsToTheEnd", "\"C:\\Program Files\\Quorvale.exe -a", 33},
    {"UnterminatedQuoteAlone", "\"", 1},
    {"UnquotedWithArguments", "Quorvale.exe -a b", 13},
    {"UnquotedAlone", "Quorvale.exe", 12},
    {"UnquotedTrailingSpaces", "Quorvale.exe   ", 15},
    {"UnquotedQuoteInsideName", "Quor\"vale.exe\" x", 15},
    {"TabEndsTheNameButIsNotSkipped", "Quorvale.exe\targ", 12},
    {"SpacesThenTabAfterName", "Quorvale.exe  \targ", 14},
    {"QuotedThenTab", "\"Q.exe\"\targ", 7},
    {"ControlCharacterEndsTheName",
     "Q.exe\x01"
     "arg",
     5},
    {"LeadingSpaceIsAnEmptyName", "  Quorvale.exe x", 2},
    {"LeadingTabIsAnEmptyName", "\tQuorvale.exe", 0},
    {"Empty", "", 0},
    {"HighBytesBelongToTheName", "Qu\xC3\xB6rvale.exe arg", 14},
    {"ByteA0BelongsToTheName", "Q\xA0x y", 4},
};

class SkipProgramNameTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(SkipProgramNameTest, ReturnsThePointerPastTheNameAndItsSpaces)
{
    const CommandLineCase& example = GetParam();
    // A copy of its own, so the result can only point into this buffer.
    std::string buffer(example.CommandLine);
    const char* rest = SkipProgramName(buffer.c_str());
    EXPECT_EQ(buffer.c_str() + example.RestOffset, rest) << "\"" << example.CommandLine << "\" gave \"" << rest << "\"";
    EXPECT_EQ(std::string(example.CommandLine), buffer) << "the text is only read";
}

INSTANTIATE_TEST_SUITE_P(Table, SkipProgramNameTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) {
                             return std::string(info.param.Name);
                         });

}   // namespace
