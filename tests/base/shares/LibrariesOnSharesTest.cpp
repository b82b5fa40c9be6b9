#include <dlfcn.h>
#include <gmock/gmock.h>

#include "api/ICinedexAPI.h"
#include "base/platform/Modules.h"
#include "base/platform/Process.h"
#include "base/shares/ShareProtocols.h"
#include "tests/base/dllloader/sample/SampleLibrary.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/NfsServer.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SambaServer.h"
#include "tests/support/ScopedSettings.h"

namespace {

using namespace testsupport;

std::string BuiltLibnfs() {
    return platform::GetLibraryFolder() + "cinedex/system/libnfs.so";
}

/// `url` and `folder` are the same place.
void ExpectPlainCallsToReach(const std::string& url, const std::string& folder) {
    zantofs::RegisterShareProtocols();
    InstallSample("hardened", "app/system/sample.so");
    std::filesystem::copy_symlink(BuiltLibnfs(), "app/system/libnfs.so");
    const ScopedSettings settings{{"CINEDEX_ROOT_APPHOME", Here("app")}};
    SampleLibrary sample("sample.dll");
    ASSERT_TRUE(sample.Load());

    const std::string file = url + "notes.txt";
    EXPECT_EQ(sample.Write(file.c_str(), "one\ntwo\n", 0), 8);
    EXPECT_EQ(sample.Write(file.c_str(), "ONE", 0), 3);
    EXPECT_EQ(sample.Stat(file.c_str()), 8);
    EXPECT_EQ(sample.Read(file), "ONE\ntwo\n");
    EXPECT_EQ(sample.Fwrite(file.c_str(), "x"), 1);
    EXPECT_EQ(sample.Fread(file), "x");
    EXPECT_EQ(ReadFile(folder + "notes.txt"), "x");
}

TEST(LibrariesOnSharesTest, PlainCallsReachSamba) {
    REQUIRE_ROOT(SambaServer::kNeedsRoot);
    const SambaServer server;
    ExpectPlainCallsToReach(SambaServer::LoginUrl(), server.LoginFolder());
}

TEST(LibrariesOnSharesTest, PlainCallsReachNfs) {
    REQUIRE_ROOT(NfsServer::kNeedsRoot);
    const NfsServer server;
    ExpectPlainCallsToReach(server.Url("media/"), server.Path("media/"));
}

std::vector<void*> ImportsOf(const platform::Module& module) {
    std::vector<void*> addresses;
    const auto imports = platform::ReadImports(module.get());
    for (const platform::ImportSlot& slot : imports->slots) {
        addresses.push_back(*slot.address);
    }
    return addresses;
}

TEST(LibrariesOnSharesTest, UnloadingPutsBackTheImportsOfALibnfsThatTheHostHolds) {
    // A copy, since another test may have the system's file loaded.
    std::filesystem::create_directories("app/system");
    std::filesystem::copy_file(BuiltLibnfs(), "app/system/libnfs.so");
    const ScopedSettings settings{{"CINEDEX_ROOT_APPHOME", Here("app")}};
    const platform::Module held{dlopen(Here("app/system/libnfs.so").c_str(), RTLD_NOW)};
    const std::vector<void*> before = ImportsOf(held);
    {
        const LoadedLibrary library;
        library.Cinedex().SaveMovieNfo(
            R"({"path":"nfs://127.0.0.1/media/film.mkv","movieInfo":{"title":"Film"}})");
        EXPECT_NE(ImportsOf(held), before);
    }
    EXPECT_EQ(ImportsOf(held), before);
}

}  // namespace
