#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "base/dllloader/emu/EmuDescriptors.h"
#include "base/dllloader/emu/EmuFileTable.h"
#include "base/dllloader/emu/EmuOutput.h"
#include "base/dllloader/emu/EmuStatus.h"
#include "base/dllloader/emu/EmuStreams.h"
#include "tests/support/CapturedLog.h"

namespace {

using namespace emu;
using namespace testsupport;
using testing::HasSubstr;

class EmuFilesTest : public testing::Test {
protected:
    EmuFilesTest() { WriteFile("data", "abc\ndef"); }
    ~EmuFilesTest() override { CEmuFileTable::Get().CloseAll(); }

    const CapturedLog m_log;
};

TEST_F(EmuFilesTest, FiftyDescriptorsAreHandedOutLowestFirst) {
    for (int expected = 256; expected <= 305; ++expected) {
        ASSERT_EQ(dll_open("data", 0), expected);
    }
    EXPECT_EQ(dll_open("data", 0), -1);
    EXPECT_EQ(errno, EMFILE);
    EXPECT_EQ(dll_close(300), 0);
    EXPECT_EQ(dll_open("data", 0), 300);
    EXPECT_EQ(fcntl(300, F_GETFD), FD_CLOEXEC);
}

TEST_F(EmuFilesTest, WhatTheRealRuntimeClosesIsNoLongerEmulated) {
    EXPECT_EQ(fclose(dll_fopen("data", "r")), 0);
    ASSERT_EQ(dll_open("data", 0), 256);

    WriteFile("other", "x");
    const int other = open("other", O_RDONLY);
    ASSERT_EQ(dup2(other, 256), 256);
    close(other);
    char text[4];
    EXPECT_EQ(dll_read(256, text, sizeof text), 1);
    EXPECT_EQ(dll_open("data", 0), 257);
    EXPECT_EQ(dll_close(256), 0);
    EXPECT_EQ(dll_open("data", 0), 256);
}

TEST_F(EmuFilesTest, ModesDecideWhatIsKept) {
    const std::pair<const char*, const char*> cases[] = {
        {"r", "abc"}, {"a", "abc"}, {"r+", "Xbc"}, {"w", "X"}, {"w+b", "X"}};
    for (const auto& [mode, content] : cases) {
        WriteFile("file", "abc");
        FILE* stream = dll_fopen("file", mode);
        EXPECT_EQ(dll_fwrite("X", 1, 1, stream), content[0] == 'X' ? 1U : 0U) << mode;
        EXPECT_EQ(dll_fclose(stream), 0);
        EXPECT_EQ(ReadFile("file"), content) << mode;
    }
    EXPECT_EQ(dll_fopen("missing", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(EmuFilesTest, ATooLongPathDoesNotOpenTheFileThatItBeginsWith) {
    const std::string path = "." + std::string(1018, '/') + "data";
    EXPECT_NE(dll_fopen(path.c_str(), "r"), nullptr);
    EXPECT_EQ(dll_fopen((path + ".new").c_str(), "w"), nullptr);
    EXPECT_EQ(ReadFile("data"), "abc\ndef");
}

TEST_F(EmuFilesTest, StreamAndDescriptorShareOnePosition) {
    const int descriptor = dll_open("data", platform::kOpenBinary);
    FILE* stream = dll_fdopen(descriptor, "w");
    EXPECT_THAT(m_log.Text(), HasSubstr("dll_fdopen - mode 0x8101 differs from fd mode 0x8000"));
    EXPECT_EQ(dll_fileno(stream), descriptor);

    char text[16] = "";
    EXPECT_STREQ(dll_fgets(text, sizeof text, stream), "abc\n");
    fpos_t position;
    EXPECT_EQ(dll_fgetpos(stream, &position), 0);
    EXPECT_EQ(dll_tell(descriptor), 4);
    EXPECT_EQ(dll_fread(text, 2, 4, stream), 1U);
    EXPECT_TRUE(dll_feof(stream));
    EXPECT_EQ(dll_getc(stream), EOF);
    EXPECT_EQ(dll_fgets(text, sizeof text, stream), nullptr);

    EXPECT_EQ(dll_fsetpos(stream, &position), 0);
    EXPECT_EQ(dll_getc(stream), 'd');
    EXPECT_EQ(dll_lseeki64(descriptor, -1, SEEK_END), 6);
    EXPECT_EQ(dll_fseek(stream, -7, SEEK_CUR), -1);
    EXPECT_EQ(dll_ftell(stream), 6);
    dll_rewind(stream);
    EXPECT_EQ(dll_getc(stream), 'a');
    EXPECT_EQ(dll_fread(text, SIZE_MAX, 2, stream), 0U);
}

TEST_F(EmuFilesTest, UngetcNeverChangesTheFile) {
    FILE* stream = dll_fopen("data", "r+");
    EXPECT_EQ(dll_ungetc('x', stream), EOF);
    EXPECT_EQ(dll_ungetc(dll_getc(stream), stream), 'a');
    EXPECT_EQ(dll_getc(stream), 'a');
    EXPECT_EQ(dll_ungetc(EOF, stream), EOF);

    EXPECT_EQ(dll_ungetc('x', stream), 'x');
    EXPECT_EQ(dll_ftell(stream), 0);
    char text[8];
    EXPECT_STREQ(dll_fgets(text, sizeof text, stream), "xbc\n");

    EXPECT_EQ(dll_ungetc('y', stream), 'y');
    EXPECT_EQ(dll_fseek(stream, 0, SEEK_CUR), 0);
    EXPECT_EQ(dll_getc(stream), '\n');
    dll_fclose(stream);
    EXPECT_EQ(ReadFile("data"), "abc\ndef");
}

TEST_F(EmuFilesTest, TextOutputToAFile) {
    FILE* stream = dll_fopen("out", "w");
    EXPECT_EQ(dll_fprintf(stream, "%d\nb\r\n", 1), 6);
    EXPECT_EQ(dll_fputc(0xE9, stream), 0xE9);
    EXPECT_EQ(dll_fputs("\n", stream), 0);
    EXPECT_EQ(ReadFile("out"), "1\r\nb\r\n\xE9\r\n");

    stream = dll_freopen("out", "w", stream);
    EXPECT_EQ(dll_fprintf(stream, "%s", std::string(3000, '\n').c_str()), 2047);
    EXPECT_THAT(ReadFile("out"), testing::EndsWith("\r\n\r\n\n"));
    EXPECT_THAT(m_log.Text(), HasSubstr("dll_vfprintf: Data lost due to undersized buffer"));
    EXPECT_THAT(m_log.Text(), HasSubstr("dll_fprintf: Data lost due to undersized buffer"));

    EXPECT_EQ(dll_fprintf(dll_fopen("data", "r"), "text"), -1);
}

TEST_F(EmuFilesTest, RealStreamsAndDescriptorsPassThrough) {
    FILE* stream = dll_fdopen(open("out", O_RDWR | O_CREAT, 0600), "w+");
    EXPECT_EQ(dll_fprintf(stream, "%d\n", 1), 2);
    EXPECT_GE(dll_fputs("two", stream), 0);
    EXPECT_EQ(dll_fflush(stream), 0);
    EXPECT_EQ(dll_write(dll_fileno(stream), "3", 1), 1);
    EXPECT_EQ(dll_lseeki64(dll_fileno(stream), 1LL << 32, SEEK_SET), 1LL << 32);
    EXPECT_EQ(dll_telli64(dll_fileno(stream)), 1LL << 32);
    EXPECT_EQ(dll_freopen("out", "r", stream), stream);
    char text[8] = "";
    EXPECT_EQ(dll_fread(text, 1, sizeof text, stream), 6U);
    EXPECT_STREQ(text, "1\ntwo3");
    EXPECT_EQ(dll_fclose(stream), 0);
}

TEST_F(EmuFilesTest, StandardStreamsAndDescriptorsAreRefused) {
    char text[4];
    fpos_t position;
    const struct {
        const char* name;
        int64_t result;
        int64_t expected;
    } cases[] = {
        {"dll_read", dll_read(0, text, 1), -1},
        {"dll_write", dll_write(1, "x", 1), -1},
        {"dll_close", dll_close(2), -1},
        {"dll_lseek", dll_lseek(0, 0, SEEK_SET), -1},
        {"dll_telli64", dll_telli64(0), -1},
        {"dll_fread", static_cast<int64_t>(dll_fread(text, 1, 1, stdin)), 0},
        {"dll_fwrite", static_cast<int64_t>(dll_fwrite("x", 1, 1, stdin)), 0},
        {"dll_getc", dll_getc(stdin), EOF},
        {"dll_feof", dll_feof(stdin), 1},
        {"dll_fgetpos64", dll_fgetpos(stdout, &position), 22},
        {"dll_fclose", dll_fclose(stdout), EOF},
        {"dll_fputs", dll_fputs("x", stdin), EOF},
        {"dll_vfprintf", dll_fprintf(nullptr, "four"), 4},
        {"dll_ftell64", dll_ftell(nullptr), -1},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(each.result, each.expected) << each.name;
        EXPECT_THAT(m_log.Text(), HasSubstr(std::string(each.name) + " emulated function failed"));
    }
    EXPECT_EQ(dll_freopen("out", "w", stdout), nullptr);
    EXPECT_EQ(dll_fdopen(1, "w"), nullptr);
}

TEST_F(EmuFilesTest, ConsoleOutputBecomesLogLines) {
    EXPECT_EQ(dll_printf("%s", std::string(3000, 'x').c_str()), 2047);
    EXPECT_EQ(dll_puts("line"), 0);
    EXPECT_EQ(dll_puts(""), EOF);
    EXPECT_EQ(dll_putchar('%'), '%');
    EXPECT_EQ(dll_fputs("put", stdout), 0);
    EXPECT_EQ(dll_fwrite("raw bytes", 3, 1, stderr), 1U);
    dll_perror("reason");
    for (const char* line : {"debug:   msg: line\r", "debug:   msg: %\r", "debug:   msg: put\r",
                             "debug: raw\r", "warning: perror: reason\r"}) {
        EXPECT_THAT(m_log.Text(), HasSubstr(line));
    }
}

TEST_F(EmuFilesTest, ThreadsMayShareAStream) {
    FILE* stream = dll_fopen("out", "w");
    std::vector<std::jthread> threads;
    for (int index = 0; index < 4; ++index) {
        threads.emplace_back([stream] {
            for (int round = 0; round < 100; ++round) {
                dll_fputc('x', stream);
                dll_close(dll_open("data", 0));
            }
        });
    }
    threads.clear();
    EXPECT_EQ(dll_ftell(stream), 400);
}

TEST_F(EmuFilesTest, StatusRecordsReduceTheSize) {
    WriteFile("big");
    std::filesystem::resize_file("big", 1LL << 31);
    platform::FileStat full;
    Stat32 small{};
    Stat64i32 medium{};
    ASSERT_EQ(dll_stat64("big", &full), 0);
    EXPECT_EQ(full.size, 1LL << 31);
    ASSERT_EQ(dll_stat32("big", &small), 0);
    EXPECT_EQ(small.size, 0);
    EXPECT_EQ(small.modifyTime, full.modifyTime);
    EXPECT_THAT(m_log.Text(), HasSubstr("File is larger than 32bit stat can handle"));

    const int real = open("data", O_RDONLY);
    for (const int descriptor : {dll_open("data", 0), real}) {
        EXPECT_EQ(dll_fstat(descriptor, &medium), 0);
        EXPECT_EQ(medium.size, 7);
        EXPECT_EQ(dll_fstati64(descriptor, &full), 0);
        EXPECT_EQ(full.size, 7);
        EXPECT_EQ(dll_fstat64(descriptor, &full), descriptor == real ? -1 : 0);
    }
    close(real);
    EXPECT_EQ(dll_fstat32(1, &small), -1);
    EXPECT_EQ(dll_fstat64(1, &full), 0);

    EXPECT_EQ(dll_stat("HTTP://host/file", &medium), -1);
    EXPECT_THAT(m_log.Text(), testing::Not(HasSubstr("Unsupported protocol")));
    EXPECT_EQ(dll_stat("\\device\\cdrom0\\", &medium), 0);
    EXPECT_EQ(medium.mode, platform::kModeDirectory);
}

}  // namespace
