/*
 * Loads the library on first use and unloads it after each test, so no server state passes from
 * one test to the next. The library takes a plain function as its callback, which finds the test's
 * m_host through the static s_current; hence only one fixture can be in use at a time. Workers
 * call m_host on their own threads.
 */
#pragma once

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "api/IWebServerAPI.h"
#include "tests/support/Files.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WebClient.h"

/// Plays the host: loads the library, starts its web server and answers the forwarded requests.
class WebServerFixture : public testing::Test {
protected:
    static constexpr int kPort = 8100;

    WebServerFixture() { s_current = this; }

    IWebServerAPI& Api() {
        if (!m_library) {
            m_api = &m_library.emplace().WebServer();
        }
        return *m_api;
    }
    void Unload() { m_library.reset(); }

    /// The bound port, or -1.
    int Start(const char* name = "Den", int port = kPort) {
        return Api().Start(name, "3.1", &port, Callback) ? port : -1;
    }

    void OpenLog(const char* pushCertFile = nullptr) {
        std::filesystem::create_directory("log");
        ASSERT_TRUE(Api().Init("app", testsupport::Here("log/").c_str(), "web", pushCertFile));
    }
    static std::string Log() {
        // Needs OpenLog first, and reads the first file it finds there.
        return testsupport::ReadFile(std::filesystem::directory_iterator("log")->path());
    }
    [[nodiscard]] static bool WaitForLog(const std::string& text) {
        return testsupport::WaitUntil([&] { return Log().find(text) != std::string::npos; });
    }

    // Runs on worker threads too, so it uses the pointer that Api has set and never loads the
    // library itself.
    int StoreAnswer(const std::string& text) { return m_api->AddWorkItem(text.data(), text.size()); }

    /// The host's callback. Set it before `Start`.
    std::function<int(const std::string& request)> m_host = [](const std::string&) { return -1; };

    // Ends the workers before the members of a derived fixture, which m_host may use, are
    // destroyed.
    void TearDown() override { Unload(); }

private:
    static int Callback(const char* request) { return s_current->m_host(request); }

    static inline WebServerFixture* s_current = nullptr;
    std::optional<testsupport::LoadedLibrary> m_library;
    IWebServerAPI* m_api = nullptr;
};
