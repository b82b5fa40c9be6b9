#pragma once

#include <string>
#include <vector>

#include "metadata/MediaInfo.h"
#include "metadata/nfo/NfoDetails.h"

/// Writes the XML side files from which players read a title's metadata. Keeps no state.
class CNfoWriter {
public:
    /// Each writes the NFO of the media file or disc folder at `path`, in place of any earlier one. False
    /// when it was not written whole; an earlier one on the local disk then stays as it was.
    static bool SaveMovieNfo(const CMovieInfo& movie, const std::string& path);
    static bool SaveAvNfo(const CMovieInfo& title, const std::string& path);
    static bool SaveTvShowNfo(const CTvShowInfo& show, const std::vector<CEpisodeInfo>& episodes,
                              const std::string& path);
    static bool SaveEpisodeNfo(const CEpisodeInfo& episode, const std::string& path);

    /// Beside the media file and under its name; for a disc folder, beside the disc's index file and under
    /// that name ("VIDEO_TS/VIDEO_TS.nfo", "BDMV/index.nfo"). Empty for a path that has no name in it.
    static std::string GetNfoPath(const std::string& path);

    /// Each fills a new record. Every crew entry counts as a director, whatever its job.
    static void FillMovieDetails(const CMovieInfo& movie, CNfoMovieDetails& details);
    static void FillTvShowDetails(const CTvShowInfo& show, CNfoTvShowDetails& details);
    static void FillEpisodeDetails(const CEpisodeInfo& episode, CNfoEpisodeDetails& details);
    /// Gives the number of entries appended.
    static size_t FillEpisodeList(const std::vector<CEpisodeInfo>& episodes,
                                  std::vector<CNfoEpisodeDetails>& entries);

    /// Each builds a document and saves it (NfoDocument.cpp). Characters that XML cannot hold are left out,
    /// so the file is well formed for any text. False for an empty `nfoPath`.
    static bool WriteMovieXml(const CNfoMovieDetails& details, const std::string& nfoPath);
    static bool WriteAvXml(const CNfoMovieDetails& details, const std::string& nfoPath);
    static bool WriteTvShowXml(const CNfoTvShowDetails& details, const std::string& nfoPath,
                               const std::vector<CNfoEpisodeDetails>& episodes);
    static bool WriteEpisodeXml(const CNfoEpisodeDetails& details, const std::string& nfoPath);
};
