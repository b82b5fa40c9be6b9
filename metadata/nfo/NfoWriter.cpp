/*
 * Saves a common record as an NFO file next to its media. Each Save method fills fresh details,
 * derives the target path with GetNfoPath() and passes both to the Write method for its kind of
 * document. FillCommon() does the bulk of the filling, and the Fill methods add what their kind of
 * record has besides. The result is that of the write.
 */
#include "metadata/nfo/NfoWriter.h"

#include "base/utils/UrlUtils.h"
#include "metadata/scan/Scanner.h"

namespace UrlUtils = zantobase::UrlUtils;

namespace {

constexpr size_t kYearLength = 4;

template <typename Entry>
std::vector<std::string> NamesOf(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const Entry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

// Credits and date come separately because CVideoInfo has neither. The date is the release date
// for films and episodes but the premiere date for shows.
void FillCommon(const CVideoInfo& info, const CCreditsInfo& credits, const std::string& date,
                CNfoDetails& details) {
    details.creatorName = "helvok";
    details.creatorVersion = "1";
    details.title = info.title;
    details.originalTitle = info.originalTitle;
    details.plot = info.overview;
    details.ratings = {
        {.name = "themoviedb", .max = 10, .isDefault = true, .value = info.rating, .votes = info.voteCount}};
    details.runtime = std::to_string(info.runtime);
    details.mpaa = info.mpaa;
    details.id = info.id;
    details.uniqueIds = {{.type = info.strMediaSource, .value = info.id, .isDefault = true}};
    details.thumbs = {{.aspect = "poster", .url = info.poster}};
    details.fanart = {{.url = info.backdrop}};
    details.premiered = date;
    // "2019-05-01" gives "2019"; a shorter or empty date is taken whole, as substr() from 0 can't
    // throw.
    details.year = date.substr(0, kYearLength);
    // The whole crew goes in, whatever the job.
    details.directors = NamesOf(credits.crew);
    for (const CCastInfo& actor : credits.cast) {
        // Filled by position, so this must follow the field order of CNfoActor: name and role are
        // both strings, and a swap would still compile. Actors are appended while the lists above
        // are replaced, so the details should start empty.
        details.actors.push_back({actor.name, actor.role, actor.order, actor.thumb});
    }
}

}  // namespace

bool CNfoWriter::SaveMovieNfo(const CMovieInfo& movie, const std::string& path) {
    CNfoMovieDetails details;
    FillMovieDetails(movie, details);
    return WriteMovieXml(details, GetNfoPath(path));
}

bool CNfoWriter::SaveAvNfo(const CMovieInfo& title, const std::string& path) {
    CNfoMovieDetails details;
    FillMovieDetails(title, details);
    return WriteAvXml(details, GetNfoPath(path));
}

bool CNfoWriter::SaveTvShowNfo(const CTvShowInfo& show, const std::vector<CEpisodeInfo>& episodes,
                               const std::string& path) {
    CNfoTvShowDetails details;
    FillTvShowDetails(show, details);
    std::vector<CNfoEpisodeDetails> entries;
    FillEpisodeList(episodes, entries);
    return WriteTvShowXml(details, GetNfoPath(path), entries);
}

bool CNfoWriter::SaveEpisodeNfo(const CEpisodeInfo& episode, const std::string& path) {
    CNfoEpisodeDetails details;
    FillEpisodeDetails(episode, details);
    return WriteEpisodeXml(details, GetNfoPath(path));
}

// "/films/Alien.mkv" gives "/films/Alien.nfo". For a disc folder the name comes from the base that
// isDiscFoler() hands back.
std::string CNfoWriter::GetNfoPath(const std::string& path) {
    std::string base;
    if (path.empty() || !CScanner::isDiscFoler(path, base)) {
        base = path;
    }
    base = UrlUtils::FixSlashes(base);
    // With a separator at its end a folder would have no name, and share one hidden ".nfo" with its
    // neighbours.
    UrlUtils::RemoveSlashAtEnd(base);
    const std::string name = UrlUtils::GetFileName(base);
    // The empty result makes the later write return false.
    if (name.empty()) {
        return {};
    }

    std::string folder = UrlUtils::GetDirectory(base);
    // Removing and then adding the separator leaves one at the end, whether or not the folder came
    // with it. A bare file name has no folder and must get no separator, or its path would start
    // at the root.
    if (!folder.empty()) {
        UrlUtils::RemoveSlashAtEnd(folder);
        UrlUtils::AddSlashAtEnd(folder);
    }
    return folder + UrlUtils::RemoveExtension(name) + ".nfo";
}

void CNfoWriter::FillMovieDetails(const CMovieInfo& movie, CNfoMovieDetails& details) {
    FillCommon(movie, movie.credits, movie.releaseDate, details);
    details.genres = NamesOf(movie.genre);
    details.countries = NamesOf(movie.country);
}

void CNfoWriter::FillTvShowDetails(const CTvShowInfo& show, CNfoTvShowDetails& details) {
    FillCommon(show, show.credits, show.premiered, details);
    details.genres = NamesOf(show.genre);
    details.countries = NamesOf(show.country);
}

void CNfoWriter::FillEpisodeDetails(const CEpisodeInfo& episode, CNfoEpisodeDetails& details) {
    FillCommon(episode, episode.credits, episode.releaseDate, details);
    details.season = episode.iSeason;
    details.episode = episode.iEpisode;
}

// Appends to the entries, yet returns the number of episodes given, which is less than the size of
// a list that was not empty before.
size_t CNfoWriter::FillEpisodeList(const std::vector<CEpisodeInfo>& episodes,
                                   std::vector<CNfoEpisodeDetails>& entries) {
    for (const CEpisodeInfo& episode : episodes) {
        CNfoEpisodeDetails& entry = entries.emplace_back();
        entry.season = episode.iSeason;
        entry.episode = episode.iEpisode;
        entry.titleNumber = episode.titleNumber;
        entry.startTime = episode.starttime;
    }
    return episodes.size();
}
