#pragma once

#include <string>
#include <vector>

/// The searches by which both services turn a title into candidates: the whole title, its Latin
/// part, its native part, and last the title without its last word.
class CTitleSearch {
public:
    /// When a title is long enough to lose its last word.
    enum class CutRule { ThreeWords, AnyBlank };

    template <class Info>
    using Search = bool (*)(const std::string& title, const std::string& year, std::vector<Info>&);

    CTitleSearch(const std::string& title, CutRule cutRule);

    /// The candidates of the first search that has any; empty when none has.
    template <class Info>
    std::vector<Info> Run(Search<Info> search, const std::string& year) {
        std::vector<Info> candidates;
        bool answered = search(m_title, year, candidates);
        for (const std::string* part : {&m_latin, &m_native}) {
            if (candidates.empty() && !part->empty()) {
                answered = search(*part, year, candidates);
            }
        }

        if (candidates.empty() && Cut() && answered) {
            search(m_current, year, candidates);
            if (candidates.empty()) {
                Cut();
            }
        }
        return candidates;
    }

    /// The title with as many words as Run() has left it.
    const std::string& CurrentTitle() const { return m_current; }

    /// False when Run() had to shorten the title, and a candidate so named is no part of the whole.
    bool Accepts(const std::string& candidateTitle) const;

private:
    /// Drops the last word of the current title; false when the rule forbids it.
    bool Cut();

    std::string m_title;
    std::string m_latin;
    std::string m_native;
    std::string m_current;
    CutRule m_cutRule;
};
