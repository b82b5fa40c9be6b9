#include "webserver/Framing.h"

#include <gmock/gmock.h>

#include "tests/support/WebClient.h"

using namespace std::string_literals;
using testsupport::BinaryFrame;

namespace {

const std::string kInvalid = "<invalid>";

struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> messages;
};

std::vector<std::string> CutAll(std::string_view bytes, size_t bytesPerReceive) {
    CReceiveBuffer buffer;
    std::vector<std::string> messages;
    while (!bytes.empty()) {
        const std::span<char> space = buffer.GetFreeSpace();
        const size_t count = bytes.copy(space.data(), std::min(space.size(), bytesPerReceive));
        if (count == 0) {
            return {"<stuck>"};
        }
        bytes.remove_prefix(count);
        buffer.Commit(count);

        std::string_view message;
        CutResult result;
        while ((result = buffer.ExtractMessage(message)) == CutResult::Cut) {
            messages.emplace_back(message);
        }
        if (result == CutResult::Invalid) {
            messages.push_back(kInvalid);
            break;
        }
    }
    return messages;
}

void ExpectCuts(const std::vector<Case>& cases) {
    for (const Case& test : cases) {
        for (const size_t bytesPerReceive : {1, 7, 100000}) {
            EXPECT_EQ(CutAll(test.bytes, bytesPerReceive), test.messages)
                << test.what << ", by " << bytesPerReceive;
        }
    }
}

std::string Head(const std::string& headers) {
    return "POST / HTTP/1.1\r\n" + headers + "\r\n\r\n";
}

TEST(FramingTest, CutsBinaryFrames) {
    const std::string largest(16376, 'x');
    const std::string request = Head("Host: a");
    ExpectCuts({
        {"several", BinaryFrame("one") + BinaryFrame("") + BinaryFrame("$two"), {"one", "", "$two"}},
        {"any type", "$\x07\x02\0\0\0\r\nok"s, {"ok"}},
        {"stray bytes", BinaryFrame("a") + "??" + BinaryFrame("b"), {"a", "b"}},
        {"a bad header goes as a whole", "$x" + BinaryFrame("lost") + BinaryFrame("b"), {"b"}},
        {"binary for good", BinaryFrame("a") + request + BinaryFrame("b"), {"a", "b"}},
        {"largest", BinaryFrame("a") + BinaryFrame(largest), {"a", largest}},
        {"one byte more", BinaryFrame(largest + "x"), {kInvalid}},
        {"negative length", "$\0\xff\xff\xff\xff\r\n"s, {kInvalid}},
    });
}

TEST(FramingTest, FindsTheLengthOfAnHttpBodyByTheWholeHeaderNameInAnyCase) {
    const std::string next = Head("Host: a");
    std::vector<Case> cases;
    for (const char* headers :
         {"Content-Length: 5", "content-length: 5", "CONTENT-LENGTH:5", "Content-Length:\t 5",
          "X-Content-Length: 2\r\nContent-Length: 5", "Note: Content-Length: 2\r\ncontent-length: 5",
          "Content-Length: 5\r\ncontent-length: 5"}) {
        cases.push_back({headers, Head(headers) + "a\r\n\r\n" + next, {Head(headers) + "a\r\n\r\n", next}});
    }
    for (const char* headers :
         {"X-Content-Length: 5", "Content-Length: none", "X-Transfer-Encoding: chunked"}) {
        cases.push_back({headers, Head(headers) + next, {Head(headers), next}});
    }
    ExpectCuts(cases);
}

TEST(FramingTest, RefusesHttpMessagesWhoseEndIsInDoubtOrTooFar) {
    const std::string largest = Head("Content-Length: 16342") + std::string(16342, 'x');
    ASSERT_EQ(largest.size(), 16384u);
    ExpectCuts({
        {"largest", Head("A: b") + largest, {Head("A: b"), largest}},
        {"one byte more", Head("Content-Length: 16343"), {kInvalid}},
        {"a head that may still end", std::string(16383, 'x'), {}},
        {"a head that cannot", std::string(16384, 'x'), {kInvalid}},
        {"negative", Head("Content-Length: -1"), {kInvalid}},
        {"overflowing", Head("Content-Length: 4294967296"), {kInvalid}},
        {"two lengths", Head("Content-Length: 0\r\ncontent-length: 1") + "x", {kInvalid}},
        {"chunked", Head("transfer-encoding: chunked") + "0\r\n\r\n", {kInvalid}},
        {"HTTP for good", Head("A: b") + BinaryFrame("{}"), {Head("A: b")}},
    });
}

}  // namespace
