/*
 * Tests ParseCgiOutput and TakeCgiOutput, which split a CGI script's output at its first empty
 * line into a TCgiResponse. Each case gives raw output and checks the status, content type, body
 * and kept header lines. The expectations: a bare Location gives 302, a missing or out-of-range
 * Status gives 200, and framing headers are dropped. Output with no empty line is refused and
 * leaves the response untouched.
 */
#include "http/CgiOutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace cgioutput_test {

TEST(CgiOutput, StatusContentTypeAndLocation)
{
    // One script output and the status, content type and body it must yield; body is measured with
    // strlen, so it can hold no NUL.
    struct Case {
        std::string output;
        int status;
        const char *contentType;
        const char *body;
    } cases[] = {
        {"Status: 404 Not Found\r\nContent-type: text/html\r\n\r\nx", 404, "text/html", "x"},
        {"Content-type: text/plain;charset=UTF-8\r\n\r\nhello\r\n\r\nworld", 200, "text/plain;charset=UTF-8",
         "hello\r\n\r\nworld"},
        {"Location: /a.php\r\n\r\n", 302, "", ""},
        {"Status: 301 Moved Permanently\r\nLocation: /b.php\r\n\r\n", 301, "", ""}, // the script's choice stands
        {"Location: /a.php\r\nStatus: 201 Created\r\n\r\n", 201, "", ""},
        {"Location:\r\n\r\n", 200, "", ""}, // empty Location
        {"Status: abc\r\n\r\n", 200, "", ""},
        {"Status: 99\r\n\r\n", 200, "", ""},
        {"Status: 700 Nope\r\n\r\n", 200, "", ""},
        {"status:500\nCONTENT-TYPE:  image/png \n\nbinary", 500, "image/png", "binary"}, // LF-only lines
        {"\r\nbody only", 200, "", "body only"},
    };
    for (Case &c : cases) {
        // A fresh response per case, so no field from an earlier case can make a check pass.
        TCgiResponse response;
        ASSERT_TRUE(ParseCgiOutput(c.output, response)) << c.output;
        EXPECT_EQ(response.Status, c.status) << c.output;
        EXPECT_EQ(response.ContentType, c.contentType) << c.output;
        EXPECT_EQ(response.Body, std::string(c.body, std::strlen(c.body))) << c.output;
    }
    // A NUL in the body survives.
    TCgiResponse binary;
    // The explicit length 9 keeps the NUL inside "a\0b" as part of the input instead of ending the
    // literal there.
    ASSERT_TRUE(ParseCgiOutput(std::string_view("X: y\n\na\0b", 9), binary));
    EXPECT_EQ(binary.Body, std::string("a\0b", 3));
}

TEST(CgiOutput, HeaderLinesKeptInOrderFramingDropped)
{
    using namespace std::string_literals;
    TCgiResponse response;
    // The s suffix builds a std::string that keeps the NUL in the X-Nul line; the expected list
    // drops the framing headers and the nameless or ill-named lines, and turns "a\0b" into "ab".
    ASSERT_TRUE(ParseCgiOutput("Set-Cookie: a=1\r\nX-Powered-By: PHP\r\nSet-Cookie: b=2\r\nContent-Length: 99\r\n"
                               "Transfer-Encoding: chunked\r\nConnection: keep-alive\r\nno colon here\r\n"
                               "Bad Name: x\r\n: empty\r\nX-Nul: a\0b\r\n\r\nbody"s,
                               response));
    const std::vector<std::pair<std::string, std::string>> want{
        {"Set-Cookie", "a=1"}, {"X-Powered-By", "PHP"}, {"Set-Cookie", "b=2"}, {"X-Nul", "ab"}};
    EXPECT_EQ(response.Headers, want);
    EXPECT_EQ(response.Body, "body");
}

TEST(CgiOutput, NoEmptyLineIsNotAResponse)
{
    for (const char *output : {"", "just text", "Content-type: text/html\r\n", "a\r\nb\r\n"}) {
        TCgiResponse response;
        // Set beforehand so the check below shows that a refused parse writes nothing into the
        // response.
        response.Body = "untouched";
        EXPECT_FALSE(ParseCgiOutput(output, response)) << output;
        EXPECT_EQ(response.Body, "untouched");
    }
    std::string taken = "X: 1\r\n\r\nrest";
    TCgiResponse response;
    ASSERT_TRUE(TakeCgiOutput(std::move(taken), response));
    EXPECT_EQ(response.Body, "rest");
}

} // namespace cgioutput_test
