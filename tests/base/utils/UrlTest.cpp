/*
 * Takes URLs apart with CURL, rebuilds them, hides their credentials and codes their text. Parsing
 * depends on the protocol, and Get has to give back either the same text or a normalized form. The
 * setters change the stored text and the parsed options together, so both are checked after each
 * change.
 */
#include "base/utils/Url.h"

#include <gmock/gmock.h>

#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

/// The parts that are not empty, by name.
std::string Describe(const CURL& url) {
    // A port of 0 means that none was given, so it is left empty and skipped like the others.
    const std::pair<std::string, std::string> parts[] = {
        {"protocol", url.GetProtocol()},
        {"domain", url.GetDomain()},
        {"user", url.GetUserName()},
        {"password", url.GetPassword()},
        {"host", url.GetHostName()},
        {"port", url.GetPort() == 0 ? "" : std::to_string(url.GetPort())},
        {"share", url.GetShareName()},
        {"file", url.GetFileName()},
        {"type", url.GetFileType()},
        {"options", url.GetOptionsText()},
        {"headers", url.GetProtocolOptionsText()},
    };
    std::vector<std::string> named;
    for (const auto& [name, value] : parts) {
        if (!value.empty()) {
            named.push_back(name + "[" + value + "]");
        }
    }
    return StringUtils::Join(named, " ");
}

TEST(Url, ParsesAndRebuilds) {
    // The meaning of a character depends on the protocol. A semicolon before the @ starts the
    // options in ftp, ends the domain in smb and belongs to the user name in nfs, while a question
    // mark in smb is part of the file name. Protocols such as special and memory have no host, so
    // everything after the slashes is the file. Text without a protocol at its start stays whole
    // as a file name.
    const struct {
        const char* text;
        const char* parts;
        // Rows with only two texts must come back unchanged. The others are normalized: the
        // protocol in lower case, a port that is no number dropped, a slash added after the host,
        // and reserved characters in credentials encoded.
        const char* rebuilt = text;
    } cases[] = {
        {"http://h:8080/p/f.json?a=1&b=2|Agent=x",
         "protocol[http] host[h] port[8080] share[p] file[p/f.json] type[json] options[?a=1&b=2] "
         "headers[Agent=x]"},
        {"http://h/p|Referer=r", "protocol[http] host[h] share[p] file[p] headers[Referer=r]"},
        {"davs://h?u=a@b/c", "protocol[davs] host[h] options[?u=a@b/c]", "davs://h/?u=a@b/c"},
        {"http://h/a@b", "protocol[http] host[h] share[a@b] file[a@b]"},
        {"HTTP://h:abc/", "protocol[http] host[h]", "http://h/"},
        {"rss://h/a;b?c", "protocol[rss] host[h] share[a;b] file[a;b] options[?c]"},
        {"ftp://d;u@h/f", "protocol[ftp] host[d] options[;u@h/f]", "ftp://d/;u@h/f"},
        {"ftp://u@h/f;type=i", "protocol[ftp] user[u] host[h] share[f] file[f] options[;type=i]"},
        {"smb://h/share?x", "protocol[smb] host[h] share[share?x] file[share?x]"},
        {R"(smb://D;a%20b:p%40:w@h/s/d.x\F. MKV )",
         "protocol[smb] domain[D] user[a b] password[p@:w] host[h] share[s] file[s/d.x/F. MKV ] type[mkv]",
         "smb://D;a%20b:p%40%3aw@h/s/d.x/F. MKV "},
        {"smb://D;@h/", "protocol[smb] domain[D] host[h]"},
        {"nfs://D;u@h/", "protocol[nfs] user[D;u] host[h]", "nfs://D%3bu@h/"},
        {"smb://", "protocol[smb]"},
        {"file:///films/a", "protocol[file] share[films] file[films/a]"},
        {R"(C:\dir\file.txt)", R"(file[C:\dir\file.txt] type[txt])"},
        {"/dir.d/a://b", "file[/dir.d/a://b]"},
        {"?", "", ""},
        {"special://u@profile/a.xml?b", "protocol[special] file[u@profile/a.xml?b] type[xml?b]"},
        {"zip://C%3a%5ca.zip/in/f", "protocol[zip] host[C:/a.zip] share[in] file[in/f]",
         "zip://C%3a%2fa.zip/in/f"},
        {"videodb://movies/titles/", "protocol[videodb] share[titles] file[movies/titles/]"},
        {"memory://a/", "protocol[memory] file[a/]"},
        {"iso9660://a@b", "protocol[iso9660] file[a@b]"},
    };
    for (const auto& c : cases) {
        const CURL url(c.text);
        EXPECT_EQ(Describe(url), c.parts) << c.text;
        EXPECT_EQ(url.Get(), c.rebuilt);
    }
}

