#pragma once

#include <gmock/gmock.h>

#include <map>
#include <optional>
#include <string>

#include "base/filesystem/Directory.h"
#include "base/filesystem/File.h"
#include "base/platform/Shares.h"
#include "base/shares/NFSContextCache.h"
#include "base/shares/ShareProtocols.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/NfsServer.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SambaServer.h"

namespace zantofs {

/// Registers the protocols, captures the log, and leaves no connection to the next test of the process.
class ShareTest : public testing::Test {
protected:
    ShareTest() { RegisterShareProtocols(); }

    ~ShareTest() override {
        platform::ShareNetwork& network = platform::SystemShareNetwork();
        for (const platform::NetworkResource& connection : network.ListConnections().resources) {
            network.Disconnect(connection.remoteName);
        }
        CNFSContextCache::GetInstance().DestroyAllContexts();
        CNFSContextCache::GetInstance().SetContextTimeout(CNFSContextCache::kContextTimeoutMs);
        platform::SetShareTimeout(m_usualTimeout);
        EXPECT_THAT(m_log.Text(), Not(testing::HasSubstr(testsupport::SambaServer::kPassword)));
    }

    testsupport::CapturedLog m_log;

private:
    const std::chrono::milliseconds m_usualTimeout = platform::GetShareTimeout();
};

/// Up to 8 MiB of a file; nothing when it cannot be opened.
inline std::optional<std::string> Load(const std::string& url) {
    CFile file;
    if (!file.Open(url)) {
        return std::nullopt;
    }
    std::string content(8 << 20, '\0');
    content.resize(file.Read(content.data(), std::ssize(content)));
    return content;
}

inline bool Save(const std::string& url, const std::string& content) {
    CFile file;
    return file.OpenForWrite(url, true) &&
           file.Write(content.data(), std::ssize(content)) == std::ssize(content);
}

/// Bytes in which a misplaced piece shows.
inline std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

/// The entries of a listing that must succeed, by label.
inline std::map<std::string, zantobase::CFileItemPtr> List(const std::string& url,
                                                           const DirectoryHints& hints = {.depth = 1}) {
    zantobase::CFileItemArray items;
    EXPECT_EQ(CDirectory::GetDirectory(url, items, hints), 0) << url;
    std::map<std::string, zantobase::CFileItemPtr> byLabel;
    for (const zantobase::CFileItemPtr& item : items.GetItems()) {
        byLabel[item->m_label] = item;
    }
    return byLabel;
}

inline int ListingResult(const std::string& url) {
    zantobase::CFileItemArray items;
    return CDirectory::GetDirectory(url, items, {.depth = 1});
}

/// Matches a listing that has just these labels.
template <typename... Labels>
auto HasLabels(Labels... labels) {
    return testing::UnorderedElementsAre(testing::Key(labels)...);
}

}  // namespace zantofs
