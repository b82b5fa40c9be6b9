/*
 * Copies the members of a parsed JSON answer into records field by field. ReadCredits hands
 * ReadCast and ReadCrew to ReadList as element readers, and both start with ReadPerson for what
 * the two kinds share.
 */
#include "metadata/AnswerFields.h"

#include "base/utils/JsonReader.h"

namespace answerUtils {
namespace {

template <class Person>
void ReadPerson(const CJsonValue& answer, Person& person) {
    person.personId = answer["id"].AsInt32();
    person.name = answer["name"].AsString();
    person.thumb = answer["profile_path"].AsString();
}

void ReadCast(const CJsonValue& answer, CCastInfo& cast) {
    ReadPerson(answer, cast);
    cast.role = answer["character"].AsString();
    cast.creditId = answer["credit_id"].AsString();
    cast.order = answer["order"].AsInt32();
}

void ReadCrew(const CJsonValue& answer, CCrewInfo& crew) {
    ReadPerson(answer, crew);
    crew.department = answer["department"].AsString();
    crew.job = answer["job"].AsString();
}

}  // namespace

bool ParseObject(const std::string& body, CJsonValue& value) {
    // A local takes the result first, since a body such as `[1]` parses but is no object and must
    // not overwrite `value`.
    CJsonValue parsed = zantobase::CJsonReader::Parse(body);
    if (!parsed.IsObject()) {
        return false;
    }
    value = std::move(parsed);
    return true;
}

bool HasId(const CJsonValue& answer) {
    // An id of 0 still counts as present, since the test is for null and not for the value.
    return !answer["id"].IsNull();
}

void ReadGenre(const CJsonValue& answer, CGenreInfo& genre) {
    genre.id = answer["id"].AsInt32();
    genre.name = answer["name"].AsString();
}

void ReadCredits(const CJsonValue& answer, CCreditsInfo& credits) {
    ReadList(answer["cast"], credits.cast, ReadCast);
    ReadList(answer["crew"], credits.crew, ReadCrew);
}

}  // namespace answerUtils
