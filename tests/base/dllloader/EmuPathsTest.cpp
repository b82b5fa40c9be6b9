#include "base/dllloader/emu/EmuPaths.h"

#include <gmock/gmock.h>
#include <sys/eventfd.h>

#include <csignal>

#include "base/dllloader/emu/EmuDescriptors.h"
#include "base/dllloader/emu/EmuProcess.h"
#include "base/dllloader/emu/EmuSearch.h"
#include "base/filesystem/Directory.h"
#include "base/filesystem/DirectoryFactory.h"
#include "base/utils/Url.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedSettings.h"

namespace {

using namespace emu;
using namespace testsupport;
using platform::Disposition;

/// Serves "remote://host/folder/" from the current folder.
class RemoteDirectory : public zantofs::IDirectory {
    int GetDirectory(const std::string& path, zantobase::CFileItemArray& items) override {
        return zantofs::CDirectory::GetDirectory(Here(zantobase::CURL(path).GetFileName()), items, "", 1);
    }
};

class EmuPathsTest : public testing::Test {
protected:
    EmuPathsTest() {
        for (const char* name : {"a.mkv", "b.mkv.bak", "cmkv", "d.MKV"}) {
            WriteFile(std::string("films/") + name, "12345");
        }
        zantofs::CDirectoryFactory::Register("remote", []() -> std::unique_ptr<zantofs::IDirectory> {
            return std::make_unique<RemoteDirectory>();
        });
    }

