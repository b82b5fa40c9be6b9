/*
 * Borrows and returns curl sessions through a holder and compares the handle pointers to see which
 * session came back. Each test has its own holder, so its pool starts without sessions from the
 * others.
 */
#include "base/http/DllLibCurl.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace zantobase::XCURL {
namespace {

EasyHandle* Acquire(DllLibCurlGlobal& holder, const char* protocol, const char* host) {
    EasyHandle* easy = nullptr;
    holder.AcquireSession(protocol, host, &easy, nullptr);
    return easy;
}

void Release(DllLibCurlGlobal& holder, EasyHandle* easy) {
    // The holder clears the pointer it is given, here the parameter, so the test's own copy stays
    // usable for comparison.
    holder.ReleaseSession(&easy, nullptr);
    EXPECT_EQ(easy, nullptr);
}

TEST(DllLibCurl, HandsOutTheOldestFreeSessionOfExactlyThatHost) {
    DllLibCurlGlobal holder;
    EasyHandle* older = Acquire(holder, "http", "host");
    EasyHandle* newer = Acquire(holder, "http", "host");
    EXPECT_NE(older, newer);
    // The newer session goes back first, yet the older is handed out first below: age counts, not
    // the order of release.
    Release(holder, newer);
    Release(holder, older);

    for (EasyHandle* other : {Acquire(holder, "http", "HOST"), Acquire(holder, "https", "host")}) {
        EXPECT_TRUE(other != older && other != newer);
    }
    EXPECT_EQ(Acquire(holder, "http", "host"), older);
    EXPECT_EQ(Acquire(holder, "http", "host"), newer);
}

TEST(DllLibCurl, ASessionKeepsItsMultiHandleAndItsCopyJoinsThePool) {
    DllLibCurlGlobal holder;
    EasyHandle* easy = nullptr;
    MultiHandle* multi = nullptr;
    holder.AcquireSession("http", "host", &easy, &multi);
    MultiHandle* const firstMulti = multi;
    EasyHandle* const copy = holder.curl_easy_duphandle(easy);
    // The original is still in use, so the next acquisition can be served by the copy, which
    // brings the same multi handle.
    Release(holder, copy);

    holder.AcquireSession("http", "host", &easy, &multi);
    EXPECT_EQ(easy, copy);
    EXPECT_EQ(multi, firstMulti);
    holder.ReleaseSession(&easy, &multi);
    EXPECT_EQ(multi, nullptr);

    Release(holder, &holder);  // Not of the pool.
    EXPECT_EQ(Acquire(holder, "http", "host"), copy);
}

TEST(DllLibCurl, TheFirstLoadKeepsAReferenceOfItsOwn) {
    Dl_info library{};
    // The address of curl's version string leads to the path of the library that holds it.
    ASSERT_NE(dladdr(curl_version_info(CURLVERSION_NOW)->version, &library), 0);
    DllLibCurlGlobal holder(library.dli_fname);

    ASSERT_TRUE(holder.Load());
    holder.Unload();
    EXPECT_TRUE(holder.IsLoaded());
    holder.Unload();
    EXPECT_FALSE(holder.IsLoaded());
}

}  // namespace
}  // namespace zantobase::XCURL
