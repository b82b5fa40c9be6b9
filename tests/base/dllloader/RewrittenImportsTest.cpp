#include <dlfcn.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include "base/dllloader/DllLoaderContainer.h"
#include "base/platform/Modules.h"
#include "tests/base/dllloader/sample/SampleLibrary.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Process.h"
#include "tests/support/ScopedSettings.h"

namespace {

using namespace testsupport;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

constexpr char kNotes[] = "special://profile/notes.txt";

class RewrittenImportsTest : public testing::TestWithParam<const char*> {
protected:
    RewrittenImportsTest() {
        InstallSample(GetParam(), m_path);
        WriteFile("profile/notes.txt", "one\ntwo\n");
    }

    const ScopedSettings m_settings{{"CINEDEX_ROOT_APPHOME", Here("app")},
                                    {"CINEDEX_ROOT_PROFILE", Here("profile")}};
    const CapturedLog m_log;
    const std::string m_path = Here("app/system/sample.so");
    SampleLibrary m_sample{"special://apphome/system/sample.dll"};
};

INSTANTIATE_TEST_SUITE_P(Builds, RewrittenImportsTest, testing::Values("plain", "hardened"),
                         [](const auto& info) { return info.param; });

TEST_P(RewrittenImportsTest, FileCallsReachSpecialPaths) {
    ASSERT_TRUE(m_sample.Load());
    EXPECT_EQ(m_sample.Fread(kNotes), "one\ntwo\n");
    EXPECT_EQ(m_sample.Read(kNotes), "one\ntwo\n");
    EXPECT_EQ(m_sample.CountLines(kNotes), 2);
    EXPECT_EQ(m_sample.Stat(kNotes), 8);
    EXPECT_EQ(m_sample.Stat("special://profile/missing"), -1);
    EXPECT_FALSE(m_sample.SeesEnvironment());

    const int descriptor = m_sample.Open(kNotes);
    EXPECT_EQ(descriptor, 256);
    EXPECT_EQ(m_sample.Fstat(descriptor), 8);
    EXPECT_EQ(m_sample.Close(descriptor), 0);
}

TEST_P(RewrittenImportsTest, OpenFlagsAreTranslated) {
    ASSERT_TRUE(m_sample.Load());
    const std::pair<int, const char*> cases[] = {
        {0, "ONE\ntwo\n"}, {O_EXCL, "ONE\ntwo\n"}, {O_APPEND, "ONE\ntwo\nONE"}, {O_TRUNC, "ONE"}};
    for (const auto& [flags, content] : cases) {
        EXPECT_EQ(m_sample.Write(kNotes, "ONE", flags), flags == O_EXCL ? -1 : 3) << flags;
        EXPECT_EQ(ReadFile("profile/notes.txt"), content) << flags;
    }
    EXPECT_EQ(m_sample.Fwrite(kNotes, "x"), 1);
    EXPECT_EQ(ReadFile("profile/notes.txt"), "x");
}

TEST_P(RewrittenImportsTest, FputsWritesIntoTheFile) {
    ASSERT_TRUE(m_sample.Load());
    EXPECT_GE(m_sample.Fputs(kNotes, "three\nfour"), 0);
    EXPECT_EQ(ReadFile("profile/notes.txt"), "three\r\nfour");
}

TEST_P(RewrittenImportsTest, PrintingGoesToTheLogAndNotTheConsole) {
    ASSERT_TRUE(m_sample.Load());
    testing::internal::CaptureStdout();
    m_sample.Print(7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_THAT(m_log.Text(), AllOf(HasSubstr("debug:   msg: sample prints 7"),
                                    HasSubstr("info:   msg: sample complains 7")));
}

TEST_P(RewrittenImportsTest, ALibraryElsewhereKeepsTheCLibrary) {
    // The folder's name begins like that of the application folder.
    InstallSample(GetParam(), "app2/elsewhere.so");
    SampleLibrary sample(Here("app2/elsewhere.dll"));
    ASSERT_TRUE(sample.Load());
    EXPECT_EQ(sample.Fread(kNotes), "failed");
    EXPECT_EQ(sample.Read("profile/notes.txt"), "one\ntwo\n");
    EXPECT_TRUE(sample.SeesEnvironment());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    sample.Print(7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sample complains 7\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sample prints 7\n");
    EXPECT_THAT(m_log.Text(), Not(HasSubstr("sample prints")));

    sample.Unload();
    EXPECT_THAT(m_log.Text(), HasSubstr("fatal: elsewhere.dll is a system dll and should never be released"));
    EXPECT_TRUE(DllLoaderContainer::IsSystemModuleName("ELSEWHERE.dll"));
}

/// The lines of the memory map that show the file's pages and their protection.
std::string MappingsOf(const std::string& path) {
    std::istringstream maps(ReadFile("/proc/self/maps"));
    std::string mappings;
    for (std::string line; std::getline(maps, line);) {
        mappings += line.ends_with(path) ? line + '\n' : "";
    }
    return mappings;
}

TEST_P(RewrittenImportsTest, AHostThatHoldsTheLibraryGetsItBackAsItWas) {
    const platform::Module held{dlopen(m_path.c_str(), RTLD_LAZY)};
    const auto stat = reinterpret_cast<decltype(&SampleStat)>(dlsym(held.get(), "SampleStat"));
    const std::string mappings = MappingsOf(m_path);
    ASSERT_NE(mappings, "");

    SampleLibrary underAnotherName(m_path);
    ASSERT_TRUE(m_sample.Load());
    ASSERT_TRUE(underAnotherName.Load());
    EXPECT_EQ(MappingsOf(m_path), mappings);

    m_sample.Unload();
    EXPECT_EQ(stat(kNotes), 8);
    underAnotherName.Unload();
    EXPECT_EQ(stat(kNotes), -1);
    EXPECT_EQ(stat("profile/notes.txt"), 8);
}

TEST_P(RewrittenImportsTest, ARealDescriptorInTheEmulatedRangeStaysReal) {
    ASSERT_TRUE(m_sample.Load());
    WriteFile("real", "abc");
    const int real = open("real", O_RDONLY);
    ASSERT_EQ(dup2(real, 256), 256);

    const int emulated = m_sample.Open(kNotes);
    EXPECT_EQ(emulated, 257);
    const int next = fcntl(real, F_DUPFD, 256);
    EXPECT_EQ(next, 258);
    EXPECT_EQ(m_sample.Fstat(256), 3);
    EXPECT_EQ(m_sample.Fstat(emulated), 8);

    for (const int descriptor : {real, 256, emulated, next}) {
        EXPECT_EQ(m_sample.Close(descriptor), 0);
        EXPECT_EQ(fcntl(descriptor, F_GETFD), -1) << descriptor;
    }
}

TEST_P(RewrittenImportsTest, ALibraryClosesItsOwnSocketUnderTheNumberOfAStandardStream) {
    ASSERT_TRUE(m_sample.Load());
    int socket = -1;
    int closed = -1;
    int afterClose = 0;
    {
        // The host has closed its standard output, so the library's next socket takes that number.
        const testsupport::RestoredAtEnd output(STDOUT_FILENO);
        close(STDOUT_FILENO);
        socket = m_sample.Socket();
        closed = m_sample.Close(socket);
        afterClose = fcntl(socket, F_GETFD);
    }
    EXPECT_EQ(socket, STDOUT_FILENO);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(afterClose, -1);
    EXPECT_THAT(m_log.Text(), Not(HasSubstr("dll_close emulated function failed")));

    int refused = 0;
    int afterRefusal = -1;
    {
        const testsupport::RestoredAtEnd output(STDOUT_FILENO);
        refused = m_sample.Close(STDOUT_FILENO);
        afterRefusal = fcntl(STDOUT_FILENO, F_GETFD);
    }
    EXPECT_EQ(refused, -1);
    EXPECT_NE(afterRefusal, -1);
    EXPECT_THAT(m_log.Text(), HasSubstr("dll_close emulated function failed"));
}

TEST_P(RewrittenImportsTest, ALibrarysOwnLoadsGoThroughTheLoader) {
    InstallSample("hardened", "app/system/players/mplayer/codecs/codec.so");
    ASSERT_TRUE(m_sample.Load());
    EXPECT_EQ(m_sample.StatThrough("codec.so", kNotes), 8);
    EXPECT_EQ(DllLoaderContainer::FindLoadedByName("codec.so"), nullptr);
    EXPECT_EQ(m_sample.StatThrough("missing.so", kNotes), -1);
}

}  // namespace