    const ScopedSettings m_settings{{"CINEDEX_ROOT_PROFILE", Here("films")}};
};

TEST_F(EmuPathsTest, SearchPatterns) {
    const std::pair<const char*, const char*> cases[] = {
        {"films/*.mkv", "a.mkv d.MKV "},
        {"films\\*.*", "a.mkv b.mkv.bak cmkv d.MKV "},
        {"special://profile/?.*k*k", "b.mkv.bak "},
        {"films", "films "},
        {"films/*.avi", ""},
        {"missing/*", ""},
        {"remote://nas/films/*.mkv", "a.mkv "},
        {"remote://nas/films/*.*", "a.mkv b.mkv.bak cmkv d.MKV "},
        {"filereader://remote://nas/films/*", "a.mkv b.mkv.bak cmkv d.MKV "},
        {"remote://nas/films/*.avi", ""},
        {"remote://localhost/films/*.mkv", "a.mkv "},
    };
    for (const auto& [pattern, expected] : cases) {
        FindData data{};
        std::string names;
        const intptr_t handle = dll_findfirst64i32(pattern, &data);
        for (bool found = handle != -1; found; found = dll_findnext64i32(handle, &data) == 0) {
            names.append(data.name).append(" ");
        }
        EXPECT_EQ(names, expected) << pattern;
        EXPECT_EQ(dll_findclose(handle), names.empty() ? -1 : 0) << pattern;
    }
}

TEST_F(EmuPathsTest, OnlySearchesOfUrlsAreLimitedToTen) {
    FindData data{};
    std::vector<intptr_t> handles;
    for (int index = 0; index < 10; ++index) {
        handles.push_back(dll_findfirst("remote://nas/films/*", &data));
    }
    EXPECT_EQ(dll_findfirst("remote://nas/films/*", &data), -1);
    handles.push_back(dll_findfirst("films/*", &data));
    for (const intptr_t handle : handles) {
        EXPECT_EQ(dll_findclose(handle), 0);
    }
}

TEST_F(EmuPathsTest, EachKindOfSearchFillsItsFields) {
    const int64_t written = platform::StatPath("films/a.mkv")->modifyTime;
    FindData data{.attributes = 77};
    dll_findclose(dll_findfirst("films/a.mkv", &data));
    EXPECT_EQ(std::tuple(data.attributes, data.size, data.writeTime), std::tuple(77, 5, written));
    dll_findclose(dll_findfirst64i32("remote://nas/films/*", &data));
    EXPECT_EQ(std::tuple(data.attributes, data.size, data.writeTime), std::tuple(77, 5, 0));
    dll_findclose(dll_findfirst64i32("films", &data));
    EXPECT_EQ(data.attributes, platform::kAttributeDirectory);

    FindFileData file{};
    const intptr_t handle = dllFindFirstFileA("special://profile\\*kv.*", &file);
    EXPECT_STREQ(file.name, "a.mkv");
    EXPECT_EQ(std::tuple(file.sizeLow, file.writeTime), std::tuple(5, (written + 11644473600) * 10000000));
    EXPECT_EQ(dllFindNextFileA(handle, &file), 1);
    EXPECT_STREQ(file.name, "cmkv");
    dll_findclose(handle);
    EXPECT_EQ(dllFindNextFileA(handle, &file), 0);
}

TEST_F(EmuPathsTest, FoldersAttributesAndHandles) {
    EXPECT_EQ(dll_mkdir("special://profile/new"), 0);
    EXPECT_EQ(dll_mkdir("films\\new"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dllGetFileAttributesA("films/new"), platform::kAttributeDirectory);
    EXPECT_EQ(dllGetFileAttributesA("\\Device\\Cdrom0"), 17U);
    EXPECT_EQ(dllGetFileAttributesA("missing"), platform::kInvalidAttributes);

    const auto create = [](Disposition disposition) {
        return dllCreateFileA("special://profile/a.mkv", platform::kAccessWrite, 0, nullptr, disposition, 0,
                              0);
    };
    EXPECT_EQ(create(Disposition::CreateNew), platform::kInvalidHandle);
    const int descriptor =
        platform::DescriptorOfHandle(create(Disposition::OpenExisting), platform::kOpenAppend);
    EXPECT_EQ(dll_write(descriptor, "6", 1), 1);
    EXPECT_EQ(dll_close(descriptor), 0);
    EXPECT_EQ(ReadFile("films/a.mkv"), "123456");

    const int event = eventfd(0, EFD_NONBLOCK);
    eventfd_t signals = 0;
    EXPECT_EQ(platform::SetEvent(event), 1);
    EXPECT_EQ(eventfd_read(event, &signals), 0);
    dll_close(event);
}

TEST_F(EmuPathsTest, FullPathNames) {
    char path[300] = "";
    char* filePart = nullptr;
    EXPECT_EQ(dllGetFullPathNameA("smb://h/s/../f", 14, path, &filePart), 15U);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(dllGetFullPathNameA("smb://h/s/../f", 15, path, &filePart), 14U);
    EXPECT_STREQ(filePart, "f");
    dllGetFullPathNameA("films\\..\\x", sizeof path, path, nullptr);
    EXPECT_EQ(path, Here("x"));
    EXPECT_EQ(dllGetFullPathNameA(nullptr, sizeof path, path, nullptr), 0U);

    char16_t wide[20];
    char16_t* wideFilePart = nullptr;
    EXPECT_EQ(dllGetFullPathNameW(u"nfs://h/é\\ü", 20, wide, &wideFilePart), 11U);
    EXPECT_EQ(std::u16string(wideFilePart), u"ü");
}

TEST(EmuProcessTest, LibrariesHaveTheirOwnEnvironmentAndNotEverySignal) {
    EXPECT_EQ(dll_getenv("PATH"), nullptr);
    char entry[] = "Codec=x";
    dll_environ[0] = entry;
    EXPECT_STREQ(dll_getenv("CODEC"), "x");
    EXPECT_EQ(dll_getenv("Code"), nullptr);
    dll_environ[0] = nullptr;

    EXPECT_EQ(dll_signal(10, SIG_IGN), SIG_ERR);
    EXPECT_EQ(dll_signal(SIGHUP, dll_signal(SIGHUP, SIG_IGN)), SIG_IGN);
}

}  // namespace
