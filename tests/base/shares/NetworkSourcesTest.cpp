#include "base/shares/NetworkSources.h"

#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "tests/support/ScopedSettings.h"

namespace zantofs {
namespace {

using namespace testsupport;
using zantobase::CURL;

/// "domain;user:password", or "none".
std::string LoginFor(CNetworkSources& sources, const std::string& url, ShareType type = ShareType::Smb) {
    CURL result;
    if (!sources.GetCredentials(type, CURL(url), result)) {
        return "none";
    }
    return result.GetDomain() + ";" + result.GetUserName() + ":" + result.GetPassword();
}

TEST(NetworkSourcesTest, GivesTheFirstLoginOfAHost) {
    const ScopedSettings settings{{"CINEDEX_ROOT_PROFILE", Here("profile")}};
    WriteFile("profile/networksources.xml", R"(<NetworkSources><!-- shares -->
        <SMB><path>smb://a:b@shouted/x</path></SMB>
        <smb>
            <path/>
            <path>smb://home;ann:p%40ss&word@nas/films</path>
            <path>smb://bob:other@nas/music</path>
            <unvisiblepath>smb://carl@attic/x</unvisiblepath>
        </smb>
        <smb><path>smb://dora:late@cellar/x</path></smb>
        <nfs><path>nfs://eve@box/x</path></nfs>
    </NetworkSources>)");
    CNetworkSources sources;

    EXPECT_EQ(LoginFor(sources, "smb://nas/music/a.mkv"), "home;ann:p@ss&word");
    EXPECT_EQ(LoginFor(sources, "SMB://attic"), ";carl:");
    EXPECT_EQ(LoginFor(sources, "nfs://box/x", ShareType::Nfs), ";eve:");
    for (const char* url : {"smb://NAS/films", "smb://shouted/x", "smb://cellar/x", "nfs://box/x"}) {
        EXPECT_EQ(LoginFor(sources, url), "none") << url;
    }
}

TEST(NetworkSourcesTest, LooksForTheFileUntilItHasBeenRead) {
    CNetworkSources sources;
    EXPECT_EQ(LoginFor(sources, "smb://nas"), "none");
    for (const char* unusable :
         {"<networksources><smb>", "<other><smb><path>smb://a@nas</path></smb></other>"}) {
        WriteFile("networksources.xml", unusable);
        EXPECT_EQ(LoginFor(sources, "smb://nas"), "none");
    }

    WriteFile("networksources.xml", "<networksources><smb><path>smb://a:b@nas</path></smb></networksources>");
    EXPECT_EQ(LoginFor(sources, "smb://nas"), ";a:b");
    WriteFile("networksources.xml", "<networksources/>");
    EXPECT_EQ(LoginFor(sources, "smb://nas"), ";a:b");
}

}  // namespace
}  // namespace zantofs
