#include <gmock/gmock.h>

#include <set>
#include <thread>

#include "base/dllloader/DllExportTable.h"
#include "base/dllloader/DllLoaderContainer.h"
#include "base/dllloader/DllTracker.h"
#include "base/dllloader/LibraryFunctions.h"
#include "base/dllloader/SectionLoader.h"
#include "base/dllloader/Win32DllLoader.h"
#include "base/dllloader/emu/EmuStreams.h"
#include "tests/base/dllloader/sample/SampleLibrary.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/ScopedSettings.h"

namespace {

using namespace testsupport;
using testing::HasSubstr;
using testing::Not;
using Container = DllLoaderContainer;

class DllLoaderTest : public testing::Test {
protected:
    static bool IsInProcess(const std::string& path) { return platform::FindModule(Here(path)) != nullptr; }

    static std::string FileNameOf(platform::ModuleHandle module) {
        char name[300] = "";
        return module != nullptr && dllGetModuleFileNameA(module, name, sizeof name) > 0 ? name : "";
    }

    const ScopedSettings m_settings{{"CINEDEX_ROOT_APPHOME", Here("app")},
                                    {"CINEDEX_ROOT_TMPFILE", Here("tmp")}};
    const CapturedLog m_log;
};

TEST_F(DllLoaderTest, UsersShareOneLoadUntilTheLastLeaves) {
    InstallSample("hardened", "app/system/sample.so");
    SampleLibrary first("sample.dll");
    SampleLibrary second("SAMPLE.dll");
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(second.Load());
    EXPECT_THAT(m_log.Text(), HasSubstr("SECTION:LoadDLL(sample.dll)"));
    EXPECT_THAT(m_log.Text(), Not(HasSubstr("SECTION:LoadDLL(SAMPLE.dll)")));

    first.Unload();
    first.Unload();
    EXPECT_FALSE(first.IsLoaded());
    EXPECT_TRUE(IsInProcess("app/system/sample.so"));
    second.Unload();
    EXPECT_FALSE(IsInProcess("app/system/sample.so"));
    EXPECT_THAT(m_log.Text(), HasSubstr("SECTION:UnloadDll(SAMPLE.dll)"));
}

TEST_F(DllLoaderTest, DelayedUnloadingKeepsTheLibrary) {
    InstallSample("hardened", "app/system/sample.so");
    EXPECT_TRUE(SampleLibrary("sample.dll", true).Load());
    EXPECT_TRUE(SampleLibrary("sample.dll", false).Load());
    EXPECT_TRUE(IsInProcess("app/system/sample.so"));

    zantobase::CSectionLoader::Get().UnloadAll();
    EXPECT_FALSE(IsInProcess("app/system/sample.so"));
}

TEST_F(DllLoaderTest, AnEmptyNameFailsSilently) {
    const std::string before = m_log.Text();
    EXPECT_FALSE(SampleLibrary("").Load());
    EXPECT_EQ(Container::AcquireModule(""), nullptr);
    EXPECT_EQ(m_log.Text(), before);
}

TEST_F(DllLoaderTest, FailuresAreLoggedAndLeaveNothingLoaded) {
    WriteFile("app/system/junk.so", "no library");
    const std::pair<const char*, const char*> cases[] = {
        {"missing.dll", "Dll missing.dll was not found in path"},
        {"junk.dll", "/app/system/junk.dll with error 126:"},
        {"special://nowhere/a.dll", "Win32DllLoader::Load: Failed to load  with error 126:"},
        {"libm.so.6", "Win32DllLoader::ResolveExport - Unable to resolve: libm.so.6 SampleFread"},
        {"libm.so.6", "Unable to resolve exports from dll libm.so.6"},
    };
    for (const auto& [name, message] : cases) {
        SampleLibrary sample(name);
        EXPECT_FALSE(sample.Load()) << name;
        EXPECT_FALSE(sample.IsLoaded()) << name;
        EXPECT_THAT(m_log.Text(), HasSubstr(message));
    }
    EXPECT_EQ(Container::FindLoadedByName("junk.dll"), nullptr);

    EXPECT_EQ(dllLoadLibraryA("smb://viewer:opensesame@nas/share/a.dll"), nullptr);
    EXPECT_THAT(m_log.Text(), Not(HasSubstr("opensesame")));
}

TEST_F(DllLoaderTest, AFileThatCannotBeCopiedOutOfItsArchiveIsNotLoaded) {
    InstallSample("hardened", "tmp/stale.so");
    InstallSample("hardened", "./outside.so");
    EXPECT_EQ(Container::AcquireModule("zip://pack.zip/stale.so"), nullptr);
    EXPECT_EQ(Container::AcquireModule("zip://pack.zip/../outside.so"), nullptr);
}

TEST_F(DllLoaderTest, NamesAreLookedForInOrder) {
    for (const char* file : {"players/mplayer/codecs/a.so", "a.so", "players/mplayer/codecs/bare",
                             "python/b.so", "players/dvdplayer/b.so", "own/a.so", "own/codecs/a.so"}) {
        InstallSample("hardened", std::string("app/system/") + file);
    }
    const struct {
        const char* name;
        const char* asking;
        const char* found;
    } cases[] = {
        {"a", nullptr, "players/mplayer/codecs/a.dll"},
        {"bare.", nullptr, "players/mplayer/codecs/bare"},
        {"b", nullptr, "players/dvdplayer/b.dll"},
        {"special://apphome/system/own\\a", nullptr, "own\\a.dll"},
        {"a", "special://apphome/system/own/asking.dll", "own/a.dll"},
        {"a", "special://apphome/system/own/mplayer.dll", "own/codecs\\a.dll"},
        {"a", "special://apphome/empty/asking.dll", "a.dll"},
    };
    for (const auto& each : cases) {
        const auto module = dllLoadLibraryFrom(each.name, each.asking);
        EXPECT_EQ(FileNameOf(module), std::string("special://apphome/system/") + each.found);
        dllFreeLibrary(module);
    }
    EXPECT_EQ(dllLoadLibraryA("folder\\"), nullptr);
    EXPECT_EQ(dllLoadLibraryA(std::string(300, 'x').c_str()), nullptr);
    EXPECT_EQ(dllLoadLibraryExA("missing", nullptr, 0x9), nullptr);
    EXPECT_THAT(m_log.Text(), HasSubstr(" - LOAD_WITH_ALTERED_SEARCH_PATH"));
    EXPECT_THAT(
        m_log.Text(),
        HasSubstr(R"({"model":"LoadLibrary","msg":"LoadLibrary failed","multi":{"library":"missing.dll"}})"));
}

TEST_F(DllLoaderTest, ADependencyBesideALibraryIsFoundRewrittenAndReleased) {
    InstallSample("user", "app/extra/user.so");
    InstallSample("plain", "app/extra/plain.so");
    WriteFile("app/data", "1234");
    LibraryLoader* user = Container::AcquireModule("special://apphome/extra/user.dll");
    ASSERT_NE(user, nullptr) << m_log.Text();
    const auto stat =
        reinterpret_cast<decltype(&SampleUserStat)>(dllGetProcAddress(user->GetHModule(), "SampleUserStat"));
    EXPECT_EQ(stat("special://apphome/data"), 4);

    Container::ReleaseModule(user);
    EXPECT_EQ(user, nullptr);
    EXPECT_FALSE(IsInProcess("app/extra/plain.so"));
}

TEST_F(DllLoaderTest, LibrariesBeyondTheTableWorkButAreNotListed) {
    std::vector<LibraryLoader*> libraries;
    for (int index = 0; index < 65; ++index) {
        const std::string name = "copy" + std::to_string(index) + ".so";
        InstallSample("hardened", "app/system/" + name);
        libraries.push_back(Container::AcquireModule(name));
        ASSERT_NE(libraries.back(), nullptr);
    }
    EXPECT_EQ(Container::FindLoadedByName("COPY0.so"), libraries.front());
    EXPECT_EQ(Container::FindLoadedByName("copy64.so"), nullptr);
    EXPECT_EQ(dllFreeLibrary(libraries.back()->GetHModule()), 1);
    EXPECT_THAT(m_log.Text(), HasSubstr("dllFreeLibrary - Invalid hModule specified"));

    for (LibraryLoader*& library : libraries) {
        Container::ReleaseModule(library);
    }
    EXPECT_FALSE(IsInProcess("app/system/copy64.so"));
}

TEST_F(DllLoaderTest, ThreadsLoadAndReleaseAtOnce) {
    InstallSample("hardened", "app/system/sample.so");
    WriteFile("app/data", "1234");
    std::vector<std::jthread> threads;
    for (const char* name :
         {"sample.dll", "sample.dll", "sample.so", "special://apphome/system/sample.dll"}) {
        threads.emplace_back([name] {
            for (int round = 0; round < 30; ++round) {
                SampleLibrary sample(name);
                ASSERT_TRUE(sample.Load());
                EXPECT_EQ(sample.Read("special://apphome/data"), "1234");
            }
        });
    }
    threads.clear();
    EXPECT_FALSE(IsInProcess("app/system/sample.so"));
}

TEST_F(DllLoaderTest, ModuleQueries) {
    InstallSample("hardened", "app/system/sample.so");
    const auto module = dllLoadLibraryA("sample");
    std::set<std::string_view> names;
    for (const auto& row : DllExportTable::Rows()) {
        names.insert(row.name);
        EXPECT_EQ(dllGetProcAddress(module, std::string(row.name).c_str()), row.function);
    }
    EXPECT_EQ(names.size(), 72U);
    EXPECT_EQ(dllGetProcAddress(module, "fopen"), reinterpret_cast<void*>(emu::dll_fopen));
    EXPECT_EQ(dllGetProcAddress(module, "FOPEN"), nullptr);
    EXPECT_EQ(dllGetProcAddress(module, reinterpret_cast<const char*>(7)), nullptr);

    char name[8];
    EXPECT_EQ(dllGetModuleFileNameA(module, name, sizeof name), 7U);
    EXPECT_STREQ(name, "special");
    EXPECT_EQ(dllGetModuleFileNameA(module, nullptr, 0), 0U);
    dllFreeLibrary(module);
    EXPECT_EQ(dllGetModuleFileNameA(module, name, sizeof name), 0U);

    char program[4096];
    dllGetModuleFileNameA(nullptr, program, sizeof program);
    EXPECT_THAT(program, testing::EndsWith("/dllloader_test"));
}

TEST_F(DllLoaderTest, TrackingVariantsNoteWhatTheirCallerHolds) {
    InstallSample("hardened", "app/own/plugin.so");
    WriteFile("data");
    static const Win32DllLoader caller("special://apphome/own/caller.dll");
    DllTracker::Add({.library = &caller, .furtherCode = {{1, SIZE_MAX}}});
    DllTracker::Add({.library = nullptr, .lowestAddress = 10, .highestAddress = 20});
    EXPECT_EQ(DllTracker::FindByAddress(20)->library, nullptr);
    const auto record = [] { return *DllTracker::FindByAddress(21); };

    const int descriptor = track_open("data", 0);
    FILE* stream = track_freopen("./data", "r", track_fopen("data", "r"));
    const auto module = track_LoadLibraryA("plugin");
    ASSERT_EQ(record().files.size(), 2U);
    EXPECT_EQ(record().files[1].name, "./data");
    EXPECT_EQ(FileNameOf(module), "special://apphome/own/plugin.dll");
    EXPECT_THAT(record().modules, testing::ElementsAre(module));

    track_close(descriptor);
    track_fclose(stream);
    track_FreeLibrary(module);
    EXPECT_TRUE(record().files.empty() && record().modules.empty());
    EXPECT_THAT(m_log.Text(), Not(HasSubstr("unable to remove")));
    track_close(descriptor);
    EXPECT_THAT(m_log.Text(), HasSubstr("unable to remove tracked file from tracker"));
}

}  // namespace
