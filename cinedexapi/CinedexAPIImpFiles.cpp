#include <vector>

#include "base/utils/JsonReader.h"
#include "base/utils/StringUtils.h"
#include "cinedexapi/CinedexAPIImp.h"
#include "metadata/nfo/NfoInput.h"
#include "metadata/nfo/NfoWriter.h"
#include "metadata/poster/PosterUtils.h"

using zantobase::CJsonValue;
using zantobase::StringUtils::OrEmpty;

namespace {

/// The frame of the NFO operations: `read` fills a record from `member`, and `save` writes it.
template <typename Record, typename Save>
bool SaveNfo(const char* json, const char* member, void (*read)(Record&, const CJsonValue&), Save save) try {
    const CJsonValue input = zantobase::CJsonReader::Parse(OrEmpty(json));
    Record record;
    read(record, input[member]);
    return save(record, input["path"].AsString(), input);
} catch (...) {
    return false;
}

template <typename Record>
auto RecordOnly(bool (*save)(const Record&, const std::string&)) {
    return [save](const Record& record, const std::string& path, const CJsonValue&) {
        return save(record, path);
    };
}

std::string FindBackdrop(const posterUtils::DiscTitleInfo& info) {
    using namespace posterUtils;
    const bool isShow = info.m_kind == TitleKind::TvShow;
    std::string url = (isShow ? SearchTvBackdropZanto : SearchMovieBackdropZanto)(info.m_title);
    if (url.empty()) {
        url = (isShow ? SearchTvBackdropTmdb : SearchMovieBackdropTmdb)(info.m_title, info.m_year);
    }
    return url;
}

}  // namespace

bool CinedexAPIImp::SaveMovieNfo(const char* json) {
    return SaveNfo(json, "movieInfo", infoUtils::ReadMovieJson, RecordOnly(CNfoWriter::SaveMovieNfo));
}

bool CinedexAPIImp::SaveAvNfo(const char* json) {
    return SaveNfo(json, "avInfo", infoUtils::ReadAvJson, RecordOnly(CNfoWriter::SaveAvNfo));
}

bool CinedexAPIImp::SaveEpisodeNfo(const char* json) {
    return SaveNfo(json, "episodeInfo", infoUtils::ReadEpisodeJson, RecordOnly(CNfoWriter::SaveEpisodeNfo));
}

bool CinedexAPIImp::SaveTvNfo(const char* json) {
    return SaveNfo(json, "tvInfo", infoUtils::ReadTvShowJson,
                   [](const CTvShowInfo& show, const std::string& path, const CJsonValue& input) {
                       std::vector<CEpisodeInfo> episodes;
                       infoUtils::ReadEpisodeListJson(episodes, input["episodes"]);
                       return CNfoWriter::SaveTvShowNfo(show, episodes, path);
                   });
}

const char* CinedexAPIImp::GetPosterByName(const char* name, const char* discId,
                                           const char* /*reserved*/) try {
    if (name == nullptr) {
        return nullptr;
    }
    posterUtils::DiscTitleInfo info;
    posterUtils::LookupDiscTitle(name, OrEmpty(discId), info);
    const std::string url = FindBackdrop(info);
    m_answers.poster = url.empty() ? url : posterUtils::DownloadPoster(url, m_workDir);
    return m_answers.poster.empty() ? nullptr : m_answers.poster.c_str();
} catch (...) {
    return nullptr;
}
