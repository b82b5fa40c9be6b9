/*
 * Turns filled-in details into an XML file by way of a TinyXML tree. The four public writers
 * differ just in the DocumentKind they hand to WriteDocument(), which creates the root, has
 * WriteDetails() fill it and saves the result. Text from the details passes through XmlText() on
 * its way into an element or attribute. Nodes belong to the tree as soon as they are linked, so
 * the references that the helpers return are good for as long as the document lives.
 */
#include <charconv>
#include <memory>

#include "base/filesystem/TinyXmlWrapper.h"
#include "base/utils/CharsetConverter.h"
#include "metadata/nfo/NfoWriter.h"

namespace {

using zantobase::CCharsetConverter;

// Judges single UTF-16 units. Surrogates pass, because a pair of them stands for a character above
// U+FFFF, such as an emoji, which XML allows.
bool IsForbiddenInXml(char16_t unit) {
    return (unit < u' ' && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0xFFFE ||
           unit == 0xFFFF;
}

/// The text without the characters that XML cannot hold, not even as references.
std::string XmlText(const std::string& text) {
    // The way through UTF-16 also drops whatever is not UTF-8.
    std::u16string wide;
    CCharsetConverter::Utf8ToWideDirect(text, wide);
    // Removes the units and puts nothing in their place: "a", U+0001, "b" becomes "ab". Tabs and
    // line breaks stay.
    std::erase_if(wide, IsForbiddenInXml);
    std::string clean;
    CCharsetConverter::WideToUtf8(wide, clean);
    return clean;
}

/// Gives the parent a child to own.
template <typename Node, typename... Arguments>
Node& AddNode(TiXmlNode& parent, const Arguments&... arguments) {
    // LinkEndChild() takes ownership of the pointer itself and returns it, so release() has to let
    // go first, or the node would be deleted twice. The cast is sound because the node returned is
    // the one just made.
    return static_cast<Node&>(*parent.LinkEndChild(std::make_unique<Node>(arguments...).release()));
}

TiXmlElement& AddElement(TiXmlNode& parent, const char* name) {
    return AddNode<TiXmlElement>(parent, name);
}

// An empty text still gives the element, with an empty text node in it, so a field without a value
// remains visible in the file. The element is returned for callers that add attributes.
TiXmlElement& AddTextElement(TiXmlElement& parent, const char* name, const std::string& text) {
    TiXmlElement& element = AddElement(parent, name);
    AddNode<TiXmlText>(element, XmlText(text));
    return element;
}

TiXmlElement& AddIntElement(TiXmlElement& parent, const char* name, int number) {
    return AddTextElement(parent, name, std::to_string(number));
}

void AddRealElement(TiXmlElement& parent, const char* name, double number) {
    // As "%g", but with a full stop whatever the host's locale.
    constexpr int kSignificantDigits = 6;
    // Six significant digits also hide the noise of a float widened to double: 7.9f is about
    // 7.9000001 and prints as "7.9", while 8 prints as "8". The longest result, such as
    // "-1.23457e-308", has 13 characters, so the buffer can't run out and the error code needs no
    // check.
    char text[32];
    char* const end =
        std::to_chars(text, std::end(text), number, std::chars_format::general, kSignificantDigits).ptr;
    // to_chars() writes no terminating zero, so the string is built from the two ends.
    AddTextElement(parent, name, std::string(text, end));
}

void SetDefaultAttribute(TiXmlElement& element, bool isDefault) {
    element.SetAttribute("default", isDefault ? "true" : "false");
}

void SetMaxAttribute(TiXmlElement& element, int max) {
    element.SetAttribute("max", max);
}

/// Players expect the element, and we have no short plot to put in it.
void AddOutline(TiXmlElement& parent) {
    AddTextElement(parent, "outline", "");
}

// With no rating the "ratings" element is left out altogether, whereas WriteFanart() writes its
// list element even when that stays empty.
void WriteRatings(TiXmlElement& parent, const std::vector<CNfoRating>& ratings) {
    if (ratings.empty()) {
        return;
    }
    TiXmlElement& list = AddElement(parent, "ratings");
    for (const CNfoRating& rating : ratings) {
        TiXmlElement& element = AddElement(list, "rating");
        element.SetAttribute("name", XmlText(rating.name));
        SetMaxAttribute(element, rating.max);
        SetDefaultAttribute(element, rating.isDefault);
        AddRealElement(element, "value", rating.value);
        AddIntElement(element, "votes", rating.votes);
    }
}

// These stand directly under the parent, told apart by "aspect"; the fanart images use the same
// element name but sit inside a "fanart" element.
void WriteThumbs(TiXmlElement& parent, const std::vector<CNfoThumb>& thumbs) {
    for (const CNfoThumb& thumb : thumbs) {
        TiXmlElement& element = AddTextElement(parent, "thumb", thumb.url);
        element.SetAttribute("aspect", XmlText(thumb.aspect));
        element.SetAttribute("preview", XmlText(thumb.preview));
    }
}

void WriteFanart(TiXmlElement& parent, const std::vector<CNfoThumb>& thumbs) {
    TiXmlElement& list = AddElement(parent, "fanart");
    for (const CNfoThumb& thumb : thumbs) {
        AddTextElement(list, "thumb", thumb.url).SetAttribute("preview", XmlText(thumb.preview));
    }
}

void WriteUniqueIds(TiXmlElement& parent, const std::vector<CNfoUniqueId>& ids) {
    for (const CNfoUniqueId& id : ids) {
        TiXmlElement& element = AddIntElement(parent, "uniqueid", id.value);
        element.SetAttribute("type", XmlText(id.type));
        SetDefaultAttribute(element, id.isDefault);
    }
}

// Repeats the element for each text, with no list around it: the genres "Drama" and "Crime" give
// two "genre" elements, in the order of the vector. No texts give no element.
void WriteTexts(TiXmlElement& parent, const char* name, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        AddTextElement(parent, name, text);
    }
}

void WriteGenres(TiXmlElement& parent, const std::vector<std::string>& genres) {
    WriteTexts(parent, "genre", genres);
}

void WriteCountries(TiXmlElement& parent, const std::vector<std::string>& countries) {
    WriteTexts(parent, "country", countries);
}

void WriteDirectors(TiXmlElement& parent, const std::vector<std::string>& directors) {
    WriteTexts(parent, "director", directors);
}

// Despite its plural name, one "episodes" element is written per entry. "episodetitle" holds the
// number of the disc title, not a name, and a number that was not set goes out as -1.
void WriteEpisodeList(TiXmlElement& parent, const std::vector<CNfoEpisodeDetails>& entries) {
    for (const CNfoEpisodeDetails& entry : entries) {
        TiXmlElement& element = AddElement(parent, "episodes");
        AddIntElement(element, "episodenumber", entry.episode);
        AddIntElement(element, "seasonnumber", entry.season);
        AddIntElement(element, "episodetitle", entry.titleNumber);
        AddIntElement(element, "starttime", entry.startTime);
    }
}

void WriteActors(TiXmlElement& parent, const std::vector<CNfoActor>& actors) {
    for (const CNfoActor& actor : actors) {
        TiXmlElement& element = AddElement(parent, "actor");
        AddTextElement(element, "name", actor.name);
        AddTextElement(element, "role", actor.role);
        AddIntElement(element, "order", actor.order);
        AddTextElement(element, "thumb", actor.thumb);
    }
}

/// What tells the four documents apart.
struct DocumentKind {
    const char* rootName;
    // Both pointers are borrowed from the caller and used just during the write. Null means that
    // the document has no such part.
    const CNfoEpisodeDetails* episode = nullptr;
    const std::vector<CNfoEpisodeDetails>* episodeList = nullptr;
};

// Each call appends to the root, so the order of the calls is the order of the elements in the
// file.
void WriteDetails(TiXmlElement& root, const CNfoDetails& details, const DocumentKind& kind) {
    AddTextElement(root, "title", details.title);
    AddTextElement(root, "originaltitle", details.originalTitle);
    AddTextElement(root, "showtitle", details.showTitle);
    WriteRatings(root, details.ratings);
    AddRealElement(root, "userrating", details.userRating);
    AddIntElement(root, "top250", details.top250);
    AddOutline(root);
    AddTextElement(root, "plot", details.plot);
    AddTextElement(root, "tagline", details.tagline);
    AddTextElement(root, "runtime", details.runtime);
    // The details are seen here as their base type, which has no season or episode number. For an
    // episode's document this pointer leads to the same object in its full type.
    if (kind.episode != nullptr) {
        AddIntElement(root, "season", kind.episode->season);
        AddIntElement(root, "episode", kind.episode->episode);
    }
    WriteThumbs(root, details.thumbs);
    WriteFanart(root, details.fanart);
    AddTextElement(root, "mpaa", details.mpaa);
    AddIntElement(root, "id", details.id);
    WriteUniqueIds(root, details.uniqueIds);
    WriteGenres(root, details.genres);
    WriteCountries(root, details.countries);
    WriteDirectors(root, details.directors);
    // Set for a show even when its list is empty; then the loop behind it adds nothing.
    if (kind.episodeList != nullptr) {
        WriteEpisodeList(root, *kind.episodeList);
    }
    AddTextElement(root, "premiered", details.premiered);
    AddTextElement(root, "year", details.year);
    AddTextElement(root, "studio", details.studio);
    AddTextElement(root, "trailer", details.trailer);
    WriteActors(root, details.actors);
    TiXmlElement& creator = AddElement(root, "creator");
    AddTextElement(creator, "name", details.creatorName);
    AddTextElement(creator, "version", details.creatorVersion);
}

// An empty path is how CNfoWriter::GetNfoPath() reports that it found no usable name, so it ends
// here as a failed save, before a tree is built.
bool WriteDocument(const CNfoDetails& details, const std::string& nfoPath, const DocumentKind& kind) {
    if (nfoPath.empty()) {
        return false;
    }
    zantobase::CTinyXmlWrapper document;
    // Has to be linked before the root, since XML allows a declaration nowhere but at the very
    // start.
    AddNode<TiXmlDeclaration>(document, "1.0", "UTF-8", "yes");
    WriteDetails(AddElement(document, kind.rootName), details, kind);
    return document.SaveFile(nfoPath);
}

}  // namespace

bool CNfoWriter::WriteMovieXml(const CNfoMovieDetails& details, const std::string& nfoPath) {
    return WriteDocument(details, nfoPath, {.rootName = "movie"});
}

bool CNfoWriter::WriteAvXml(const CNfoMovieDetails& details, const std::string& nfoPath) {
    return WriteDocument(details, nfoPath, {.rootName = "av"});
}

bool CNfoWriter::WriteTvShowXml(const CNfoTvShowDetails& details, const std::string& nfoPath,
                                const std::vector<CNfoEpisodeDetails>& episodes) {
    return WriteDocument(details, nfoPath, {.rootName = "tvshow", .episodeList = &episodes});
}

// Passes the same object twice: as the common details, and through the kind for its season and
// episode numbers.
bool CNfoWriter::WriteEpisodeXml(const CNfoEpisodeDetails& details, const std::string& nfoPath) {
    return WriteDocument(details, nfoPath, {.rootName = "episodedetails", .episode = &details});
}