TEST(Url, HidesCredentials) {
    const CURL url("smb://dom;ann:secret@h:445/s/f");
    EXPECT_EQ(url.GetWithoutFilename(), "smb://dom;ann:secret@h:445");
    // The placeholders replace the user and password, and the domain disappears as well.
    EXPECT_EQ(url.GetRedacted(), "smb://USERNAME:PASSWORD@h:445/s/f");
    EXPECT_EQ(url.GetWithoutUserDetails(), "smb://h:445/s/f");
    // Without a password only the user's placeholder appears; a password without a user, as below,
    // is dropped with nothing in its place.
    EXPECT_EQ(CURL::GetRedacted("http://ann@h/f?a|b"), "http://USERNAME@h/f?a|b");
    EXPECT_EQ(CURL::GetRedacted("http://:secret@h/"), "http://h/");
}

TEST(Url, HidesCredentialsInsideArchivesAtAnyDepth) {
    // The archive's own URL is encoded as the host of the outer one, so its credentials are out of
    // sight of a plain parse.
    std::string text = "zip://" + CURL::Encode("smb://ann:secret@h/a.zip") + "/f";
    EXPECT_EQ(CURL::GetRedacted(text), "zip://smb%3a%2f%2fh%2fa.zip/f");
    // Each pass wraps the text in one more archive, to twice the nesting limit, so the password
    // must stay hidden even where unwrapping stops. Encoding leaves its letters as they are, so a
    // leak would be found at any depth.
    for (int depth = 0; depth < 2 * kMaxUrlNesting; ++depth) {
        text = "rar://" + CURL::Encode(text) + "/f";
        EXPECT_THAT(CURL::GetRedacted(text), testing::Not(testing::HasSubstr("secret")));
    }
}

TEST(Url, SettersReplaceTextAndOptionsTogether) {
    CURL url("http://LocalHost/a.x?old=1|Old=1");
    // The host is compared without regard to case, but Get below keeps its spelling.
    EXPECT_TRUE(url.IsLocalHost());
    url.SetFileName("b.Y");
    url.SetOptions("#new=1");
    url.SetProtocolOptions("|New=a+b");
    // Get returns the option texts as they were set, with the plus sign; the parsed form below has
    // read it as a blank and writes %20.
    EXPECT_EQ(url.Get(), "http://LocalHost/b.Y#new=1|New=a+b");
    // The type follows the new file name and is in lower case.
    EXPECT_EQ(url.GetFileType(), "y");
    EXPECT_EQ(url.GetOptions().GetOptionsString(true), "#new=1");
    EXPECT_EQ(url.GetProtocolOptions().GetOptionsString(), "New=a%20b");
}

TEST(Url, EncodesEveryByteReversibly) {
    // Escapes use lower-case digits, and the tilde is encoded although the other marks around it
    // are kept.
    EXPECT_EQ(CURL::Encode("a b/ü~-_.!()"), "a%20b%2f%c3%bc%7e-_.!()");
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) {
        // Covers the null byte and all values above 127, which are no valid UTF-8 on their own.
        bytes += static_cast<char>(byte);
    }
    EXPECT_EQ(CURL::Decode(CURL::Encode(bytes)), bytes);
}

TEST(Url, DecodesLeniently) {
    // An escape needs two characters after the percent sign but only one usable digit: %4z and "%
    // 4" both give the byte 4, while %4 at the end is too short. What can't be decoded stays as it
    // is, and reading resumes right after the percent sign, so %%41 becomes %A.
    const std::pair<const char*, const char*> cases[] = {
        {"a%2Bb+c", "a+b c"}, {"100%", "100%"}, {"%4", "%4"},    {"%zz", "%zz"},
        {"%%41", "%A"},       {"%4z", "\x04"},  {"% 4", "\x04"}, {"%-4", "%-4"},
    };
    for (const auto& [text, decoded] : cases) {
        EXPECT_EQ(CURL::Decode(text), decoded) << text;
    }
}

}  // namespace
}  // namespace zantobase
