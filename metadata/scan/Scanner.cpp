#include "metadata/scan/Scanner.h"

#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"
#include "base/utils/Url.h"
#include "base/utils/UrlUtils.h"

using namespace zantobase;

namespace {

/// A folder such as "title.2010.1080p.bluray" is named after the release, and often says more than the file
/// in it.
constexpr size_t kReleaseFolderPieces = 4;

using StringUtils::Contains;

std::string GetParentPath(const std::string& path) {
    std::string parent = UrlUtils::GetDirectory(path);
    UrlUtils::RemoveSlashAtEnd(parent);
    return parent;
}

void BlankFirstPair(std::string& name, std::string_view opening, std::string_view closing) {
    const size_t start = name.find(opening);
    const size_t end = name.find(closing);
    if (end != std::string::npos && start < end) {
        name.replace(start, end + closing.size() - start, " ");
    }
}

void ParseAsTvShow(CScanner& scan, const std::string& name) {
    int part = 0;
    CScanner::ParseTvShowName(name, scan.m_title, scan.m_year, scan.m_season, part, scan.m_episode);
    QMSLog::Log(kLogDebug, "ParseTVShow: tempname[%s], name[%s], year[%s], season[%d], episode[%d]",
                name.c_str(), scan.m_title.c_str(), scan.m_year.c_str(), scan.m_season, scan.m_episode);
}

/// A copied disc is often called "Title Folder", to tell it from the image file.
void RemoveWordFolder(CScanner& scan) {
    if (StringUtils::FindWordFolder(scan.m_title) < 0) {
        return;
    }
    QMSLog::Log(kLogDebug, "infoParse: remove folder from scrapername[%s] in file[%s]", scan.m_title.c_str(),
                scan.m_redactedPath.c_str());
    StringUtils::Replace(scan.m_title, "folder", "");
}

void ParseAsMovie(CScanner& scan, const std::string& name) {
    CScanner::ParseMovieName(name, scan.m_title, scan.m_year);
    QMSLog::Log(kLogDebug, "ParseMovie: tempname[%s], name[%s], year[%s]", name.c_str(), scan.m_title.c_str(),
                scan.m_year.c_str());
    if (scan.m_isDiscFolder) {
        RemoveWordFolder(scan);
    } else if (StringUtils::Split(scan.m_parentName, ".").size() >= kReleaseFolderPieces) {
        CScanner::ParseMovieName(scan.m_parentName, scan.m_folderTitle, scan.m_year);
    }
}

}  // namespace

void CScanner::BlankFirstBrackets(std::string& name) {
    BlankFirstPair(name, "[", "]");
    BlankFirstPair(name, "【", "】");
}

bool CScanner::ScanPath() {
    m_redactedPath = CURL::GetRedacted(m_mediaPath);
    std::string marker;
    m_isDiscFolder = isDiscFoler(m_mediaPath, marker);
    SplitPathNames();
    return ParseScraperInfoByPath();
}

void CScanner::SplitPathNames() {
    m_parentPath = GetParentPath(m_mediaPath);
    m_parentName = UrlUtils::GetFileName(m_parentPath);
    m_fileName = UrlUtils::GetFileName(m_mediaPath);
    m_baseName = UrlUtils::RemoveExtension(m_fileName);
    StringUtils::Trim(m_baseName);
}

bool CScanner::ParseScraperInfoByPath() {
    if (m_baseName.empty()) {
        QMSLog::Log(kLogWarning, "CScanner::ParseScraperInfoByPath: cannot get name");
        return false;
    }
    StringUtils::ToLower(m_baseName);
    StringUtils::ToLower(m_parentName);
    if (m_baseName == "sample" || m_parentName == "sample") {
        m_baseName = UrlUtils::GetFileName(GetParentPath(m_parentPath)) + "_sample";
    }

    m_isSample = Contains(m_baseName, "sample");
    m_isTrailer = Contains(m_baseName, "-trailer");
    m_isBonus = Contains(m_baseName, "bonus");
    if (m_isSample || m_isTrailer || m_isBonus) {
        QMSLog::Log(kLogWarning, "CScanner::ParseScraperInfoByPath: file[%s] maybe sample,trailer,bonus",
                    m_redactedPath.c_str());
        return false;
    }

    if (m_mediaType == MediaType::Undecided) {
        m_mediaType = IsTvShowName(m_baseName) ? MediaType::TvShow : MediaType::Movie;
    }
    std::string name = m_baseName;
    BlankFirstBrackets(name);
    if (m_mediaType == MediaType::TvShow) {
        ParseAsTvShow(*this, name);
    } else {
        ParseAsMovie(*this, name);
    }
    return true;
}
