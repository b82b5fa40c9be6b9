#include "base/dllloader/emu/EmuSearch.h"

#include <algorithm>
#include <deque>
#include <list>
#include <mutex>

#include "base/dllloader/Lifetime.h"
#include "base/dllloader/emu/EmuCommon.h"
#include "base/filesystem/Directory.h"
#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/StringUtils.h"
#include "base/utils/UrlUtils.h"

namespace emu {

using namespace zantobase;

namespace {

constexpr int kMaxUrlSearches = 10;

struct Entry : platform::FolderEntry {
    int64_t accessTime = 0;
    bool isFromUrl = false;
};

struct Search {
    std::deque<Entry> remaining;
    bool isOfUrl = false;
};

/// The searches under way. A handle is the address of one.
class SearchTable {
public:
    /// -1 when nothing was found or there is no room.
    intptr_t Add(Search search) {
        if (search.remaining.empty()) {
            return FailWith(ENOENT);
        }
        const std::lock_guard lock(m_mutex);
        const auto ofUrls =
            std::count_if(m_searches.begin(), m_searches.end(), [](auto& s) { return s.isOfUrl; });
        if (search.isOfUrl && ofUrls == kMaxUrlSearches) {
            return FailWith(EMFILE);
        }
        return HandleOf(m_searches.emplace_back(std::move(search)));
    }

    std::optional<Entry> Next(intptr_t handle) {
        const std::lock_guard lock(m_mutex);
        for (Search& search : m_searches) {
            if (HandleOf(search) == handle && !search.remaining.empty()) {
                Entry entry = std::move(search.remaining.front());
                search.remaining.pop_front();
                return entry;
            }
        }
        return std::nullopt;
    }

    bool Remove(intptr_t handle) {
        const std::lock_guard lock(m_mutex);
        return m_searches.remove_if([&](const Search& search) { return HandleOf(search) == handle; }) > 0;
    }

private:
    static intptr_t HandleOf(const Search& search) { return reinterpret_cast<intptr_t>(&search); }

