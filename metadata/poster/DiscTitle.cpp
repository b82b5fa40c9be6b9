#include <charconv>
#include <cstdint>
#include <optional>

#include "base/http/WebRequest.h"
#include "base/utils/Log.h"
#include "base/utils/Settings.h"
#include "base/utils/StringUtils.h"
#include "base/utils/Url.h"
#include "base/utils/UrlUtils.h"
#include "metadata/poster/PosterUtils.h"
#include "metadata/scan/Scanner.h"

using namespace zantobase;

namespace posterUtils {
namespace {

constexpr char kDiscRequest[] =
    "/fwlink/?LinkId=68164&clcid=0x409&locale=1033&geoId=XX&clientType=MCE&clientVersion=6.0"
    "&clientID=1234&DVDID=";

std::string Before(const std::string& text, std::string_view mark) {
    return text.substr(0, text.find(mark));
}

/// What stands between the two tags of that name; without a closing tag, the rest of the text.
std::optional<std::string> FindElement(const std::string& text, const std::string& name) {
    const std::string openingTag = "<" + name + ">";
    const size_t start = text.find(openingTag);
    if (start == std::string::npos) {
        return std::nullopt;
    }
    return Before(text.substr(start + openingTag.size()), "</" + name + ">");
}

std::string FormatDiscId(const std::string& discId) {
    if (discId.starts_with("BD")) {
        return discId;
    }
    uint64_t number = 0;
    std::from_chars(discId.data(), discId.data() + discId.size(), number);
    return StringUtils::Format("%08X|%08X", static_cast<uint32_t>(number >> 32),
                               static_cast<uint32_t>(number));
}

}  // namespace

bool ParseDiscDescription(const std::string& text, DiscTitleInfo& info) {
    std::string title;
    if (const auto element = FindElement(text, "dvdTitle")) {
        title = Before(*element, " [");
        const bool isSeason =
            title.find(" Season") != std::string::npos && title.find(':') != std::string::npos;
        info.m_kind = isSeason ? TitleKind::TvShow : TitleKind::Movie;
        if (isSeason) {
            title = Before(title, ":");
        }
    } else {
        QMSLog::Log(kLogWarning, "Disc description parse failed!");
    }
    StringUtils::Replace(title, "&amp;", "&");
    info.m_title = title;
    info.m_year = FindElement(text, "movieReleaseYear").value_or(info.m_year);
    return !title.empty();
}

bool QueryDiscDescription(const std::string& discId, DiscTitleInfo& info) {
    if (discId.empty()) {
        return false;
    }
    QMSLog::Log(kLogNotice, "DiscID:%s.", discId.c_str());
    const Settings& settings = Settings::Get();
    if (settings.discServiceUrl.empty()) {
        LogNotConfigured("The disc-description service", "CINEDEX_DISC_SERVICE_URL");
        return false;
    }
    CWebRequest request;
    request.m_url = settings.discServiceUrl + kDiscRequest + CURL::Encode(FormatDiscId(discId));
    request.m_userAgent = settings.browserUserAgent;
    request.m_timeout = kTimeoutSeconds;
    std::string answer;
    if (!request.Get(answer)) {
        QMSLog::Log(kLogWarning, "Get disc description error!");
        return false;
    }
    return ParseDiscDescription(answer, info);
}

void LookupDiscTitle(const std::string& name, const std::string& discId, DiscTitleInfo& info) {
    if (QueryDiscDescription(discId, info)) {
        return;
    }
    std::string text = StringUtils::Lowered(UrlUtils::RemoveExtension(name));
    if (StringUtils::Trim(text).empty()) {
        return;
    }
    info.m_kind = CScanner::IsTvShowName(text) ? TitleKind::TvShow : TitleKind::Movie;
    CScanner::BlankFirstBrackets(text);
    if (info.m_kind == TitleKind::TvShow) {
        CScanner::ParseTvShowName(text, info.m_title, info.m_year, info.m_season, info.m_part,
                                  info.m_episode);
    } else {
        CScanner::ParseMovieName(text, info.m_title, info.m_year);
    }
}

}  // namespace posterUtils
