#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include <rayfold/gctp/Exception.h>

namespace rayfold::test {

// Print output with every address replaced by "0x@", so layouts compare as text.
inline std::string printedWithoutAddresses(const std::string& text) {
    return std::regex_replace(text, std::regex("0x[0-9a-fA-F]+"), "0x@");
}

// Runs call four times and checks that the error is caught as its own class, as Exception, as
// ExceptionBase and as std::exception, carrying the location message of function and then
// text.
template <class Error, class Call>
void expectProjectionError(Call call, const std::string& className, const std::string& function,
                           const std::string& text) {
    bool caught = false;
    try {
        call();
    } catch (const Error& error) {
        caught = true;
        ASSERT_EQ(error.MessageCount(), 2);
        EXPECT_TRUE(std::regex_match(
            error.Messages()[0], std::regex("\\w+\\.cpp, line [1-9][0-9]*, function " +
                                            std::regex_replace(function, std::regex(":"), "\\:"))))
            << error.Messages()[0];
        EXPECT_EQ(error.Messages()[1], text);
        EXPECT_EQ(error.ClassName(), className);
    }
    EXPECT_TRUE(caught) << "expected " << className;

    caught = false;
    try {
        call();
    } catch (const tarvix::GCTP::Exception& error) {
        caught = true;
        EXPECT_EQ(error.ClassName(), className);
    }
    EXPECT_TRUE(caught);

    caught = false;
    try {
        call();
    } catch (const tarvix::GCTP::ExceptionBase& error) {
        caught = true;
        std::ostringstream out;
        error.Print(out);
        EXPECT_NE(out.str().find("\t( 2) " + text + "\n"), std::string::npos) << out.str();
    }
    EXPECT_TRUE(caught);

    caught = false;
    try {
        call();
    } catch (const std::exception& error) {
        caught = true;
        const auto* raised = dynamic_cast<const tarvix::GCTP::Exception*>(&error);
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(std::string(error.what()), "( 1) " + raised->Messages()[0] + "\n( 2) " + text);
    }
    EXPECT_TRUE(caught);
}

}  // namespace rayfold::test