    std::mutex m_mutex;
    std::list<Search> m_searches;
};

[[gnu::init_priority(kEmulatedRuntimePriority)]] SearchTable g_searches;

bool MatchesWildcards(std::string_view name, std::string_view pattern) {
    // Only the latest star ever has to take more of the name.
    size_t afterStar = std::string_view::npos;
    size_t starEnd = 0;
    size_t at = 0;
    for (size_t index = 0; index < name.size();) {
        const char wanted = at < pattern.size() ? pattern[at] : '\0';
        if (wanted == '*') {
            afterStar = ++at;
            starEnd = index;
        } else if (wanted == '?' || StringUtils::LowerCase(wanted) == StringUtils::LowerCase(name[index])) {
            ++at;
            ++index;
        } else if (afterStar != std::string_view::npos) {
            at = afterStar;
            index = ++starEnd;
        } else {
            return false;
        }
    }
    const std::string_view rest = pattern.substr(at);
    return rest.find_first_not_of('*') == std::string_view::npos || rest == ".*" || rest == "*.*";
}

Search SearchDisk(const std::string& pattern) {
    const size_t nameStart = pattern.find_last_of("\\/") + 1;
    const std::string folder = nameStart > 0 ? pattern.substr(0, nameStart) : "./";
    Search search;
    const auto entries = platform::ListFolder(folder);
    if (!entries) {
        return search;
    }
    for (const platform::FolderEntry& entry : *entries) {
        if (MatchesWildcards(entry.name, std::string_view(pattern).substr(nameStart))) {
            const auto status = platform::StatPath(folder + entry.name);
            search.remaining.push_back({entry, status ? status->accessTime : 0});
        }
    }
    if (search.remaining.empty()) {
        platform::SetLastError(platform::kErrorFileNotFound);
    }
    return search;
}

/// Takes the wildcards out of the URL and gives the listing's mask.
std::string TakeMask(CURL& url) {
    std::string fileName = url.GetFileName();
    std::string mask;
    if (StringUtils::Replace(fileName, "*.*", "") == 0) {
        if (const size_t star = fileName.find("*."); star != std::string::npos) {
            // A mask is a regular expression that may match anywhere in a name.
            mask = "\\Q" + UrlUtils::GetExtension(fileName) + "\\E$";
            fileName.resize(star);
        } else {
            StringUtils::Replace(fileName, "*", "");
        }
    }
    url.SetFileName(fileName);
    return mask;
}

Search SearchUrl(CURL url) {
    const std::string mask = TakeMask(url);
    if (url.GetProtocol() == "filereader") {
        url = CURL(url.GetFileName());
    }
    CFileItemArray items;
    zantofs::CDirectory::GetDirectory(url.Get(), items, mask, 1);
    Search search{.isOfUrl = true};
    for (const CFileItemPtr& item : items.GetItems()) {
        search.remaining.push_back({{.name = item->m_label, .size = item->m_size}, 0, true});
    }
    return search;
}

intptr_t BeginSearch(const char* pattern) {
    const CURL url(SpecialPath::Resolve(StringUtils::OrEmpty(pattern)));
    // Also for a URL that names this machine: as a path on the disk, its text would name nothing.
    if (!url.GetProtocol().empty()) {
        return g_searches.Add(SearchUrl(url));
    }
    const auto path = TranslatePath(pattern);
    return path ? g_searches.Add(SearchDisk(SpecialPath::Resolve(*path))) : -1;
}

int NextEntry(intptr_t handle, FindData* data, bool withAttributes) {
    const auto entry = g_searches.Next(handle);
    if (!entry) {
        return FailWith(ENOENT);
    }
    CopyCut(entry->name, data->name);
    data->size = static_cast<uint32_t>(entry->size);
    data->accessTime = entry->accessTime;
    data->writeTime = entry->modifyTime;
    if (withAttributes && !entry->isFromUrl) {
        data->attributes = entry->attributes;
        data->createTime = entry->createTime;
    }
    return 0;
}

intptr_t FirstEntry(const char* pattern, FindData* data, bool withAttributes) {
    const intptr_t handle = BeginSearch(pattern);
    if (handle != -1) {
        NextEntry(handle, data, withAttributes);
    }
    return handle;
}

int64_t ToFileTime(int64_t seconds) {
    constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    constexpr int64_t kTicksPerSecond = 10'000'000;
    return (seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
}

}  // namespace

intptr_t dll_findfirst64i32(const char* pattern, FindData* data) {
    return FirstEntry(pattern, data, true);
}

int dll_findnext64i32(intptr_t handle, FindData* data) {
    return NextEntry(handle, data, true);
}

intptr_t dll_findfirst(const char* pattern, FindData* data) {
    return FirstEntry(pattern, data, false);
}

int dll_findnext(intptr_t handle, FindData* data) {
    return NextEntry(handle, data, false);
}

intptr_t dllFindFirstFileA(const char* pattern, FindFileData* data) {
    std::string path = StringUtils::OrEmpty(pattern);
    if (const size_t dot = path.rfind('.'); dot != std::string::npos && path[dot + 1] == '*') {
        path.resize(dot);
    }
    if (path.find("://") != std::string::npos) {
        std::replace(path.begin(), path.end(), '\\', '/');
    }
    const intptr_t handle = g_searches.Add(SearchDisk(SpecialPath::Resolve(path)));
    if (handle != -1) {
        dllFindNextFileA(handle, data);
    }
    return handle;
}

int dllFindNextFileA(intptr_t handle, FindFileData* data) {
    const auto entry = g_searches.Next(handle);
    if (!entry) {
        platform::SetLastError(platform::kErrorNoMoreFiles);
        return 0;
    }
    *data = {.attributes = entry->attributes,
             .createTime = ToFileTime(entry->createTime),
             .accessTime = ToFileTime(entry->accessTime),
             .writeTime = ToFileTime(entry->modifyTime),
             .sizeHigh = static_cast<uint32_t>(entry->size >> 32),
             .sizeLow = static_cast<uint32_t>(entry->size)};
    CopyCut(entry->name, data->name);
    return 1;
}

int dll_findclose(intptr_t handle) {
    return g_searches.Remove(handle) ? 0 : FailWith(ENOENT);
}

}  // namespace emu
